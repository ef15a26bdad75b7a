/*
 * Builds the program's dialogs and wires the main window's requests to them and to the outputs.
 * ProgramWindows answers the WindowDialogs questions the window asks with real dialogs, unless the
 * constructor is given other answers, which then go to the window and the outputs in their place.
 * The message window, archive list, terminal-name dialog and about box are each made on their
 * first request and reused after that. Opening archives passes a search to the window's
 * readArchivesAside, and the function that search returns shows the list.
 */
#include "ui/window/ProgramWindows.h"

#include "session/ArchivedCard.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/ArchiveListDialog.h"
#include "ui/base/Convert.h"
#include "ui/outputs/Export.h"
#include "ui/dialogs/HelpWindow.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/outputs/OverviewPrinter.h"
#include "ui/dialogs/TerminalNameDialog.h"
#include "ui/dialogs/WebLinks.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>

namespace zentavo::ui {

// The lambdas keep raw pointers; the connections end with the window, their context, so the
// dialogs must live at least as long as the window.
void connectOutputs(MainWindow& window, WindowDialogs& dialogs)
{
    MainWindow* w = &window;
    WindowDialogs* d = &dialogs;
    QObject::connect(w, &MainWindow::exportRequested, w, [w, d] { exportToFile(w->shown(), w->dataFolder(), *d, w); });
    QObject::connect(w, &MainWindow::exportCsvRequested, w,
                     [w, d] { exportCsvToFile(w->shown(), w->dataFolder(), *d, w); });
    QObject::connect(w, &MainWindow::exportFinanceRequested, w,
                     [w, d] { exportForFinanceProgram(w->shown(), w->dataFolder(), *d, w); });
    // The three copy requests differ only in the two flags passed to shownLines.
    QObject::connect(w, &MainWindow::copyAllRequested, w, [w] { copyToClipboard(w->shownLines(true, false)); });
    QObject::connect(w, &MainWindow::copyPageRequested, w, [w] { copyToClipboard(w->shownLines(false, false)); });
    QObject::connect(w, &MainWindow::copySelectionRequested, w, [w] { copyToClipboard(w->shownLines(false, true)); });
    QObject::connect(w, &MainWindow::printRequested, w, [w, d] { printShown(w->shown(), *d, w); });
    QObject::connect(w, &MainWindow::printPreviewRequested, w, [w, d] { previewShown(w->shown(), *d, w); });
}

ProgramWindows::ProgramWindows(SettingsFile& settings, const std::string& dataFolder, const QString& title,
                               const QString& version, WindowDialogs* answers)
    : settings_(settings)
    , version_(version)
    , title_(title)
    , dialogs_(answers ? *answers : *this)
    , window_(settings, dataFolder, title, dialogs_)
{
    QObject::connect(&window_, &MainWindow::aboutRequested, &window_, [this] {
        // Built once and given the message window; later requests show the same dialog.
        if (!about_)
            about_ = std::make_unique<AboutDialog>(version_, &messageWindow(), &window_);
        about_->showAbout(&window_);
    });
    QObject::connect(&window_, &MainWindow::helpRequested, &window_, [this] { showHelpContents(&window_); });
    QObject::connect(&window_, &MainWindow::openArchiveRequested, &window_, [this] {
        // The archives are summarized aside: a long one takes a while.
        const std::string folder = window_.dataFolder();
        const ArchiveFormat format = archiveFormat();
        window_.readArchivesAside([this, folder, format]() -> std::function<void()> {
            // The vector is held through a shared pointer so that the returned function, which
            // must be copyable, carries the results without copying them.
            auto archives = std::make_shared<const std::vector<ArchiveSummary>>(findArchives(folder, format));
            return [this, archives] {
                const std::optional<std::string> chosen =
                    archiveList().choose(*archives, [this](const std::string& baseName) {
                        // Each archive's currency is looked up in the settings by its base name.
                        return rememberedCardCurrency(settings_, baseName);
                    });
                // Nothing is shown when the user closes the list without a choice.
                if (chosen)
                    window_.showArchivedCard(*chosen);
            };
        });
    });
    QObject::connect(&window_, &MainWindow::programUpdateRequested, &window_,
                     [this] { openProgramUpdatePage(&window_); });
    QObject::connect(&window_, &MainWindow::driverUpdateRequested, &window_,
                     [this] { openDriverUpdatePage(&window_); });
    connectOutputs(window_, dialogs_);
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
        // The help connection is made once, when the dialog is built, so repeated calls do not add
        // more connections.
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

std::optional<Currency> ProgramWindows::cardCurrency(const QString& accountNumber)
{
    return askCardCurrency(accountNumber, &window_);
}

bool ProgramWindows::nameTerminal(const QString& terminalNumber)
{
    return nameDialog().editTerminalName(terminalNumber, &window_);
}

QString ProgramWindows::saveFileName(QWidget* parent, const QString& title, const QString& folder,
                                     const QString& fileName, const QString& filters, QString* chosenFilter)
{
    QFileDialog dialog(parent, title, folder, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (chosenFilter)
        dialog.selectNameFilter(*chosenFilter);
    dialog.selectFile(fileName);
    dialog.setSizeGripEnabled(true);
    // An empty string means cancelled or no file; chosenFilter then keeps its earlier value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().first();
}

namespace {

// Qt's print dialog proposes a PDF file in the current folder (when it lies
// in the home folder) named by the job; it fills its file field whenever it
// is shown, so the program's proposal goes in once it shows.
class ProposedPdfFile : public QObject {
public:
    // Parented to the dialog, it is freed together with it, so the bare new in choosePrinter needs
    // no delete.
    ProposedPdfFile(QPrintDialog& dialog, QString file)
        : QObject(&dialog)
        , file_(std::move(file))
    {
        dialog.installEventFilter(this);
    }

    bool eventFilter(QObject* dialog, QEvent* event) override
    {
        // Runs on each Show, after the dialog has filled in its own proposal; returning false lets
        // the dialog handle the event as usual.
        if (event->type() == QEvent::Show)
            if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
                field->setText(file_);
        return false;
    }

private:
    QString file_;
};

}  // namespace

bool ProgramWindows::choosePrinter(QPrinter& printer, const QString& pdfFile, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);  // gathering the printers takes its time, under the hourglass
    // Only when no output file has been set yet, so a file chosen earlier is offered again
    // unchanged.
    if (printer.outputFileName().isEmpty())
        new ProposedPdfFile(dialog, pdfFile);
    // Inside the dialog the user works: the normal pointer there.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    QApplication::restoreOverrideCursor();
    return accepted;
}

void ProgramWindows::showPreview(QPrintPreviewDialog& preview)
{
    preview.exec();
}

void ProgramWindows::closeCardDialogs()
{
    // Only dialogs already built and still open are closed: the name dialog is cancelled, the
    // message window confirmed.
    if (names_ && names_->isVisible())
        names_->cancel();
    if (messages_ && messages_->isVisible())
        messages_->confirm();
}

}  // namespace zentavo::ui
