/*
 * Starts the program by reading the version text and running command-line actions without any
 * window. Otherwise it builds the Qt application, lets only the first copy per user go on, and
 * wires the main window to its dialogs and commands. The settings file in the data folder outlives
 * every window and is written once more after the event loop ends.
 */
#include "ui/ProgramEntry.h"

#include "system/Folders.h"
#include "system/SettingsFile.h"
#include "system/Version.h"
#include "ui/AboutDialog.h"
#include "ui/AboutPictures.h"
#include "ui/ApplicationTitle.h"
#include "ui/CommandLine.h"
#include "ui/Export.h"
#include "ui/FileProblem.h"
#include "ui/HelpWindow.h"
#include "ui/Installation.h"
#include "ui/MessageDialog.h"
#include "ui/SingleInstance.h"
#include "ui/MainWindow.h"
#include "ui/TerminalNameDialog.h"
#include "ui/PinDialog.h"
#include "ui/WebLinks.h"
#include "ui/OverviewPrinter.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace zentavo::ui {

namespace {

QString versionText(const char* programPath)
{
    // The short form, e.g. "V1.63"; a file without version gives the fallback.
    return QString::fromStdString(readFileVersionText(programPath, "1.61"));
}

void loadGermanQtTexts(QApplication& app)
{
    // The translator is a child of the application, which frees it. It is installed only if the
    // German Qt base texts are found; otherwise Qt's own dialogs keep their built-in texts.
    auto* qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::German), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
}

}  // namespace

void configureApplication(QApplication& app, const QString& title)
{
    // No application display name: Qt would add it to the caption of every
    // window ("Namenverwaltung — Zentavo V1.63").
    QApplication::setApplicationName("Zentavo");
    setApplicationTitle(title);
    QGuiApplication::setDesktopFileName(desktopFileName());
    QApplication::setWindowIcon(applicationIcon());
    loadGermanQtTexts(app);
}

int runProgram(int argc, char** argv)
{
    const QString version = versionText("/proc/self/exe");
    const QString title = "Zentavo " + version;
    const CommandLine command = parseCommandLine(argc, argv);
    // Every action other than opening the window ends here, before any QApplication exists.
    if (command.action != CommandLine::Action::Window)
        return runCommandLine(command, argc, argv, title);

    QApplication app(argc, argv);
    configureApplication(app, title);

    SingleInstance instance;
    // A second copy only asks the first one to come to the front, then exits with code 0.
    if (!instance.tryBecomeFirst()) {
        instance.askFirstToRaise();
        return 0;
    }

    const std::string dataFolder = programDataFolder();
    auto settings = std::make_unique<SettingsFile>(dataFolder + "zvm.ini");
    setHelpFile(findHelpFile(QString::fromStdString(programFolder())));

    int exitCode = 0;
    {
        // The windows: the main window, the terminal-name dialog, the about
        // box, the PIN dialog, and the message window that the others use.
        MainWindow window(*settings, dataFolder, title);
        TerminalNameDialog nameDialog(*settings, &window);
        MessageDialog messageWindow(&window);
        AboutDialog about(version, &messageWindow, &window);
        PinDialog pin(&window);
        window.nameDialog = &nameDialog;
        window.messageDialog = &messageWindow;
        window.pinDialog = &pin;
        // These callbacks capture the locals of this block by reference, so they stay valid only
        // while the block runs, which spans app.exec below.
        window.onAbout = [&] { about.showAbout(&window); };
        window.onHelp = [&] { showHelpContents(&window); };
        nameDialog.onHelp = [&] { showHelpContents(&nameDialog); };
        window.onUpdateProgram = [&] { openProgramUpdatePage(&window); };
        window.onUpdateDriver = [&] { openDriverUpdatePage(&window); };
        window.showNotice = [&messageWindow](const QString& caption, const QString& text, NoticeKind kind,
                                             QWidget* centreOn) {
            messageWindow.showNotice(caption, text, kind, centreOn);
        };
        new ExportCommands(window);        // owned by the window
        new PrintCommand(window);  // owned by the window
        instance.onRaiseRequest = [&window] {
            window.showNormal();
            window.raise();
            window.activateWindow();
        };
        window.show();
        // The notice comes after show so that it can be centred on a main window that is already
        // visible.
        if (!settings->writesAllowed())
            window.showNotice(QStringLiteral("Zentavo"),
                              settingsUnreadableText(settings->fileName(), settings->loadResult()), NoticeKind::Error, &window);
        window.startSession();
        exitCode = app.exec();
    }
    // The settings once more, as the program always wrote them at its end.
    try {
        // A failed save is reported on stderr only; the exit code stays the one the event loop
        // returned.
        settings->save();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zentavo: %s\n", e.what());
    }
    return exitCode;
}

}  // namespace zentavo::ui
