#pragma once
// The main window and the windows it opens, wired together as the program
// runs them. The dialogs (message window, terminal names, about box, archives) are
// built when first needed: the main window is painted without waiting for
// windows the user may never open.

#include "ui/window/MainWindow.h"
#include "ui/base/WindowDialogs.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace zentavo {
class SettingsFile;
}

namespace zentavo::ui {

class AboutDialog;
class ArchiveListDialog;
class MessageDialog;
class TerminalNameDialog;

// The program's answers to what the main window asks (WindowDialogs) are
// its real dialogs.
// Connects what the window says the user asked for (export, CSV, the copies,
// print and preview) to the outputs, which take what the window shows.
void connectOutputs(MainWindow& window, WindowDialogs& dialogs);

class ProgramWindows : private WindowDialogs {
public:
    // version: the short version text ("V1.63"); title: the main window's
    // caption; answers: what the window asks, answered in place of the real
    // dialogs (tests).
    ProgramWindows(SettingsFile& settings, const std::string& dataFolder, const QString& title, const QString& version,
                   WindowDialogs* answers = nullptr);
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

    void notice(const QString& caption, const QString& text, NoticeKind kind, QWidget* centreOn) override;
    void errorBox(const QString& text) override;
    std::optional<Currency> cardCurrency(const QString& accountNumber) override;
    bool nameTerminal(const QString& terminalNumber) override;
    void closeCardDialogs() override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
                         const QString& filters, QString* chosenFilter) override;
    bool choosePrinter(QPrinter& printer, const QString& pdfFile, QWidget* parent) override;
    void showPreview(QPrintPreviewDialog& preview) override;

    SettingsFile& settings_;
    QString version_;
    QString title_;
    WindowDialogs& dialogs_;  // this, or the answers given
    MainWindow window_;
    // Children of the window, freed before it.
    std::unique_ptr<MessageDialog> messages_;
    std::unique_ptr<TerminalNameDialog> names_;
    std::unique_ptr<AboutDialog> about_;
    std::unique_ptr<ArchiveListDialog> archives_;
};

}  // namespace zentavo::ui
