// The main window's settings in section FORM of zvm.ini: what a file gives
// on start, and what closing writes back.

#include "tests/ui/window_parts.h"
#include "tests/ui/scripted_dialogs.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/qt_print.h"
#include "ui/window/MainWindow.h"
#include "ui/pages/TransactionsPage.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zentavo;
using namespace zentavo::ui;

namespace {

// A fixed 1024 x 768 screen, so that clamping and centring give the same numbers on any machine.
const QRect kScreen(0, 0, 1024, 768);

// Each Window writes its own zvm.ini into its own temporary folder before building the window, so
// no case sees another's file. The members are destroyed in reverse order, so the window goes
// before the dialogs, settings and folder it was built with.
struct Window {
    explicit Window(const std::string& ini)
    {
        std::ofstream(dir.file("zvm.ini"), std::ios::binary) << ini;
        settings = std::make_unique<SettingsFile>(dir.file("zvm.ini"));
        window = std::make_unique<MainWindow>(*settings, dir.path() + "/", "Zentavo V1.63", dialogs);
        // The geometry and options are applied against kScreen, not against the screen the test
        // happens to run on.
        window->loadWindowSettings(kScreen);
    }
    // The width of column i, as the header of the transactions page holds it.
    int column(int i) const { return testkit::partsOf(*window).transactionsPage->header()->sectionSize(i); }

    testkit::TempDir dir;
    std::unique_ptr<SettingsFile> settings;
    testkit::ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

TEST(WindowSettings, GeometryIsClampedToTheMinimumAndTheScreen)
{
    // Traced on the 1024 x 768 screen: the defaults give ((1024-620)/2, (768-440)/2) = (202, 164).
    // A minimum of 610 x 400 gives 207, 184. Left 5000 is pulled back to 1024-620 = 404, and top
    // 900 to 768-440 = 328. A 1100 wide window gets left 1024-1100 = -76.
    struct {
        const char* name;
        const char* ini;
        QRect expected;
    } const cases[] = {
        {"defaults centre a 620 x 440 window", "", QRect(202, 164, 620, 440)},
        {"too small a size is raised to the minimum", "[FORM]\r\nbreite = 300\r\nhoehe = 200\r\n",
         QRect(207, 184, 610, 400)},
        {"a window off the right edge is pulled back", "[FORM]\r\nlinks = 5000\r\noben = 10\r\n",
         QRect(404, 10, 620, 440)},
        {"a negative left centres", "[FORM]\r\nlinks = -7\r\noben = 900\r\n", QRect(202, 328, 620, 440)},
        {"a window wider than the screen may start left of it", "[FORM]\r\nbreite = 1100\r\nlinks = 50\r\n",
         QRect(-76, 164, 1100, 440)},
        {"a value that is no number takes the default", "[FORM]\r\nbreite = abc\r\n", QRect(202, 164, 620, 440)},
    };
    // A fresh Window for each case, so no geometry carries over from one case to the next.
    for (const auto& c : cases) {
        Window w(c.ini);
        EXPECT_EQ(QRect(w.window->pos(), w.window->size()), c.expected) << c.name;
    }
}

TEST(WindowSettings, CurrencyAndArchiveOptionFollowTheirOnes)
{
    // The cases show that a missing dm key or 1 means DM and that 0 or 2 means EUR, while a
    // missing archiv key turns the archive on and 0 or 2 turn it off.
    struct {
        const char* ini;
        bool dmDown;
        bool archive;
    } const cases[] = {
        {"", true, true},
        {"[FORM]\r\ndm = 0\r\n", false, true},
        {"[FORM]\r\ndm = 2\r\narchiv = 2\r\n", false, false},
        {"[FORM]\r\ndm = 1\r\narchiv = 0\r\n", true, false},
    };
    for (const auto& c : cases) {
        Window w(c.ini);
        EXPECT_EQ(testkit::partsOf(*w.window).dmButton->isChecked(), c.dmDown) << c.ini;
        // The two currency buttons are expected to exclude each other: exactly one of them is
        // down.
        EXPECT_EQ(testkit::partsOf(*w.window).eurButton->isChecked(), !c.dmDown) << c.ini;
        EXPECT_EQ(testkit::partsOf(*w.window).useArchiveAction->isChecked(), c.archive) << c.ini;
    }
}

TEST(WindowSettings, ColumnWidthsStayBetween20And800)
{
    // col3 is clamped to 20..800, and a value that is no number falls back to 110, the default of
    // that column.
    const struct {
        const char* value;
        int width;
    } cases[] = {{"5", 20}, {"2000", 800}, {"abc", 110}, {"333", 333}};
    for (const auto& c : cases) {
        Window w(std::string("[FORM]\r\ncol3 = ") + c.value + "\r\n");
        // The widths come from whatever the settings hold at the moment of this call, as the later
        // rewrite of col5 shows.
        w.window->loadColumnWidths();
        EXPECT_EQ(w.column(3), c.width) << c.value;
        EXPECT_EQ(w.column(0), 80) << "the other columns keep their defaults";
    }
}

// The widths reach the list as it is first shown: its columns start where
// they say, and it scrolls sideways by what they leave over.
TEST(WindowSettings, TheTransactionsListShowsTheColumnWidthsOfTheSettings)
{
    Window w("[FORM]\r\ncol0 = 200\r\ncol1 = 300\r\ncol5 = 400\r\n");
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    const auto parts = testkit::partsOf(*w.window);
    parts.pages->setCurrentWidget(parts.transactionsPage);
    auto* view = parts.transactionsPage->findChild<QTreeView*>("transactionsView");
    ASSERT_TRUE(view);
    // Gives the view time to lay out its header after its page became current.
    QTest::qWait(50);
    EXPECT_EQ(view->columnViewportPosition(1), 200);
    EXPECT_EQ(view->columnViewportPosition(2), 500);
    // Columns 2 to 4 keep their defaults of 110, 110 and 150, so the content is 1270 wide and the
    // scroll range is what the viewport cannot show of it.
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 200 + 300 + 110 + 110 + 150 + 400 - view->viewport()->width());
    EXPECT_GT(view->header()->height(), 0);
    EXPECT_EQ(view->viewport()->y(), view->header()->height() + view->frameWidth()) << "the rows start under the heads";

    // Widths set while the list is on screen take effect at once.
    w.settings->writeString("FORM", "col5", "600");
    // Rereading picks up the new col5, so the scroll range grows by 600-400 = 200.
    w.window->loadColumnWidths();
    QTest::qWait(50);
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 200 + 300 + 110 + 110 + 150 + 600 - view->viewport()->width());
}

TEST(WindowSettings, ClosingWritesEveryKeyOfFormAndKeepsTheNames)
{
    Window w("[Names]\r\n12345 = Bäckerei Müller\r\n");
    w.window->move(40, 30);
    w.window->resize(700, 500);
    testkit::partsOf(*w.window).currencyBar->setEnabled(true);  // as after a card was read
    // The click, possible only with the bar enabled, is what is expected to be written as dm 0.
    testkit::partsOf(*w.window).eurButton->click();
    w.window->close();
    // The first SettingsFile is let go before a second one reads the same file.
    w.settings.reset();
    SettingsFile reread(w.dir.file("zvm.ini"));
    const std::pair<const char*, const char*> expected[] = {
        {"breite", "700"}, {"hoehe", "500"}, {"links", "40"}, {"oben", "30"},  {"dm", "0"},     {"archiv", "1"},
        {"col0", "80"},    {"col1", "150"},  {"col2", "110"}, {"col3", "110"}, {"col4", "150"}, {"col5", "100"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(reread.readString("FORM", key, "missing"), value) << key;
    // The other section survives the rewrite of FORM, with its umlauts intact.
    EXPECT_EQ(reread.readString("Names", "12345", ""), "Bäckerei Müller");
}

TEST(WindowSettings, AnUnwritableSettingsFileIsReportedOnceAndTheWindowStillCloses)
{
    Window w("");
    // The file's folder is gone and a file stands in its place: no save can work.
    QStringList errors;
    w.dialogs.onErrorBox = [&](const QString& text) { errors << text; };
    w.window->show();
    std::filesystem::remove_all(w.dir.path());
    std::ofstream(w.dir.path()) << "not a folder";
    // The test looks for exactly one error box, not one for each key that fails to be written.
    w.window->quit();
    // It cannot even be created: the runtime's input/output error, "path not found".
    EXPECT_EQ(errors, QStringList{QStringLiteral("E/A-Fehler 3")});
    EXPECT_FALSE(w.window->isVisible());
    // Puts a folder back where the test had put a file, so the path is a folder again when w is
    // destroyed.
    std::filesystem::remove(w.dir.path());
    std::filesystem::create_directory(w.dir.path());
}

}  // namespace
