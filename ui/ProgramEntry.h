#pragma once

namespace zentavo::ui {

// The program: one copy per user, the settings in the data folder, the
// windows, the card reading cycle. Returns the process exit code.
int RunProgram(int argc, char** argv);

}  // namespace zentavo::ui
