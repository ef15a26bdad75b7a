#pragma once
// The main window and the windows it opens, wired together as the program
// runs them. The dialogs (message window, terminal names, about box, archives) are
// built when first needed: the main window is painted without waiting for
// windows the user may never open.

#include "ui/MainWindow.h"

#include <QString>

#include <memory>
#include <string>

namespace zentavo {
class SettingsFile;
}

namespace zentavo::ui {

class AboutDialog;
class ArchiveListDialog;
class MessageDialog;
class TerminalNameDialog;

class ProgramWindows {
public:
    // version: the short version text ("V1.63"); title: the main window's caption.
    ProgramWindows(SettingsFile& settings, const std::string& dataFolder, const QString& title, const QString& version);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    MainWindow& mainWindow() { return window_; }
    // The message window that the others use, built on first use.
    MessageDialog& messageWindow();
    // The list of the card archives, built on first use.
    ArchiveListDialog& archiveList();

private:
    TerminalNameDialog& nameDialog();

    SettingsFile& settings_;
    QString version_;
    MainWindow window_;
    // Children of the window, freed before it.
    std::unique_ptr<MessageDialog> messages_;
    std::unique_ptr<TerminalNameDialog> names_;
    std::unique_ptr<AboutDialog> about_;
    std::unique_ptr<ArchiveListDialog> archives_;
};

}  // namespace zentavo::ui
