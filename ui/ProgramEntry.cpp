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
    return QString::fromStdString(ReadFileVersionText(programPath, "1.61"));
}

void loadGermanQtTexts(QApplication& app)
{
    auto* qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::German), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
}

}  // namespace

void ConfigureApplication(QApplication& app, const QString& title)
{
    // No application display name: Qt would add it to the caption of every
    // window ("Namenverwaltung — Zentavo V1.63").
    QApplication::setApplicationName("Zentavo");
    SetApplicationTitle(title);
    QGuiApplication::setDesktopFileName(DesktopFileName());
    QApplication::setWindowIcon(ApplicationIcon());
    loadGermanQtTexts(app);
}

int RunProgram(int argc, char** argv)
{
    const QString version = versionText("/proc/self/exe");
    const QString title = "Zentavo " + version;
    const CommandLine command = ParseCommandLine(argc, argv);
    if (command.action != CommandLine::Action::Window)
        return RunCommandLine(command, argc, argv, title);

    QApplication app(argc, argv);
    ConfigureApplication(app, title);

    SingleInstance instance;
    if (!instance.TryBecomeFirst()) {
        instance.AskFirstToRaise();
        return 0;
    }

    const std::string dataFolder = ProgramDataFolder();
    auto settings = std::make_unique<SettingsFile>(dataFolder + "zvm.ini");
    SetHelpFile(FindHelpFile(QString::fromStdString(ProgramFolder())));

    int exitCode = 0;
    {
        // The windows: the main window, the terminal-name dialog, the about
        // box, the PIN dialog, and the message window that the others use.
        MainWindow window(*settings, dataFolder, title);
        TerminalNameDialog nameDialog(*settings, &window);
        MessageDialog messageWindow(&window);
        AboutDialog about(version, &messageWindow, &window);
        PinDialog pin(&window);
        window.NameDialog = &nameDialog;
        window.MessageWindow = &messageWindow;
        window.PinDialog = &pin;
        window.OnAbout = [&] { about.ShowAbout(&window); };
        window.OnHelp = [&] { ShowHelpContents(&window); };
        nameDialog.OnHelp = [&] { ShowHelpContents(&nameDialog); };
        window.OnUpdateProgram = [&] { MenuProgrammaktualisierenClick(&window); };
        window.OnUpdateDriver = [&] { MenuTreiberaktualisierenClick(&window); };
        window.ShowNotice = [&messageWindow](const QString& caption, const QString& text, int kind,
                                             QWidget* centreOn) {
            messageWindow.ShowNotice(caption, text, std::uint8_t(kind), centreOn);
        };
        new ExportCommands(window);        // owned by the window
        new PrintCommand(window);  // owned by the window
        instance.OnRaiseRequest = [&window] {
            window.showNormal();
            window.raise();
            window.activateWindow();
        };
        window.CreateReaderManager();
        window.show();
        if (!settings->WritesAllowed())
            window.ShowNotice(QStringLiteral("Zentavo"),
                              SettingsUnreadableText(settings->FileName(), settings->LoadResult()), 1, &window);
        window.CheckReaderAtStartup();
        exitCode = app.exec();
    }
    // Freeing the settings writes them once more.
    try {
        settings->Save();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zentavo: %s\n", e.what());
    }
    return exitCode;
}

}  // namespace zentavo::ui
