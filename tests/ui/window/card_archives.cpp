// Cards without the card: the archives of a data folder listed, each opened
// and shown like a read card, read-only; the currency asked once where it was
// never recorded; a card put in takes over.

#include "session/ArchivedCard.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/finance/finance_clients.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/archived_load.h"
#include "tests/ui/scripted_session.h"
#include "tests/ui/modal_helpers.h"
#include "tests/ui/window_parts.h"
#include "ui/dialogs/ArchiveListDialog.h"
#include "ui/outputs/Export.h"
#include "ui/window/ProgramWindows.h"

#include <QApplication>
#include <QDate>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace zentavo;
using namespace zentavo::ui;
using zentavo::TransactionKind;

namespace {

// Each base name is an account number, an underscore and a bank code. The list shows them as its
// first two columns.
const std::string kDmCard = "0350146872_50010517";       // a DM card of 2001, with a gap and a damaged line
const std::string kEurCard = "1203458976_76050101";      // a EUR card of 2003
const std::string kUnknownCard = "0008765432_37040044";  // of 2002, its currency never recorded
const std::string kFolderCard = "0771234560_20041133";   // a folder by an archive's name
const std::string kDemoCard = "0012345678_76050101";     // the simulated card's archive

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// SetUp writes three archives, a folder named like a fourth, and a stray text file. It records the
// bytes of every regular file, then builds the program windows on scripted dialogs.
class CardArchives : public testing::Test {
protected:
    void SetUp() override
    {
        using K = TransactionKind;
        // 100,00 loaded, 20,00 paid; then 10,00 paid from 50,00: 30,00 are missing.
        write(kDmCard,
              testkit::archiveLine(2001, 1, 10, K::Load, 10000, 10000, "7605010100000317") +
                  testkit::archiveLine(2001, 2, 1, K::Debit, 2000, 8000, "2800000004711023001") + "kaputt;;\r\n" +
                  testkit::archiveLine(2001, 3, 1, K::Debit, 1000, 5000, "2800000004711023001"));
        // The EUR card is loaded with 25,00 and pays 4,50, leaving the 20,50 EUR the list shows.
        write(kEurCard,
              testkit::archiveLine(2003, 5, 2, K::Load, 2500, 2500, "7605010100000317") +
                  testkit::archiveLine(2003, 6, 7, K::Debit, 450, 2050, "2800000004711023001"));
        // This card has no entry under Kartenwaehrung in zvm.ini, so opening it asks for the
        // currency.
        write(kUnknownCard, testkit::archiveLine(2002, 8, 15, K::Load, 4000, 4000, "7605010100000317"));
        // A directory with an archive's name appears in the list as the disabled row "nicht
        // lesbar".
        std::filesystem::create_directory(dir.file(kFolderCard + ".txt"));
        // "notizen.txt" is not of the account_bankcode form and never appears: the list has four
        // rows.
        write("notizen", "not an archive\r\n");
        // dm=0 starts the window with amounts in EUR. The Names section gives the kiosk terminal
        // the name that the CSV and the export carry.
        std::ofstream(dir.file("zvm.ini"), std::ios::binary)
            << "[FORM]\r\ndm=0\r\n[Names]\r\n2800000004711023001=Kiosk am Markt\r\n[Kartenwaehrung]\r\n"
            << kDmCard << "=DM\r\n"
            << kEurCard << "=EUR\r\n";
        // Directories are skipped. zvm.ini is recorded too, but expectArchivesUnchanged ignores
        // it, since currency answers are written there.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.is_regular_file())
                before[entry.path()] = readBytes(entry.path());

        settings = std::make_unique<SettingsFile>(dir.file("zvm.ini"));
        // Notices are collected instead of shown. Most tests expect none, and the unreadable cases
        // expect exactly one each.
        dialogs.onNotice = [this](const QString&, const QString& text, NoticeKind, QWidget*) { notices << text; };
        // Every currency question is recorded by account and answered with DM, so each test can
        // count how often it was asked.
        dialogs.onCardCurrency = [this](const QString& account) {
            asked << account;
            return std::optional<Currency>(Currency::DM);
        };
        // The dialog hooks are set before the windows are built, so even the first reading uses
        // them.
        windows = std::make_unique<ProgramWindows>(*settings, dir.path() + "/", "Zentavo V1.63", "V1.63", &dialogs);
        window().show();
    }

    void write(const std::string& baseName, const std::string& text)
    {
        std::ofstream(dir.file(baseName + ".txt"), std::ios::binary) << text;
    }

    MainWindow& window() { return windows->mainWindow(); }

    // "Archiv öffnen..." with the archive chosen: true once the pages show
    // it, false when it cannot be opened.
    bool showArchived(const std::string& baseName)
    {
        // The spy is attached before the call, so the signal is caught whether it comes during the
        // call or later.
        QSignalSpy shown(&window(), &MainWindow::archiveShown);
        if (!window().showArchivedCard(baseName))
            return false;
        // If the signal already came, there is no wait. Otherwise it waits up to 20 seconds and
        // counts a timeout as failure.
        if (shown.isEmpty() && !shown.wait(20000))
            return false;
        // The signal's first argument says whether the archive could be shown.
        return shown.takeFirst().at(0).toBool();
    }

    // Every file but zvm.ini byte for byte as it was.
    void expectArchivesUnchanged()
    {
        for (const auto& [path, bytes] : before) {
            if (path.filename() == "zvm.ini")
                continue;
            EXPECT_EQ(readBytes(path), bytes) << path;
        }
    }

    // "Archiv öffnen..." with act run on the list once it shows (the
    // archives are read aside first); returns once the list is closed.
    void openList(std::function<void(ArchiveListDialog&)> act)
    {
        bool acted = false;
        // The first function waits for a visible ArchiveListDialog as the active modal widget, and
        // the second runs act on it. acted is captured by reference, which is fine because
        // openList does not return before the wait below ends.
        modal::whenReady(
            [] {
                auto* dialog = qobject_cast<ArchiveListDialog*>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible();
            },
            [act, &acted] {
                act(*qobject_cast<ArchiveListDialog*>(QApplication::activeModalWidget()));
                acted = true;
            });
        testkit::partsOf(window()).openArchiveAction->trigger();
        // The window goes on while the archives are read: no list yet, the progress busy.
        EXPECT_FALSE(acted);
        EXPECT_TRUE(testkit::partsOf(window()).readProgress->isVisible());
        // The wait ends only once act has run and no modal widget remains, so act must close the
        // list by cancelling it or opening an archive.
        EXPECT_TRUE(QTest::qWaitFor([&] { return acted && !QApplication::activeModalWidget(); }, 20000));
    }

    testkit::TempDir dir;
    std::map<std::filesystem::path, std::string> before;
    std::unique_ptr<SettingsFile> settings;
    testkit::ScriptedDialogs dialogs;
    std::unique_ptr<ProgramWindows> windows;
    QStringList notices, asked;
};

QStringList rowTexts(const QTreeWidgetItem& item)
{
    QStringList texts;
    for (int column = 0; column < item.columnCount(); ++column)
        texts << item.text(column);
    return texts;
}

TEST_F(CardArchives, TheListShowsEveryArchiveTheNewestFirst)
{
    ASSERT_TRUE(testkit::partsOf(window()).openArchiveAction->isEnabled());
    std::vector<QStringList> rows;
    std::vector<bool> enabled;
    openList([&](ArchiveListDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>("archiveList");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            rows.push_back(rowTexts(*list->topLevelItem(i)));
            enabled.push_back(!list->topLevelItem(i)->isDisabled());
        }
        dialog.findChild<QPushButton*>("cancelButton")->click();
    });
    // Four rows: the three archives and the folder. The stray text file is not listed.
    ASSERT_EQ(rows.size(), 4u);
    // The columns are account, bank code, bookings, first and last date, last balance, and a note.
    // The readable rows run newest first, 2003, 2002, 2001, and the folder comes last. The balance
    // of the card with no recorded currency has no unit.
    EXPECT_EQ(rows[0], (QStringList{"1203458976", "76050101", "2", "02.05.2003", "07.06.2003", "20,50 EUR", ""}));
    EXPECT_EQ(rows[1],
              (QStringList{"0008765432", "37040044", "1", "15.08.2002", "15.08.2002", "40,00",
                           QString::fromUtf8("Währung nicht bekannt")}));
    EXPECT_EQ(rows[2],
              (QStringList{"0350146872", "50010517", "3", "10.01.2001", "01.03.2001", "50,00 DM",
                           QString::fromUtf8("1 Zeile unlesbar")}));
    EXPECT_EQ(rows[3].mid(0, 2), (QStringList{"0771234560", "20041133"}));
    EXPECT_EQ(rows[3].last(), "nicht lesbar");
    // Only the folder's row cannot be chosen.
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(window().snapshot(), nullptr) << "cancelled: nothing opened";
}

TEST_F(CardArchives, EnterInTheListOpensTheChosenCard)
{
    QSignalSpy shown(&window(), &MainWindow::archiveShown);
    openList([](ArchiveListDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>("archiveList");
        // Because the list is newest first, item 2 is the DM card, which the account check below
        // confirms.
        list->setCurrentItem(list->topLevelItem(2));
        QTest::keyClick(list, Qt::Key_Return);
    });
    // The signal may already have come during openList, so the wait only happens if it has not.
    ASSERT_TRUE(!shown.isEmpty() || shown.wait(20000));
    ASSERT_TRUE(window().showsArchive());
    EXPECT_EQ(window().snapshot()->purseAccount.accountNumber, "0350146872");
}

struct OpenCase {
    const std::string* baseName;
    bool asks;  // the currency was never recorded
    QString status;
    QStringList cardData;  // in EUR, as the buttons stand
    // rows counts every table row, gaps included. gaps counts the gap rows alone.
    size_t rows, gaps;
};

TEST_F(CardArchives, EachArchiveShowsLikeAReadCardAndStaysAsItWas)
{
    const OpenCase cases[] = {
        {&kDmCard,
         false,
         "Archiv von Karte 0350146872 (nicht eingesteckt)",
         {QString::fromUtf8("Börsenkartenkonto:0350146872"), QString::fromUtf8("Börsenkarten-BLZ:50010517"),
          "letztes Guthaben:25,56 EUR laut Archiv", QString::fromUtf8("Kartenwährung:DM"), "Buchungen:3",
          "erste Buchung:10.01.2001", "letzte Buchung:01.03.2001", "Archiv:1 Zeile kann nicht gelesen werden"},
         4,
         1},
        {&kEurCard,
         false,
         "Archiv von Karte 1203458976 (nicht eingesteckt)",
         {QString::fromUtf8("Börsenkartenkonto:1203458976"), QString::fromUtf8("Börsenkarten-BLZ:76050101"),
          "letztes Guthaben:20,50 EUR laut Archiv", QString::fromUtf8("Kartenwährung:EUR"), "Buchungen:2",
          "erste Buchung:02.05.2003", "letzte Buchung:07.06.2003"},
         2,
         0},
        {&kUnknownCard,
         true,
         "Archiv von Karte 0008765432 (nicht eingesteckt)",
         {QString::fromUtf8("Börsenkartenkonto:0008765432"), QString::fromUtf8("Börsenkarten-BLZ:37040044"),
          "letztes Guthaben:20,45 EUR laut Archiv", QString::fromUtf8("Kartenwährung:DM"), "Buchungen:1",
          "erste Buchung:15.08.2002", "letzte Buchung:15.08.2002"},
         1,
         0},
    };
    // The parts are taken once. They stay valid for every case, since the same window shows each
    // archive.
    const testkit::WindowParts parts = testkit::partsOf(window());
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(*c.baseName);
        // Cleared for each case, so the count below belongs to this opening alone.
        asked.clear();
        ASSERT_TRUE(showArchived(*c.baseName));
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
        EXPECT_EQ(parts.statusLine->fullText().trimmed(), c.status);
        EXPECT_EQ(window().shownLines(true, false).mid(1, int(c.cardData.size())), c.cardData);
        ASSERT_EQ(parts.systemList->count(), 1);
        // With an archive shown, the system list has a single entry, saying the card is in no
        // reader.
        EXPECT_EQ(parts.systemList->item(0)->text(), QString::fromUtf8("Karte: Die Karte steckt in keinem Lesegerät."));

        const auto& rows = parts.transactionsPage->model().rows();
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                [](const TableRow& r) { return r.record->kind == TransactionKind::Gap; }),
                  long(c.gaps));
        // The chart has one entry for each table row, gaps included.
        EXPECT_EQ(parts.balanceChartPage->entries().size(), c.rows);
        for (QAction* a : {parts.exportAction, parts.exportCsvAction, parts.printAction, parts.printPreviewAction,
                           parts.copyPageAction, parts.copyAllAction})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_TRUE(parts.currencyBar->isEnabled());

        // The archive option merges only a card in a reader: the archive stays.
        parts.useArchiveAction->trigger();
        parts.useArchiveAction->trigger();
        EXPECT_TRUE(window().showsArchive());
    }
    // Asked once, remembered in zvm.ini: the next opening does not ask.
    EXPECT_EQ(rememberedCardCurrency(SettingsFile(dir.file("zvm.ini")), kUnknownCard), Currency::DM);
    asked.clear();
    ASSERT_TRUE(showArchived(kUnknownCard));
    EXPECT_TRUE(asked.isEmpty());
    expectArchivesUnchanged();
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
}

TEST_F(CardArchives, TheCsvOfAnArchiveIsWhatTheArchiveHolds)
{
    ASSERT_TRUE(showArchived(kDmCard));
    // The buttons stand on EUR, so amounts are converted: 100,00 DM gives 51,13, 20,00 gives 10,23
    // and 80,00 gives 40,90.
    const QStringList lines =
        QString::fromUtf8(transactionsCsvBytes(window().snapshot().get(), window().displayDM(),
                                               [this](const QString& nr) { return window().terminalName(nr); }))
            .split("\r\n");
    // Splitting on "\r\n" after the final line end leaves an empty last piece, so four rows of
    // data give six pieces.
    ASSERT_EQ(lines.size(), 6);  // head, 3 transactions, the gap, the empty rest after the last line end
    // The terminal number is written as a quoted formula string, with the inner quotes doubled by
    // CSV quoting.
    EXPECT_EQ(lines[1], "Laden;10.01.2001;10:00:00;51,13;51,13;EUR;\"=\"\"7605010100000317\"\"\";;Archiv");
    EXPECT_EQ(lines[2],
              "Abbuchen;01.02.2001;10:00:00;-10,23;40,90;EUR;\"=\"\"2800000004711023001\"\"\";Kiosk am Markt;Archiv");
    // The gap stands third, before the last debit, so it sits between two archive rows.
    EXPECT_TRUE(lines[3].endsWith(QString::fromUtf8("Lücke"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].endsWith(";Archiv")) << lines[4].toStdString();
}

// "Für Finanzprogramm exportieren..." for a card shown from its archive, in
// the format the save dialog's filter chose, read back by libofx and
// Finance::QIF; the name proposed has no extension, which the filter gives.
TEST_F(CardArchives, AnArchivedCardGoesToAFinanceProgramInTheFormatChosen)
{
    using testfinance::Booking;
    ASSERT_TRUE(showArchived(kEurCard));
    QStringList names, filters;
    // Each save records the proposed name and filter and returns a path without an extension. The
    // files read back as auszug1.ofx and auszug2.qif, so the extension comes from the chosen
    // filter.
    dialogs.onSaveFileName = [&](QWidget*, const QString&, const QString&, const QString& name, const QString& f) {
        names << name;
        filters << f;
        return QString::fromStdString(dir.file("auszug" + std::to_string(names.size())));
    };
    QAction* entry = testkit::partsOf(window()).exportFinanceAction;
    ASSERT_TRUE(entry->isEnabled());
    testkit::choose(entry);  // the filter offered first: OFX
    // The second export chooses QIF. The first took the filter offered first.
    dialogs.filterChosen = QStringLiteral("QIF-Datei (*.qif)");
    testkit::choose(entry);
    ASSERT_EQ(names.size(), 2);
    // The proposed name is "buchungen-", the account and today's date in ISO form.
    EXPECT_EQ(names[0], "buchungen-1203458976-" + QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(filters[0], QStringLiteral("OFX-Kontoauszug (*.ofx);;QIF-Datei (*.qif)"));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(" / ").toStdString();

    const Booking load{"02.05.2003", "10:00:00", "25.00", "7605010100000317", "Laden", ""};
    const Booking debit{"07.06.2003", "10:00:00", "-4.50", "Kiosk am Markt", "Abbuchen", ""};
    testfinance::Statement ofx = testfinance::readWithOfxdump(dir.file("auszug1.ofx"));
    EXPECT_EQ(ofx.problems, "");
    EXPECT_EQ(ofx.bankCode + " " + ofx.accountNumber, "76050101 1203458976");
    EXPECT_EQ(ofx.balance + " " + ofx.balanceDate, "20.50 07.06.2003") << "after the newest transaction";
    ASSERT_EQ(ofx.bookings.size(), 2u);
    // Booking ids are left out of the comparison.
    for (Booking& b : ofx.bookings)
        b.id.clear();
    EXPECT_EQ(ofx.bookings, (std::vector<Booking>{load, debit}));

    const testfinance::Statement qif = testfinance::readWithFinanceQif(dir.file("auszug2.qif"));
    EXPECT_EQ(qif.problems, "");
    // The QIF starts from 0,00 and ends at the card's 20,50.
    EXPECT_EQ(qif.balance + " " + qif.openingBalance, "20.50 0.00");
    ASSERT_EQ(qif.bookings.size(), 2u);
    EXPECT_EQ(qif.bookings[1].payee, "Kiosk am Markt");
    expectArchivesUnchanged();
}

TEST_F(CardArchives, TheCurrencyQuestionTakesTheAnswerOnce)
{
    // The real question box is used here instead of the scripted answer. The handler below clicks
    // its EUR button.
    dialogs.onCardCurrency = [this](const QString& account) { return askCardCurrency(account, &window()); };
    modal::whenReady(
        [] {
            auto* box = QApplication::activeModalWidget();
            return box && box->objectName() == "cardCurrencyQuestion" && box->isVisible();
        },
        [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(), QString::fromUtf8("In welcher Währung führt diese Karte ihr Guthaben?"));
            box->findChild<QPushButton*>("eurButton")->click();
        });
    ASSERT_TRUE(showArchived(kUnknownCard));
    EXPECT_EQ(window().snapshot()->currency, Currency::EUR);
    // The answer is stored with spaces around "=", as SettingsFile writes it, unlike the lines
    // SetUp wrote by hand.
    EXPECT_NE(readBytes(dir.file("zvm.ini")).find(kUnknownCard + " = EUR"), std::string::npos);
}

TEST(CardArchivesMenu, OpenArchiveWaitsForAnArchiveInTheFolder)
{
    testkit::TempDir dir;
    SettingsFile settings(dir.file("zvm.ini"));
    // This window has no archive in its folder and no scripted dialogs.
    ProgramWindows windows(settings, dir.path() + "/", "Zentavo V1.63", "V1.63");
    QAction* open = testkit::partsOf(windows.mainWindow()).openArchiveAction;
    EXPECT_FALSE(open->isEnabled());
    std::ofstream(dir.file("0012345678_76050101.txt"), std::ios::binary) << testkit::archivedLoad();
    // Opening the Datei menu looks again.
    for (QMenu* menu : windows.mainWindow().findChildren<QMenu*>()) {
        // Only the menu that holds the action gets aboutToShow, as when the user opens the Datei
        // menu.
        if (menu->actions().contains(open))
            emit menu->aboutToShow();
    }
    EXPECT_TRUE(open->isEnabled());
}

TEST_F(CardArchives, WhatCannotBeReadCannotBeOpenedAndIsNeverWritten)
{
    // Larger than any archive: a sparse file, nothing of it is read.
    const std::string tooLarge = "0000000005_10000005";
    write(tooLarge, "");
    // resize_file pads the file with zeros to one byte over kMaxArchiveBytes.
    std::filesystem::resize_file(dir.file(tooLarge + ".txt"), kMaxArchiveBytes + 1);
    // The cases are a folder, a file that is too large, and a base name with no file at all. Each
    // must be refused with exactly one notice naming it.
    for (const std::string& baseName : {kFolderCard, tooLarge, std::string("0000000009_10000009")}) {
        SCOPED_TRACE(baseName);
        notices.clear();
        EXPECT_FALSE(showArchived(baseName));
        EXPECT_FALSE(window().showsArchive());
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains(QString::fromStdString(baseName))) << notices[0].toStdString();
    }
    // The size is unchanged, so the refused file was neither truncated nor written.
    EXPECT_EQ(std::filesystem::file_size(dir.file(tooLarge + ".txt")), kMaxArchiveBytes + 1);
    expectArchivesUnchanged();
}

TEST_F(CardArchives, ACardPutInTakesOverAndItsCurrencyIsRemembered)
{
    test::ScriptedReaders& readers = testkit::startOnScriptedReaders(window());
    ASSERT_TRUE(showArchived(kEurCard));
    // Putting in the demo card replaces the shown archive. Its currency, EUR, is then stored under
    // the demo card's base name.
    readers.putIn(0, "geldkarte-eur.card");
    testkit::lookAtReaders(window());
    ASSERT_TRUE(window().snapshot());
    EXPECT_FALSE(window().showsArchive());
    EXPECT_EQ(testkit::partsOf(window()).statusLine->fullText().trimmed(), "Guthaben: 135,45 EUR");
    EXPECT_EQ(rememberedCardCurrency(SettingsFile(dir.file("zvm.ini")), kDemoCard), Currency::EUR);

    // An archive opened while that card is in: taking the card out
    // leaves the archive shown, it is not that card.
    ASSERT_TRUE(showArchived(kDmCard));
    // The card taken out is not the one whose archive is shown, so the archive stays.
    readers.takeOut(0);
    testkit::lookAtReaders(window());
    EXPECT_TRUE(window().showsArchive());
    EXPECT_EQ(testkit::partsOf(window()).statusLine->fullText().trimmed(),
              "Archiv von Karte 0350146872 (nicht eingesteckt)");
    expectArchivesUnchanged();
}

}  // namespace
