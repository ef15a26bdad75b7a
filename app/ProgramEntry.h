#pragma once

class QApplication;
class QString;

namespace zentavo::ui {

// Names, icon and German texts of the application, set before any window:
// the title goes to the main window alone, so every dialog keeps its own
// caption ("Zentavo", "Namenverwaltung", ...).
void configureApplication(QApplication& app, const QString& title);

// The program: one copy per user, the settings in the data folder, the
// windows, the card reading cycle. Returns the process exit code.
int runProgram(int argc, char** argv);

}  // namespace zentavo::ui
