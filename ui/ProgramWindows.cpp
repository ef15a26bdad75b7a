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

namespace zentavo::ui {

ProgramWindows::ProgramWindows(SettingsFile& settings, const std::string& dataFolder, const QString& title,
                               const QString& version)
    : settings_(settings)
    , version_(version)
    , window_(settings, dataFolder, title)
{
    window_.showNotice = [this](const QString& caption, const QString& text, NoticeKind kind, QWidget* centreOn) {
        messageWindow().showNotice(caption, text, kind, centreOn);
    };
    window_.makeNameDialog = [this] { return &nameDialog(); };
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
        window_.readArchivesAside([this, folder, separator]() -> std::function<void()> {
            auto archives = std::make_shared<const std::vector<ArchiveSummary>>(findArchives(folder, separator));
            return [this, archives] {
                const std::optional<std::string> chosen =
                    archiveList().choose(*archives, [this](const std::string& baseName) {
                        return rememberedCardInDM(settings_, baseName);
                    });
                if (chosen)
                    window_.showArchivedCard(*chosen);
            };
        });
    });
    window_.askCardCurrency = [this](const QString& account) { return askCardCurrency(account, &window_); };
    QObject::connect(&window_, &MainWindow::programUpdateRequested, &window_,
                     [this] { openProgramUpdatePage(&window_); });
    QObject::connect(&window_, &MainWindow::driverUpdateRequested, &window_,
                     [this] { openDriverUpdatePage(&window_); });
    new ExportCommands(window_);  // owned by the window
    new PrintCommand(window_);    // owned by the window
}

ProgramWindows::~ProgramWindows() = default;

MessageDialog& ProgramWindows::messageWindow()
{
    if (!messages_) {
        messages_ = std::make_unique<MessageDialog>(&window_);
        window_.messageDialog = messages_.get();
    }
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
        names_ = std::make_unique<TerminalNameDialog>(settings_, &window_);
        names_->onHelp = [this] { showHelpContents(names_.get()); };
        window_.nameDialog = names_.get();
    }
    return *names_;
}

}  // namespace zentavo::ui
