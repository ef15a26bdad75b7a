// A whole session with a card, as a user would have it, and what the card
// received: nothing but SELECT and READ RECORD with class 00.

#include "tests/ui/window_parts.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/ui/by_hand.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/qt_print.h"
#include "ui/outputs/Export.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ProgramWindows.h"
#include "ui/dialogs/TerminalNameDialog.h"
#include "ui/pages/TransactionsPage.h"
#include "ui/outputs/OverviewPrinter.h"

#include <QApplication>
#include <QClipboard>
#include <QPrinter>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

using namespace zentavo;
using namespace zentavo::ui;

namespace {

TEST(ReadOnlySession, TheCardReceivesOnlySelectAndReadRecord)
{
    // A harness port of 0 stops the test here, before any card or window is made.
    ASSERT_NE(testkit::Harness::get().port, 0);
    testkit::TempDir dir;
    testkit::SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    SettingsFile settings(dir.file("zvm.ini"));
    testkit::ScriptedDialogs dialogs;
    MainWindow window(settings, dir.path() + "/", "Zentavo V1.63", dialogs);
    TerminalNameDialog names(settings, &window);
    // The scripted dialogs hand out this dialog, so the timer below can find its line edit and OK
    // button by object name once nameTerminal opens it.
    dialogs.nameDialog = &names;
    connectOutputs(window, dialogs);
    // Every save asks return the same base name; both export.txt and export.csv are expected
    // later, so the extension comes from the export that is chosen.
    dialogs.onSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return QString::fromStdString(dir.file("export"));
    };
    // The print goes to a PDF file in the temporary folder, so its existence can be checked like
    // the exports.
    dialogs.onChoosePrinter = [&](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(QString::fromStdString(dir.file("druck.pdf")));
        return true;
    };
    testkit::startByHand(window);  // looked at by hand

    testkit::lookAtReaders(window);  // the read
    // Thirteen entries in the card data list show that the first read is complete.
    ASSERT_EQ(testkit::partsOf(window).cardDataList->count(), 13);
    // This log length is the baseline: every command from here until the card is pulled must leave
    // it unchanged.
    const size_t afterRead = card.log().size();

    testkit::partsOf(window).eurButton->click();
    testkit::partsOf(window).dmButton->click();
    for (int column = 0; column < Column::Count; ++column)
        testkit::partsOf(window).transactionsPage->columnClicked(column);
    testkit::partsOf(window).transactionsPage->columnClicked(Column::DateTime);
    testkit::partsOf(window).transactionsPage->selectRow(2);
    // A zero-delay timer fires only once an event loop runs, so it types the name and presses OK
    // while nameTerminal is still inside its call.
    QTimer::singleShot(0, [&] {
        names.findChild<QLineEdit*>("nameEdit")->setText("Kiosk");
        names.findChild<QPushButton*>("okButton")->click();
    });
    window.nameTerminal();
    testkit::choose(testkit::partsOf(window).exportAction);
    testkit::choose(testkit::partsOf(window).exportCsvAction);
    testkit::partsOf(window).copyPageAction->trigger();
    testkit::partsOf(window).copyAllAction->trigger();
    testkit::partsOf(window).copySelectionAction->trigger();
    testkit::choose(testkit::partsOf(window).printAction);
    // Triggered twice, so the action ends where it started.
    testkit::partsOf(window).useArchiveAction->trigger();
    testkit::partsOf(window).useArchiveAction->trigger();
    EXPECT_EQ(card.log().size(), afterRead) << "the commands work from what was read";
    EXPECT_TRUE(std::filesystem::exists(dir.file("export.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("export.csv")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("druck.pdf")));
    EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());

    // Pulling and reinserting the card forces a second read, and the log may grow only through
    // this.
    card.pull();
    ASSERT_TRUE(card.waitAbsent());
    testkit::lookAtReaders(window);
    card.insert();
    ASSERT_TRUE(card.waitPresent());
    testkit::lookAtReaders(window);
    EXPECT_EQ(testkit::partsOf(window).cardDataList->count(), 13);

    // Every logged command is checked, both from the first read and from the second; rfind(prefix,
    // 0) == 0 only tests the start, so "00B2010C00" passes and a string starting "80" fails.
    const std::vector<std::string> commands = card.log();
    EXPECT_GT(commands.size(), afterRead);
    for (const std::string& c : commands) {
        const bool select = c.rfind("00A4", 0) == 0;
        const bool readRecord = c.rfind("00B2", 0) == 0;
        EXPECT_TRUE(select || readRecord) << c;
    }
}

}  // namespace
