// The transactions page with a card read by the window's session and a real archive: rows, icons,
// colours, sorting, selection, and naming terminals.

#include "tests/ui/window_parts.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/ui/scripted_session.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/archived_load.h"
#include "tests/ui/qt_print.h"
#include "geldkarte/Timestamp.h"
#include "transactions/TransactionList.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/TerminalNameDialog.h"
#include "ui/pages/TransactionsPage.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zentavo;
using namespace zentavo::ui;
using testkit::archivedLoad;

namespace {

// Name of the archive file that SetUp writes into the temporary directory, next to zvm.ini.
const char* kArchive = "0012345678_76050101.txt";

// Looks the child up by object name, so renaming the widget makes this return null.
QLineEdit* nameEdit(TerminalNameDialog& d)
{
    return d.findChild<QLineEdit*>("nameEdit");
}

QPushButton* okButton(TerminalNameDialog& d)
{
    return d.findChild<QPushButton*>("okButton");
}

// Each test gets a fresh temporary directory, and it builds the window only when it calls open().
class TransactionsPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Binary mode keeps the \r\n line ends exactly as written; a test that needs other
        // settings overwrites this file before it calls open().
        std::ofstream(dir.file("zvm.ini"), std::ios::binary) << "[FORM]\r\ndm = 0\r\n";
        std::ofstream(dir.file(kArchive), std::ios::binary) << archivedLoad();
    }

    // The steps run in dependency order: the settings come before the window that takes them, and
    // the dialog is handed to the scripted dialogs before any reader is looked at.
    void open(const char* profile = "geldkarte-eur.card")
    {
        // The settings are read here, so any change to zvm.ini must come before open().
        settings = std::make_unique<SettingsFile>(dir.file("zvm.ini"));
        window = std::make_unique<MainWindow>(*settings, dir.path() + "/", "Zentavo V1.63", dialogs);
        nameDialog = std::make_unique<TerminalNameDialog>(*settings, window.get());
        dialogs.nameDialog = nameDialog.get();
        dialogs.nameDialogOver = window.get();
        readers = &testkit::startOnScriptedReaders(*window);  // looked at by hand
        // Puts a card with the given profile into reader 0, and the look that follows has the
        // window read it.
        readers->putIn(0, profile);
        testkit::lookAtReaders(*window);
        // The page belongs to the window; this pointer owns nothing.
        page = testkit::partsOf(*window).transactionsPage;
        testkit::partsOf(*window).pages->setCurrentWidget(page);
    }

    const std::vector<TableRow>& rows() const { return page->model().rows(); }
    QTreeView* view() const { return page->findChild<QTreeView*>("transactionsView"); }
    QString cell(int row, int column) const { return page->model().index(row, column).data().toString(); }
    // The foreground colour of the Amount cell, kept as a QVariant so it compares directly with a
    // QVariant of a QColor.
    QVariant colour(int row) const { return page->model().index(row, Column::Amount).data(Qt::ForegroundRole); }
    // Returns the index of the first row whose record satisfies pred, or -1 if none does.
    int rowWhere(const std::function<bool(const Transaction&)>& pred) const
    {
        for (size_t i = 0; i < rows().size(); ++i)
            if (pred(*rows()[i].record))
                return int(i);
        return -1;
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < page->model().rowCount(); ++r)
            out << cell(r, c);
        return out;
    }
    // Answers the name dialog once it shows.
    void answerNameDialog(std::function<void(TerminalNameDialog&)> answer)
    {
        // A zero timer runs only once events are processed, which happens inside the dialog's own
        // event loop, so this must be called before the call that opens the dialog; the ASSERT
        // there leaves only the lambda.
        QTimer::singleShot(0, [this, answer] {
            ASSERT_TRUE(nameDialog->isVisible());
            answer(*nameDialog);
        });
    }

    testkit::TempDir dir;
    // Members are destroyed in reverse order, so the name dialog goes before the window and the
    // settings outlive both.
    std::unique_ptr<SettingsFile> settings;
    testkit::ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<TerminalNameDialog> nameDialog;
    test::ScriptedReaders* readers = nullptr;  // the window's session's
    TransactionsPage* page = nullptr;
};

TEST_F(TransactionsPageTest, RowsShowCardArchiveAndGapRecordsApart)
{
    open();
    ASSERT_EQ(page->model().rowCount(), 20) << "3 loads, 15 debits, the archived load and one gap";

    const int archived = rowWhere([](const Transaction& r) { return r.fromArchive; });
    ASSERT_EQ(archived, 0) << "the oldest record comes first";
    EXPECT_EQ(cell(0, Column::Operation), "Laden");
    // Dates are shown as dd.MM.yyyy - hh:mm:ss.
    EXPECT_EQ(cell(0, Column::DateTime), "02.01.2003 - 10:00:00");
    EXPECT_EQ(cell(0, Column::Amount), "+50,00 EUR");
    EXPECT_EQ(cell(0, Column::Balance), "50,00 EUR");
    EXPECT_EQ(rows()[0].icon, RowIcon::ArchiveUp);
    EXPECT_EQ(colour(0), QVariant(QColor(0, 128, 0)));

    const int debit = rowWhere([](const Transaction& r) { return r.kind == TransactionKind::Debit && !r.fromArchive; });
    ASSERT_EQ(debit, 1);
    EXPECT_EQ(cell(1, Column::DateTime), "08.01.2003 - 12:31:07");
    EXPECT_EQ(cell(1, Column::Amount), "-2,85 EUR");
    EXPECT_EQ(cell(1, Column::TerminalNumber), "2800000004711023001");
    EXPECT_EQ(rows()[1].icon, RowIcon::CardDown);
    EXPECT_EQ(colour(1), QVariant(QColor(255, 0, 0)));

    // A gap row has no date and no terminal, and its amount is the balance that went missing.
    const int gap = rowWhere([](const Transaction& r) { return r.kind == TransactionKind::Gap; });
    ASSERT_GT(gap, 0);
    EXPECT_EQ(cell(gap, Column::Operation), QString::fromUtf8("gelöschte Buchung(en)"));
    EXPECT_EQ(cell(gap, Column::DateTime), "");
    EXPECT_EQ(cell(gap, Column::Amount), "+50,00 EUR");
    EXPECT_EQ(cell(gap, Column::TerminalNumber), "");
    EXPECT_EQ(rows()[size_t(gap)].icon, RowIcon::GapUp);
    EXPECT_EQ(colour(gap), QVariant(QColor(0, 0, 255)));

    const int load = rowWhere([](const Transaction& r) { return r.kind == TransactionKind::Load && !r.fromArchive; });
    EXPECT_EQ(cell(load, Column::Amount), "+20,00 EUR");
    EXPECT_EQ(rows()[size_t(load)].icon, RowIcon::CardUp);
    // Masked with AlignRight, because the role may also carry a vertical alignment flag.
    EXPECT_EQ(page->model().index(0, Column::Amount).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);
}

TEST_F(TransactionsPageTest, ColumnClicksSortAndTheCurrencyKeepsTheSort)
{
    open();
    // A second click on the same column reverses the order, so first the largest debit and then
    // the largest load comes to the top.
    page->columnClicked(Column::Amount);
    EXPECT_EQ(cell(0, Column::Amount), "-4,00 EUR") << "the largest debit first";
    page->columnClicked(Column::Amount);
    EXPECT_EQ(cell(0, Column::Amount), "+50,00 EUR") << "then the largest load";

    page->columnClicked(Column::Balance);
    const QStringList balances = column(Column::Balance);
    // As text, "135,45" would sort before "37,30".
    EXPECT_EQ(balances.indexOf("37,30 EUR") < balances.indexOf("135,45 EUR"), true) << "numbers, not texts";

    // 37,30 EUR at 1.95583 DM to the euro is 72.95 DM.
    testkit::partsOf(*window).dmButton->click();
    EXPECT_EQ(column(Column::Balance).first(), "72,95 DM") << "37,30 EUR in DM, still sorted by balance";

    page->columnClicked(Column::DateTime);
    EXPECT_EQ(cell(0, Column::DateTime), "02.01.2003 - 10:00:00") << "date restores the chronological order";
    EXPECT_EQ(cell(19, Column::DateTime), "19.03.2003 - 12:28:14");
}

TEST_F(TransactionsPageTest, SelectionDecidesWhetherATerminalCanBeNamed)
{
    open();
    page->selectRow(1);
    EXPECT_TRUE(page->canNameTerminal());
    const int gap = rowWhere([](const Transaction& r) { return r.kind == TransactionKind::Gap; });
    page->selectRow(gap);
    EXPECT_FALSE(page->canNameTerminal()) << "a gap has no terminal";
    page->pageShown();
    EXPECT_FALSE(page->canNameTerminal()) << "also when the page is shown";

    page->selectRow(1);
    // Adds row 2 to the selection, so two rows are now selected.
    view()->selectionModel()->select(page->model().index(2, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_FALSE(page->canNameTerminal()) << "one terminal at a time";
    bool opened = false;
    // Records whether the dialog opened and closes it if it did, so a wrong opening cannot block
    // the test.
    QTimer::singleShot(0, [&] {
        opened = nameDialog->isVisible();
        nameDialog->cancel();
    });
    // Emits the view's signal directly instead of sending mouse events.
    emit view()->doubleClicked(page->model().index(1, 0));  // as a double click on the row
    QApplication::processEvents();
    EXPECT_FALSE(opened) << "a double click does nothing then";
}

TEST_F(TransactionsPageTest, ANameIsStoredTrimmedAndShownOnEveryRowOfItsTerminal)
{
    open();
    page->selectRow(1);  // terminal 2800000004711023001
    answerNameDialog([](TerminalNameDialog& d) {
        nameEdit(d)->setText(QString::fromUtf8("  Bäckerei am Markt  "));
        okButton(d)->click();
    });
    window->nameTerminal();
    const QStringList numbers = column(Column::TerminalNumber), names = column(Column::TerminalName);
    int named = 0;
    for (int i = 0; i < numbers.size(); ++i) {
        if (numbers[i] == "2800000004711023001") {
            EXPECT_EQ(names[i], QString::fromUtf8("Bäckerei am Markt"));
            ++named;
        } else {
            EXPECT_EQ(names[i], "");
        }
    }
    // Seven rows carry this terminal's number.
    EXPECT_EQ(named, 7);
    EXPECT_EQ(page->focusedRow(), 1) << "the row at the same place is selected again";
    // A second SettingsFile shows that the name has reached the file.
    SettingsFile reread(dir.file("zvm.ini"));
    EXPECT_EQ(reread.readString("Names", "2800000004711023001", ""), "Bäckerei am Markt");
}

TEST_F(TransactionsPageTest, OnlyAChangedNameRebuildsThePageButEveryConfirmationIsSaved)
{
    // The stored name must be in the file before open() reads it.
    std::ofstream(dir.file("zvm.ini"), std::ios::binary)
        << "[FORM]\r\ndm = 0\r\n \r\n[Names]\r\n2800000004711023001 = Kiosk\r\n";
    open();
    struct {
        const char* typed;
        bool changed;
    } const cases[] = {{"Kiosk", false}, {"KIOSK", true}, {"  KIOSK ", false}};
    for (const auto& c : cases) {
        // With the file deleted first, its return proves that each confirmation writes it.
        std::filesystem::remove(dir.file("zvm.ini"));
        answerNameDialog([&](TerminalNameDialog& d) {
            nameEdit(d)->setText(c.typed);
            okButton(d)->click();
        });
        // editTerminalName returns whether the stored name changed.
        EXPECT_EQ(nameDialog->editTerminalName("2800000004711023001", window.get()), c.changed) << c.typed;
        EXPECT_TRUE(std::filesystem::exists(dir.file("zvm.ini"))) << c.typed << ": written in any case";
    }
}

TEST_F(TransactionsPageTest, EscapeAndTheCloseBoxStoreNothing)
{
    open();
    const std::string before = testkit::readFile(dir.file("zvm.ini"));
    // how 0 answers with Escape and how 1 with the close box.
    for (int how = 0; how < 2; ++how) {
        page->selectRow(1);
        answerNameDialog([how](TerminalNameDialog& d) {
            nameEdit(d)->setText("Neu");
            if (how == 0)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
        });
        window->nameTerminal();
        // Getting the default back shows that no key was written.
        EXPECT_EQ(settings->readString("Names", "2800000004711023001", "none"), "none") << how;
    }
    // The file is compared byte for byte with how it was before both attempts.
    EXPECT_EQ(testkit::readFile(dir.file("zvm.ini")), before);
}

TEST_F(TransactionsPageTest, RemovingTheCardClosesTheNameDialogAsCancelled)
{
    open();
    page->selectRow(1);
    // The card is taken out while the dialog is still open.
    answerNameDialog([this](TerminalNameDialog& d) {
        nameEdit(d)->setText("Neu");
        readers->takeOut(0);
        testkit::lookAtReaders(*window);  // the tick that finds the reader empty
    });
    window->nameTerminal();
    EXPECT_FALSE(nameDialog->isVisible());
    EXPECT_EQ(settings->readString("Names", "2800000004711023001", "none"), "none");
    // With the card gone, the page holds no rows.
    EXPECT_EQ(page->model().rowCount(), 0);
}

TEST(NameDialogPlacement, ADialogOverTheRightScreenEdgeEndsAtIt)
{
    testkit::TempDir dir;
    SettingsFile settings(dir.file("zvm.ini"));
    TerminalNameDialog dialog(settings);
    const QRect screen(0, 0, 1024, 768);
    // The expected points fit a dialog 313 pixels wide and 136 high, centred over the rectangle:
    // it is moved left to end at x 1024, and y is 100 + (440 - 136) / 2 = 252.
    EXPECT_EQ(dialog.placeOver(QRect(900, 100, 620, 440), screen), QPoint(1024 - 313, 252));
    // A rectangle above and left of the screen puts the dialog at the screen's corner.
    EXPECT_EQ(dialog.placeOver(QRect(-600, -400, 620, 440), screen), QPoint(0, 0));
    // x is 100 + (620 - 313) / 2 = 253.5, which rounds to 254, and y is 100 + 152.5, which rounds
    // to 252.
    EXPECT_EQ(dialog.placeOver(QRect(100, 100, 620, 441), screen), QPoint(254, 252)) << "152.5 rounds to even";
}

}  // namespace
