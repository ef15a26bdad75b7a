// The program's windows on a desktop as a user has one: an X server with a
// window manager that frames every window and shows its caption.

#include "system/SettingsFile.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/testkit/testkit.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/MessageDialog.h"
#include "app/ProgramEntry.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/TerminalNameDialog.h"
#include "ui/dialogs/PinDialog.h"
#include "ui/dialogs/WebLinks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace zentavo;
using namespace zentavo::ui;

namespace {

// The caption the window manager shows: the window's _NET_WM_NAME, which Qt
// sets as it maps the window.
QString captionShown(QWidget& window)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window.winId()), "_NET_WM_NAME"});
    xprop.waitForFinished(5000);
    const QByteArray out = xprop.readAllStandardOutput().trimmed();
    const qsizetype quote = out.indexOf('"');
    if (quote < 0)
        return QString::fromUtf8(out);
    // Without a UTF-8 locale xprop writes bytes beyond ASCII as "\303".
    QByteArray bytes;
    for (qsizetype i = quote + 1; i < out.size() - 1; ++i) {
        if (out[i] == '\\' && i + 3 < out.size()) {
            bytes += char(out.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            bytes += out[i];
        }
    }
    return QString::fromUtf8(bytes);
}

// The sizes of the icon the window hands the window manager (_NET_WM_ICON).
std::vector<int> iconSizesShown(QWidget& window)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window.winId()), "_NET_WM_ICON"});
    xprop.waitForFinished(5000);
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
    std::vector<int> sizes;
    static const QRegularExpression icon(QStringLiteral("Icon \\((\\d+) x (\\d+)\\)"));
    for (auto match = icon.globalMatch(out); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        if (m.captured(1) == m.captured(2))
            sizes.push_back(m.captured(1).toInt());
    }
    return sizes;
}

// Shows the window and waits until the window manager has framed it.
bool showFramed(QWidget& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QElapsedTimer t;
    t.start();
    while (window.frameGeometry().size() == window.size() && t.elapsed() < 5000)
        QTest::qWait(20);
    QTest::qWait(50);  // and the window has taken its size within the frame
    return window.frameGeometry().size() != window.size();
}

class OnADesktop : public testing::Test {
protected:
    void SetUp() override { configureApplication(*qApp, QStringLiteral("Zentavo V1.63")); }

    std::unique_ptr<MainWindow> mainWindow(const std::string& settingsText)
    {
        std::ofstream(dir.file("zvm.ini"), std::ios::binary) << settingsText;
        settings = std::make_unique<SettingsFile>(dir.file("zvm.ini"));
        return std::make_unique<MainWindow>(*settings, dir.path() + "/", QStringLiteral("Zentavo V1.63"), dialogs);
    }

    testkit::TempDir dir;
    std::unique_ptr<SettingsFile> settings;
    testkit::ScriptedDialogs dialogs;
};

// Only the main window carries the program's version; a dialog shows its own
// caption and nothing else.
TEST_F(OnADesktop, EveryWindowShowsItsOwnCaption)
{
    auto window = mainWindow("");
    MessageDialog message(window.get());
    message.layoutNotice(QStringLiteral("Zentavo"), QStringLiteral("Eine Meldung"), NoticeKind::Error);
    TerminalNameDialog names(*settings, window.get());
    AboutDialog about(QStringLiteral("V1.63"), &message, window.get());
    PinDialog pin(window.get());
    const std::pair<QWidget*, QString> cases[] = {
        {window.get(), "Zentavo V1.63"},        {&message, "Zentavo"}, {&names, "Namenverwaltung"},
        {&about, QString::fromUtf8("Über...")}, {&pin, "PIN-Eingabe"},
    };
    for (const auto& [shown, caption] : cases) {
        SCOPED_TRACE(caption.toStdString());
        shown->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        EXPECT_EQ(captionShown(*shown), caption);
        shown->hide();
    }
}

// breite and hoehe are the window's size with its frame, so the window keeps
// its size from one start to the next under a window manager that frames it.
TEST_F(OnADesktop, TheSizeInTheSettingsIsTheSizeWithTheFrame)
{
    std::string text = "[FORM]\r\nbreite = 700\r\nhoehe = 500\r\nlinks = 40\r\noben = 30\r\n";
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        auto window = mainWindow(text);
        ASSERT_TRUE(showFramed(*window));
        EXPECT_EQ(window->frameGeometry(), QRect(40, 30, 700, 500));
        EXPECT_LT(window->width(), 700) << "the frame takes its part of the size";
        window->close();
        settings.reset();
        text = testkit::readFile(dir.file("zvm.ini"));
        const SettingsFile saved(dir.file("zvm.ini"));
        EXPECT_EQ(saved.readInteger("FORM", "breite", 0), 700);
        EXPECT_EQ(saved.readInteger("FORM", "hoehe", 0), 500);
    }
}

// The program's icon comes once the main window has painted, in the sizes
// window managers show, and then also goes to every later window.
TEST_F(OnADesktop, TheProgramsIconFollowsTheFirstPaint)
{
    QApplication::setWindowIcon(QIcon());
    auto window = mainWindow("");
    showMainWindow(*window);
    EXPECT_TRUE(QApplication::windowIcon().isNull()) << "not before the window has painted";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QElapsedTimer t;
    t.start();
    while (QApplication::windowIcon().isNull() && t.elapsed() < 5000)
        QTest::qWait(20);
    ASSERT_FALSE(QApplication::windowIcon().isNull());
    std::vector<int> sizes;
    while ((sizes = iconSizesShown(*window)).empty() && t.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64}));

    AboutDialog about(QStringLiteral("V1.63"), nullptr, window.get());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(iconSizesShown(about), (std::vector<int>{16, 24, 32, 48, 64}));
}

// The web links go to the desktop's URL opener: the address reaches it as
// one argument, untouched by any shell; without an opener the user is told.
TEST_F(OnADesktop, AWebAddressGoesToTheDesktopsOpener)
{
    const std::string opener = dir.file("bin/xdg-open");
    std::filesystem::create_directories(dir.file("bin"));
    // The file appears whole: the shell creates a redirection's file before
    // printf has written into it.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << dir.file("args.part") << "' && mv '"
                          << dir.file("args.part") << "' '" << dir.file("args") << "'\n";
    ::chmod(opener.c_str(), 0755);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(dir.file("bin")) + ":" + path);

    const QString address = QStringLiteral("https://zentavo.example.org/a?b=1&c=$(id);d");
    ASSERT_TRUE(openInBrowser(address));
    QElapsedTimer t;
    t.start();
    while (!std::filesystem::exists(dir.file("args")) && t.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_EQ(testkit::readFile(dir.file("args")), "1\n" + address.toStdString() + "\n");

    // The opener is gone: the update entry says that no browser was found.
    std::filesystem::remove(opener);
    QString said;
    QTimer::singleShot(0, [&] {
        QElapsedTimer wait;
        wait.start();
        while (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) && wait.elapsed() < 5000)
            QTest::qWait(20);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text();
            box->accept();
        }
    });
    EXPECT_FALSE(openProgramUpdatePage(nullptr));
    EXPECT_EQ(said, QStringLiteral("Es wurde kein Web-Browser gefunden."));
    qputenv("PATH", path);
}

}  // namespace
