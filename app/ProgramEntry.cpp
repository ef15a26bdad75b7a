#include "app/ProgramEntry.h"

#include "system/Folders.h"
#include "system/SettingsFile.h"
#include "system/Version.h"
#include "ui/dialogs/AboutPictures.h"
#include "ui/base/ApplicationTitle.h"
#include "commandline/CommandLine.h"
#include "ui/base/FileProblem.h"
#include "ui/dialogs/HelpWindow.h"
#include "ui/base/Installation.h"
#include "ui/window/SingleInstance.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/window/ProgramWindows.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <thread>

namespace zentavo::ui {

namespace {

QString versionText(const char* programPath)
{
    // The short form, e.g. "V1.63"; a file without version gives the fallback.
    return QString::fromStdString(readFileVersionText(programPath, "1.61"));
}

void loadGermanQtTexts(QApplication& app)
{
    auto* qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::German), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
}

// Gives the application its icon once the window has painted for the first
// time and that paint is on its way to the screen.
class IconAfterFirstPaint : public QObject {
public:
    explicit IconAfterFirstPaint(QWidget& window)
        : QObject(&window)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the window's picture goes to the X server first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QApplication::setWindowIcon(applicationIcon());
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

// fontconfig reads its configuration and the font caches when the first text
// is measured, about 5 ms. Started at once, that happens on the other core
// while the application loads its platform and connects to the display. Qt
// brings fontconfig along on a Linux desktop; where it does not, there is
// nothing to start.
std::jthread readFontConfiguration()
{
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init)
        return {};
    return std::jthread(init);
}

}  // namespace

void showMainWindow(QWidget& window)
{
    new IconAfterFirstPaint(window);
    window.show();
}

void configureApplication(QApplication& app, const QString& title)
{
    // No application display name: Qt would add it to the caption of every
    // window ("Namenverwaltung — Zentavo V1.63").
    QApplication::setApplicationName("Zentavo");
    setApplicationTitle(title);
    QGuiApplication::setDesktopFileName(desktopFileName());
    loadGermanQtTexts(app);
}

int runProgram(int argc, char** argv)
{
    const CommandLine command = parseCommandLine(argc, argv);
    std::jthread fonts = command.action == CommandLine::Action::Window ? readFontConfiguration() : std::jthread();
    const QString version = versionText("/proc/self/exe");
    const QString title = "Zentavo " + version;
    if (command.action != CommandLine::Action::Window)
        return runCommandLine(command, argc, argv, title);

    QApplication app(argc, argv);
    configureApplication(app, title);

    SingleInstance instance;
    if (!instance.tryBecomeFirst()) {
        instance.askFirstToRaise();
        return 0;
    }

    const std::string dataFolder = programDataFolder();
    auto settings = std::make_unique<SettingsFile>(dataFolder + "zvm.ini");
    setHelpFile(findHelpFile(QString::fromStdString(programFolder())));

    int exitCode = 0;
    // Done before the first text is measured: Qt would read it all a second time.
    if (fonts.joinable())
        fonts.join();
    {
        ProgramWindows windows(*settings, dataFolder, title, version);
        MainWindow& window = windows.mainWindow();
        QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
            window.showNormal();
            window.raise();
            window.activateWindow();
        });
        showMainWindow(window);
        if (!settings->writesAllowed())
            windows.messageWindow().showNotice(QStringLiteral("Zentavo"),
                                               settingsUnreadableText(settings->fileName(), settings->loadResult()),
                                               NoticeKind::Error, &window);
        window.startSession();
        exitCode = app.exec();
    }
    // The settings once more at the end: a change made after the window's own
    // last save (a terminal name given in the last moment) reaches the file.
    if (const SettingsSaved saved = settings->save(); !saved)
        std::fprintf(stderr, "zentavo: %s\n", saved.failure.c_str());
    return exitCode;
}

}  // namespace zentavo::ui
