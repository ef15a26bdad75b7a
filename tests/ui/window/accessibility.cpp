// Every window of the program, as a screen reader and a keyboard user meet it.

#include "tests/ui/archived_load.h"
#include "tests/ui/window_parts.h"
#include "tests/ui/scripted_dialogs.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/qt_print.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/TerminalNameDialog.h"
#include "ui/dialogs/PinDialog.h"
#include "ui/pages/TransactionsPage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTabBar>
#include <gtest/gtest.h>

#include <fstream>

using namespace zentavo;
using namespace zentavo::ui;

namespace {

// The controls a user works with or reads: buttons, fields, lists, tabs, status texts.
bool isControl(const QWidget* w)
{
    // A widget counts as a control if it is a button, a line edit, an item view or a tab bar, or
    // if it takes focus in any way. That last check also brings in custom widgets that none of the
    // casts name.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
        qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabBar*>(w) || w->focusPolicy() != Qt::NoFocus;
}

// Walks every descendant of the window and lists each visible control whose accessible name,
// trimmed, is empty. Each entry reads "objectName (ClassName)", so a failing comparison against an
// empty list names the culprits.
QStringList controlsWithoutName(QWidget* window)
{
    QStringList missing;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Hidden widgets are skipped. This is why the tests show each page and dialog in turn
        // before checking it: a page that is not current would otherwise go unchecked.
        if (!w->isVisible() || !isControl(w))
            continue;
        // A widget without an accessible interface is treated the same as one with an empty name.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const QString name = a ? a->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty())
            missing << QString("%1 (%2)").arg(w->objectName(), w->metaObject()->className());
    }
    return missing;
}

// Members are built in declaration order, not in the order of the initializer list. So dir comes
// before settings (which uses dir.file), and dialogs before window (which takes them). The window
// comes before the dialogs parented to it, and messages before about, which takes &messages.
// Reordering the fields would hand out references to unbuilt objects.
struct AllWindows {
    AllWindows()
        : settings(dir.file("zvm.ini"))
        , window(settings, dir.path() + "/", "Zentavo V1.63", dialogs)
        , names(settings, &window)
        , messages(&window)
        , about("V1.63", &messages, &window)
        , pin(&window)
    { }
    testkit::TempDir dir;
    SettingsFile settings;
    testkit::ScriptedDialogs dialogs;
    MainWindow window;
    TerminalNameDialog names;
    MessageDialog messages;
    AboutDialog about;
    PinDialog pin;
};

TEST(Accessibility, NoVisibleControlOfAnyWindowLacksAName)
{
    AllWindows w;
    QList<QWidget*> windows = {&w.window, &w.names, &w.about, &w.pin};
    for (int page = 0; page < testkit::partsOf(w.window).pages->count(); ++page) {
        w.window.show();
        // Only the current page is visible, so each page gets its own check.
        testkit::partsOf(w.window).pages->setCurrentIndex(page);
        EXPECT_EQ(controlsWithoutName(&w.window), QStringList()) << "page " << page;
    }
    for (QWidget* dialog :
         {static_cast<QWidget*>(&w.names), static_cast<QWidget*>(&w.about), static_cast<QWidget*>(&w.pin)}) {
        dialog->show();
        EXPECT_EQ(controlsWithoutName(dialog), QStringList()) << dialog->objectName().toStdString();
        dialog->hide();
    }
    // The message dialog is filled with a notice before it is shown, so its text and buttons are
    // in place when their names are read.
    w.messages.layoutNotice("Fehler", "Eine Zeile|und noch eine", NoticeKind::Error);
    w.messages.show();
    EXPECT_EQ(controlsWithoutName(&w.messages), QStringList());
    w.messages.hide();
}

TEST(Accessibility, TabReachesTheButtonsThePagesAndEachPagesList)
{
    AllWindows w;
    // The walk below skips disabled widgets, and the DM and EUR buttons must be reached. So the
    // currency bar is enabled first.
    testkit::partsOf(w.window).currencyBar->setEnabled(true);
    w.window.show();
    QApplication::setActiveWindow(&w.window);
    for (int page = 0; page < testkit::partsOf(w.window).pages->count(); ++page) {
        testkit::partsOf(w.window).pages->setCurrentIndex(page);
        QSet<QWidget*> reached;
        // The walk follows nextInFocusChain, the order Tab moves in, starting from the tab bar.
        QWidget* start = testkit::partsOf(w.window).pages->tabBar();
        QWidget* at = start;
        // The first step runs even though at equals start. The walk ends when the chain comes back
        // round, and the bound of 1000 stops it if the chain never does.
        for (int i = 0; i < 1000 && (i == 0 || at != start); ++i) {
            at = at->nextInFocusChain();
            // Only widgets that are visible, enabled and accept Tab focus count as stops.
            if (at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus))
                reached.insert(at);
        }
        EXPECT_TRUE(reached.contains(testkit::partsOf(w.window).dmButton)) << page;
        EXPECT_TRUE(reached.contains(testkit::partsOf(w.window).eurButton)) << page;
        EXPECT_TRUE(reached.contains(testkit::partsOf(w.window).pages->tabBar())) << page;
        QWidget* current = testkit::partsOf(w.window).pages->currentWidget();
        // A page passes if the page widget itself, or any descendant, was one of the stops
        // reached.
        bool pageHasAStop = current->focusPolicy() & Qt::TabFocus;
        for (QWidget* child : current->findChildren<QWidget*>())
            pageHasAStop = pageHasAStop || reached.contains(child);
        EXPECT_TRUE(pageHasAStop) << "page " << page << " has something Tab reaches";
    }
}

// Every entry of a menu has a letter of its own to reach it by (Alt+letter
// on the menu bar, the letter in the open menu); Ctrl+O opens the archive
// list; Ctrl+Tab and Ctrl+PgDown change pages right after start, wherever
// the focus is.
TEST(Keys, MenusHaveTheirLettersAndThePagesTurnFromTheStart)
{
    AllWindows w;
    // findChildren is recursive, so submenus are checked as well. Each menu has its own set of
    // letters.
    for (QMenu* menu : w.window.menuBar()->findChildren<QMenu*>()) {
        QSet<QChar> letters;
        for (QAction* entry : menu->actions()) {
            if (entry->isSeparator() || !entry->isVisible())
                continue;
            const QString text = entry->text();
            const qsizetype amp = text.indexOf('&');
            ASSERT_GE(amp, 0) << text.toStdString() << " has no letter";
            // Letters are compared in lower case, so "&D" and "&d" in one menu count as the same
            // letter.
            EXPECT_FALSE(letters.contains(text[amp + 1].toLower())) << text.toStdString() << ": its letter is taken";
            letters.insert(text[amp + 1].toLower());
        }
    }

    // With an archive in the folder, the open-archive action has something to list. Emitting
    // aboutToShow makes each menu look at the folder again.
    std::ofstream(w.dir.file("0012345678_76050101.txt"), std::ios::binary) << testkit::archivedLoad();
    for (QMenu* menu : w.window.menuBar()->findChildren<QMenu*>())
        emit menu->aboutToShow();  // as when the user opens the menus: the archive is found
    w.window.show();
    QApplication::setActiveWindow(&w.window);
    // Key clicks go to the active window, so the window must really be active before Ctrl+O is
    // sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    QSignalSpy openArchive(&w.window, &MainWindow::openArchiveRequested);
    QTest::keyClick(&w.window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(openArchive.count(), 1) << "Ctrl+O opens the archive list";

    // The focus outside the pages, on the currency buttons, as on a desktop
    // where no page took it yet: the tab widget's own keys would not reach it.
    QTabWidget* pages = testkit::partsOf(w.window).pages;
    testkit::partsOf(w.window).currencyBar->setEnabled(true);
    testkit::partsOf(w.window).dmButton->setFocus();
    // The pages start at 0. Ctrl+Tab goes to 1, Ctrl+PgDown to 2, and Ctrl+PgUp back to 1, so at
    // least three pages are needed.
    ASSERT_EQ(pages->currentIndex(), 0);
    ASSERT_FALSE(pages->isAncestorOf(QApplication::focusWidget())) << "the focus is outside the pages";
    QTest::keyClick(&w.window, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->currentIndex(), 1);
    QTest::keyClick(&w.window, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(pages->currentIndex(), 2);
    QTest::keyClick(&w.window, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(pages->currentIndex(), 1);
}

}  // namespace
