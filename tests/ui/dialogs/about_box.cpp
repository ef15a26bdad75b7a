// The about box: its texts, where it appears, the web link and its keys.

#include "tests/ui/modal_helpers.h"
#include "tests/ui/url_catcher.h"

#include "ui/dialogs/AboutDialog.h"
#include "ui/base/Colours.h"
#include "ui/dialogs/HelpWindow.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/WebLinks.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace zentavo::ui;

namespace {

// Finds a child by object name and records a non-fatal failure naming it when none is found; it
// returns whatever findChild gave.
template <typename T = QWidget>
T* child(QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Gives an empty string when the label is missing, so the comparison still fails with a readable
// message instead of stopping.
QString labelText(QWidget& parent, const char* name)
{
    QLabel* label = child<QLabel>(parent, name);
    return label ? label->text() : QString();
}

// Each test gets a fresh box showing version V1.63 and its own message window, which the box uses
// for its error message; messages is declared first so it exists when box is built with its
// address.
class AboutBox : public ::testing::Test {
protected:
    MessageDialog messages;
    AboutDialog box{QStringLiteral("V1.63"), &messages};
};

TEST_F(AboutBox, ShowsProductVersionNoticesAndLink)
{
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Über..."));
    EXPECT_EQ(labelText(box, "productName"), QStringLiteral("Zentavo"));
    EXPECT_EQ(labelText(box, "version"), QStringLiteral("V1.63"));
    for (const char* notice : {"trademark", "company", "rights"})
        EXPECT_FALSE(labelText(box, notice).trimmed().isEmpty()) << notice;
    EXPECT_EQ(labelText(box, "webLink"), projectPageAddress());
    EXPECT_TRUE(projectPageAddress().startsWith(QStringLiteral("https://")));
    EXPECT_EQ(child<QPushButton>(box, "okButton")->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(child<QPushButton>(box, "okButton")->isDefault());
    EXPECT_EQ(box.size(), QSize(460, 238));

    EXPECT_EQ(child<QLabel>(box, "programIcon")->pixmap().size(), QSize(130, 142));
    EXPECT_EQ(child<QLabel>(box, "picture")->pixmap().size(), QSize(256, 32));
    const QFont name = child<QLabel>(box, "productName")->font();
    EXPECT_TRUE(name.bold());
    EXPECT_EQ(name.pixelSize(), 21);
    EXPECT_TRUE(child<QLabel>(box, "webLink")->font().underline());
}

TEST_F(AboutBox, NoticePanelIsAShadowedTextThatStartsHidden)
{
    QWidget* panel = child(box, "linkNotice");
    EXPECT_FALSE(panel->isVisibleTo(&box));
    EXPECT_EQ(panel->size(), QSize(321, 57));
    QLabel* front = child<QLabel>(box, "noticeLine1");
    QLabel* shadow = child<QLabel>(box, "noticeLine2");
    for (QLabel* label : {front, shadow}) {
        EXPECT_EQ(label->text(), QStringLiteral("Internetzugang wird gestartet..."));
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(label->font().pixelSize(), 20);
    }
    // The white shadow copy sits one pixel right of and below the caption-coloured line.
    EXPECT_EQ(shadow->pos(), front->pos() + QPoint(1, 1));
    EXPECT_EQ(shadow->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(front->palette().color(QPalette::WindowText), activeCaptionColour());
    // The caption-coloured copy lies on top of the white one.
    const QObjectList order = panel->children();
    // Later children are painted above earlier siblings, so front must come after shadow in the
    // panel's child list.
    EXPECT_GT(order.indexOf(front), order.indexOf(shadow));
}

// The link uses captionTone normally and that tone plus 100 under the mouse; Enter and Leave are
// sent straight to the label, so no real pointer is needed.
TEST_F(AboutBox, LinkTurnsToTheHoverColourUnderTheMouseAndBack)
{
    QLabel* link = child<QLabel>(box, "webLink");
    const QColor normal = captionTone();
    const QColor hover = addToColour(normal, 100);
    // Were the two colours equal, the hover check could not tell the states apart.
    ASSERT_NE(normal, hover);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), normal);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(link, &enter);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), hover);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), normal);
}

// Where the box appears over a main window, relative to the screen.
struct PositionCase {
    const char* name;
    // The main window's frame, from the screen's size (w, h).
    QRect (*owner)(int w, int h);
    // Where the box's frame goes, for a box frame of size b.
    QPoint (*expected)(int w, int h, QSize b);
};

// Every expectation follows one rule: centre the box's frame over the owner, then clamp it into
// the screen. E.g. an owner at x = w-200 centres the box at w+110-bw/2 right edge beyond w, so it
// is pulled to w-bw; and with an odd difference like 159 the halving truncates, giving 300-79 =
// 221.
const PositionCase positionCases[] = {
    {"centred over a main window in the middle of the screen", [](int w, int h) { return QRect(100, 80, 620, 440); },
     [](int w, int h, QSize b) { return QPoint(100 + (620 - b.width()) / 2, 80 + (440 - b.height()) / 2); }},
    {"pulled back inside when the main window hangs off the right edge",
     [](int w, int h) { return QRect(w - 200, 40, 620, 440); },
     [](int w, int h, QSize b) { return QPoint(w - b.width(), 40 + (440 - b.height()) / 2); }},
    {"pulled back inside when the main window hangs off the bottom edge",
     [](int w, int h) { return QRect(10, h - 100, 620, 440); },
     [](int w, int h, QSize b) { return QPoint(10 + (620 - b.width()) / 2, h - b.height()); }},
    {"never left of or above the screen", [](int w, int h) { return QRect(-900, -700, 620, 440); },
     [](int w, int h, QSize b) { return QPoint(0, 0); }},
    {"half pixels of a window smaller than the box are cut towards zero",
     [](int w, int h) { return QRect(300, 200, 301, 101); },
     [](int w, int h, QSize b) { return QPoint(300 - (b.width() - 301) / 2, 200 - (b.height() - 101) / 2); }},
};

TEST_F(AboutBox, AppearsOverTheMainWindowInsideTheScreen)
{
    // The first case's owner spans x 100 to 720 and must lie wholly on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_GE(screen.width(), 740);
    // Window frames are known once a window has been shown.
    box.show();
    // Hidden again so showAbout shows it itself; only the frame size measured now is kept for the
    // expectations.
    box.hide();
    const QSize frame = box.frameGeometry().size();
    // The odd case needs an odd difference in both directions.
    ASSERT_EQ((frame.width() - 301) % 2, 1);
    ASSERT_EQ((frame.height() - 101) % 2, 1);
    for (const PositionCase& c : positionCases) {
        SCOPED_TRACE(c.name);
        // Frameless, so its frame equals its geometry, as asserted next, and the expected position
        // can use the geometry given.
        QWidget mainWindow(nullptr, Qt::FramelessWindowHint);
        mainWindow.setGeometry(c.owner(screen.width(), screen.height()));
        mainWindow.show();
        ASSERT_EQ(mainWindow.frameGeometry(), mainWindow.geometry());
        QPoint shownAt(-1, -1);
        // showAbout blocks while the box is up, so the position is read and the box rejected from
        // a callback that runs once it is visible.
        modal::whenReady([&] { return box.isVisible(); },
                         [&] {
                             shownAt = box.frameGeometry().topLeft();
                             box.reject();
                         });
        box.showAbout(&mainWindow);
        // The cases are relative to the screen, so its top-left is added for a screen not at the
        // origin.
        EXPECT_EQ(shownAt, c.expected(screen.width(), screen.height(), frame) + screen.topLeft());
    }
}

// What a click on the link leads to, by whether the desktop has a browser.
struct LinkCase {
    const char* name;
    bool browser;
};

const LinkCase linkCases[] = {
    {"no browser available: the message window says so", false},
    {"browser started: no message", true},
};

// Without a browser the message window shows the German error while the notice panel is up; with
// the UrlCatcher as browser the project address is the only one passed and no message appears.
// Either way the panel hides and no override cursor is left.
TEST_F(AboutBox, ClickOnTheLinkOpensTheProjectPage)
{
    for (const LinkCase& c : linkCases) {
        SCOPED_TRACE(c.name);
        // The catcher lives only in the browser case and is destroyed at the end of that
        // iteration.
        std::unique_ptr<testkit::UrlCatcher> browser;
        if (c.browser)
            browser = std::make_unique<testkit::UrlCatcher>();
        box.show();
        QWidget* panel = child(box, "linkNotice");

        QString caption, firstLine;
        bool panelShownMeanwhile = false;
        // The first callback records the message window's state while it is open; the second
        // confirms it so the click returns.
        modal::Watch<MessageDialog> watch(
            [&](MessageDialog* window) {
                caption = window->windowTitle();
                firstLine = labelText(*window, "line1");
                panelShownMeanwhile = panel->isVisible();
            },
            [](MessageDialog* window) { window->confirm(); });

        QTest::mouseClick(child<QLabel>(box, "webLink"), Qt::LeftButton);

        if (browser) {
            EXPECT_EQ(browser->addresses(), std::vector<std::string>{projectPageAddress().toStdString()});
        }
        EXPECT_EQ(watch.count(), c.browser ? 0 : 1);
        if (!c.browser) {
            EXPECT_EQ(caption, QStringLiteral("Fehler"));
            EXPECT_EQ(firstLine, QStringLiteral("Sie haben keinen Webbrowser installiert!"));
            EXPECT_TRUE(panelShownMeanwhile);
        }
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        box.hide();
    }
}

// openLink is called from inside the error callback, a second click while the first is still
// handled; errors staying 1 shows it was ignored and started no second message.
TEST_F(AboutBox, SecondClickWhileTheNoticeShowsDoesNothing)
{
    box.show();  // no browser on this desktop
    int errors = 0;
    modal::Watch<MessageDialog> watch(
        [&](MessageDialog* window) {
            ++errors;
            // The notice is still up while the error shows: a click now is ignored.
            ASSERT_TRUE(child(box, "linkNotice")->isVisible());
            box.openLink();
        },
        [](MessageDialog* window) { window->confirm(); });

    QTest::mouseClick(child<QLabel>(box, "webLink"), Qt::LeftButton);

    EXPECT_EQ(errors, 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Reads the help source's <title> text, which the help window must show as its title; empty when
// there is none.
QString titleOfHelpFile()
{
    QFile file(QStringLiteral(ZENTAVO_HELP_SOURCE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const auto match =
        QRegularExpression(QStringLiteral("<title>(.*)</title>")).match(QString::fromUtf8(file.readAll()));
    return match.captured(1);
}

// F1 goes to the box once it is visible; the help window then appears as the active modal widget,
// and the second callback closes it and sends Escape to the box, which ends showAbout with
// Rejected.
TEST_F(AboutBox, F1OpensTheHelpAndEscapeClosesTheBox)
{
    setHelpFile(QStringLiteral(ZENTAVO_HELP_SOURCE));
    const QString title = titleOfHelpFile();
    ASSERT_FALSE(title.isEmpty());

    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 620, 440);
    mainWindow.show();
    QString helpTitle;
    bool helpUsable = false;
    modal::whenReady([&] { return box.isVisible(); }, [&] { QTest::keyClick(&box, Qt::Key_F1); });
    modal::whenReady([] { return qobject_cast<HelpWindow*>(QApplication::activeModalWidget()) != nullptr; },
                     [&] {
                         auto* help = qobject_cast<HelpWindow*>(QApplication::activeModalWidget());
                         helpTitle = help->windowTitle();
                         helpUsable = help->isVisible() && help->isEnabled();
                         help->close();
                         QTest::keyClick(&box, Qt::Key_Escape);
                     });
    box.showAbout(&mainWindow);  // returns once Escape has closed it

    EXPECT_EQ(helpTitle, title);
    EXPECT_TRUE(helpUsable);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Rejected);
}

// OK gives Accepted, unlike Escape; showAbout also works with no owner window.
TEST_F(AboutBox, OKClosesTheBox)
{
    modal::whenReady([&] { return box.isVisible(); },
                     [&] { QTest::mouseClick(child<QPushButton>(box, "okButton"), Qt::LeftButton); });
    box.showAbout(nullptr);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

}  // namespace
