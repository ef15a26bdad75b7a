/*
 * Builds the main window and connects its request signals to the about box, help, the archive list
 * and the update pages. The message window, archive list, terminal-name dialog and about box are
 * each created on first use and then reused. The answers the window asks for come from the object
 * passed in, or from this object itself when none is given, and these route to those dialogs.
 */
#include "ui/ProgramWindows.h"

#include "session/ArchivedCard.h"
#include "ui/AboutDialog.h"
#include "ui/ArchiveListDialog.h"
#include "ui/Convert.h"
#include "ui/Export.h"
#include "ui/HelpWindow.h"
#include "ui/MessageDialog.h"
#include "ui/OverviewPrinter.h"
#include "ui/TerminalNameDialog.h"
#include "ui/WebLinks.h"

#include <QMessageBox>

namespace zentavo::ui {

ProgramWindows::ProgramWindows(SettingsFile& settings, const std::string& dataFolder, const QString& title,
                               const QString& version, WindowDialogs* answers)
    : settings_(settings)
    , version_(version)
    , title_(title)
    , dialogs_(answers ? *answers : *this)
    , window_(settings, dataFolder, title, dialogs_)
{
    QObject::connect(&window_, &MainWindow::aboutRequested, &window_, [this] {
        if (!about_)
            about_ = std::make_unique<AboutDialog>(version_, &messageWindow(), &window_);
        about_->showAbout(&window_);
    });
    QObject::connect(&window_, &MainWindow::helpRequested, &window_, [this] { showHelpContents(&window_); });
    QObject::connect(&window_, &MainWindow::openArchiveRequested, &window_, [this] {
        // The archives are summarized aside: a long one takes a while.
        const std::string folder = window_.dataFolder();
        const char separator = decimalSeparator();
        // Folder and separator were copied above, so the work done aside reads no window state. It
        // returns a function that shows the chooser, and the shared pointer keeps the found
        // archives alive inside it.
        window_.readArchivesAside([this, folder, separator]() -> std::function<void()> {
            auto archives = std::make_shared<const std::vector<ArchiveSummary>>(findArchives(folder, separator));
            return [this, archives] {
                // For each archive base name, the chooser asks the settings for the remembered
                // card. Nothing is shown when the user picks no archive.
                const std::optional<std::string> chosen =
                    archiveList().choose(*archives, [this](const std::string& baseName) {
                        return rememberedCardInDM(settings_, baseName);
                    });
                if (chosen)
                    window_.showArchivedCard(*chosen);
            };
        });
    });
    QObject::connect(&window_, &MainWindow::programUpdateRequested, &window_,
                     [this] { openProgramUpdatePage(&window_); });
    QObject::connect(&window_, &MainWindow::driverUpdateRequested, &window_,
                     [this] { openDriverUpdatePage(&window_); });
    new ExportCommands(window_, dialogs_);  // owned by the window
    new PrintCommand(window_, dialogs_);    // owned by the window
}

ProgramWindows::~ProgramWindows() = default;

MessageDialog& ProgramWindows::messageWindow()
{
    if (!messages_)
        messages_ = std::make_unique<MessageDialog>(&window_);
    return *messages_;
}

ArchiveListDialog& ProgramWindows::archiveList()
{
    if (!archives_)
        archives_ = std::make_unique<ArchiveListDialog>(&window_);
    return *archives_;
}

TerminalNameDialog& ProgramWindows::nameDialog()
{
    if (!names_) {
        // The help connection is made once, when the dialog is built.
        names_ = std::make_unique<TerminalNameDialog>(settings_, &window_);
        QObject::connect(names_.get(), &TerminalNameDialog::helpRequested, names_.get(),
                         [this] { showHelpContents(names_.get()); });
    }
    return *names_;
}

void ProgramWindows::notice(const QString& caption, const QString& text, NoticeKind kind, QWidget* centreOn)
{
    messageWindow().showNotice(caption, text, kind, centreOn);
}

void ProgramWindows::errorBox(const QString& text)
{
    QMessageBox::critical(&window_, title_, text);
}

std::optional<bool> ProgramWindows::cardCurrency(const QString& accountNumber)
{
    return askCardCurrency(accountNumber, &window_);
}

bool ProgramWindows::nameTerminal(const QString& terminalNumber)
{
    return nameDialog().editTerminalName(terminalNumber, &window_);
}

void ProgramWindows::closeCardDialogs()
{
    // Only dialogs already built and visible are closed. The name dialog is cancelled, so it
    // reports no change, and the message window is confirmed.
    if (names_ && names_->isVisible())
        names_->cancel();
    if (messages_ && messages_->isVisible())
        messages_->confirm();
}

}  // namespace zentavo::ui
