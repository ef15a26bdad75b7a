#include "ui/dialogs/HelpWindow.h"

#include "system/Folders.h"
#include "ui/base/ApplicationTitle.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QStandardPaths>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace zentavo::ui {
namespace {

bool isReadableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

QString& chosenHelpFile()
{
    static QString path;
    return path;
}

QString missingFileText(const QString& path)
{
    const QString name = path.isEmpty() ? QString::fromLatin1(kHelpFileName) : QDir::toNativeSeparators(path);
    return QStringLiteral("Die Hilfedatei %1 wurde nicht gefunden.\n"
                          "Bitte installieren Sie Zentavo neu, damit die Hilfe wieder zur Verfügung steht.")
        .arg(name);
}

// One help window for the whole run, like the desktop's help viewer: every
// help command brings the same window forward.
HelpWindow* helpWindow()
{
    static QPointer<HelpWindow> window;
    if (!window) {
        window = new HelpWindow;
        // Quitting the program closes the help with it, and an open help
        // window alone does not keep the program running.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [] { delete window.data(); });
    }
    return window;
}

}  // namespace

QString findHelpFile(const QString& programFolder)
{
    const QDir program(programFolder);
    const QString candidates[] = {
        program.filePath(QString::fromLatin1(kHelpFileName)),
        program.filePath(QStringLiteral("../share/zentavo/") + QString::fromLatin1(kHelpFileName)),
    };
    for (const QString& candidate : candidates) {
        if (isReadableFile(candidate))
            return QDir::cleanPath(candidate);
    }
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("zentavo/") + QString::fromLatin1(kHelpFileName));
}

void setHelpFile(const QString& path)
{
    chosenHelpFile() = path;
}

QString helpFile()
{
    if (!chosenHelpFile().isEmpty())
        return chosenHelpFile();
    return findHelpFile(QString::fromStdString(programFolder()));
}

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , browser_(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    browser_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    setWindowTitle(QStringLiteral("Hilfe"));
    resize(720, 600);
    // Closed with Escape, like every other window of the program.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
}

bool HelpWindow::load(const QString& path)
{
    if (!isReadableFile(path))
        return false;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (browser_->source() == url)
        browser_->reload();  // the file may have been replaced since
    else
        browser_->setSource(url, QTextDocument::HtmlResource);
    browser_->verticalScrollBar()->setValue(0);
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Hilfe") : title);
    return true;
}

HelpWindow* showHelpContents(QWidget* parent)
{
    const QString path = helpFile();
    HelpWindow* window = helpWindow();
    if (path.isEmpty() || !window->load(path)) {
        QMessageBox::warning(parent, applicationTitle(), missingFileText(path));
        return nullptr;
    }
    // A modal dialog (the about box) blocks every other window; the help
    // window must then be modal itself to be usable.
    QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted = modal && modal != window ? Qt::ApplicationModal : Qt::NonModal;
    if (window->isVisible() && window->windowModality() != wanted)
        window->hide();
    window->setWindowModality(wanted);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace zentavo::ui
