#pragma once

class QApplication;
class QString;
class QWidget;

namespace zentavo::ui {

// Names and German texts of the application, set before any window: the
// title goes to the main window alone, so every dialog keeps its own caption
// ("Zentavo", "Namenverwaltung", ...).
void configureApplication(QApplication& app, const QString& title);

// Shows the main window. The program's icon, for this window and every later
// one, follows once the window has painted: drawing it at the sizes a
// desktop asks for would hold up the first sight of the window.
void showMainWindow(QWidget& window);

// The program: one copy per user, the settings in the data folder, the
// windows, the card reading cycle. Returns the process exit code.
int runProgram(int argc, char** argv);

}  // namespace zentavo::ui
