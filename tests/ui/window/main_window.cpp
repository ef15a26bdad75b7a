// The main window reading real cards: pcscd, the virtual reader and the card
// simulator, real widgets on the offscreen platform, real settings files.

#include "tests/ui/window_parts.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/ui/by_hand.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/qt_print.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ProgramWindows.h"
#include "ui/pages/TransactionsPage.h"

#include <QApplication>
#include <QTimer>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zentavo;
using namespace zentavo::ui;
using testkit::SimCard;

namespace {

// Stands in for the message window: the reading cycle closes it by its slot.
QStringList lines(const QListWidget* box)
{
    // Copies each row's text in row order. An empty box gives an empty list, so a test can compare
    // a cleared page with an empty QStringList.
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->item(i)->text();
    return out;
}

// Each test may write its settings text before calling open(). The window, its settings and the
// collected statuses, notices and errors stay for the whole test and are destroyed with the
// fixture.
class TheMainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // A zero port means the shared test pcscd did not start; the test stops here instead of
        // waiting on readers that never answer.
        ASSERT_NE(testkit::Harness::get().port, 0);
        // Every test starts from an empty settings file unless it writes its own before open().
        writeSettings("");
    }

    // Binary mode writes the "\r\n" line ends exactly as given in the text.
    void writeSettings(const std::string& text) { std::ofstream(dir.file("zvm.ini"), std::ios::binary) << text; }

    // The window as the program builds it, with the reader manager created.
    void open()
    {
        // Built at each open(), after any writeSettings of the test, so the window starts from the
        // text just written.
        settings = std::make_unique<SettingsFile>(dir.file("zvm.ini"));
        // Each notice becomes one string, caption|text|kind number, so a test compares notices as
        // plain text.
        dialogs.onNotice = [this](const QString& caption, const QString& text, NoticeKind kind, QWidget*) {
            notices << caption + "|" + text + "|" + QString::number(int(kind));
        };
        // Error boxes are collected instead of shown, so tests check how many came and what they
        // said.
        dialogs.onErrorBox = [this](const QString& text) { errors << text; };
        // The directory is passed with a trailing slash; the card's archive, e.g.
        // 0012345678_76050101.txt, appears in it, where the tests look for it.
        window = std::make_unique<MainWindow>(*settings, dir.path() + "/", "Zentavo V1.63", dialogs);
        // Connected before the session starts, so the statuses are kept in order from the very
        // first one.
        QObject::connect(window.get(), &MainWindow::statusShown, [this](const QString& s) { statuses << s; });
        testkit::startByHand(*window);  // looked at by hand
    }

    // One look at the readers; the tests drive the read cycle by hand, one tick per call.
    void tick() { testkit::lookAtReaders(*window); }

    // Declared first, so it is destroyed last, after the settings and the window that use its
    // files.
    testkit::TempDir dir;
    std::unique_ptr<SettingsFile> settings;
    // Declared before window, so it is destroyed after the window it was handed to.
    testkit::ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    QStringList statuses, notices, errors;
};

TEST_F(TheMainWindow, ReadsACardPresentAtStartOnTheFirstTick)
{
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    // Written after the card is present but before open(), so the window sees it from the start.
    writeSettings("[FORM]\r\ndm = 0\r\n");  // amounts in EUR
    open();
    tick();
    // The balance is said twice: once when the purse data is read, and again when both logs have
    // been read.
    EXPECT_EQ(statuses,
              (QStringList{"Bitte Karte einlegen...", "Lese Systemdaten ...", "Lese Kartendaten ...",
                           QString::fromUtf8("Lese Börsendaten ..."), "Guthaben: 135,45 EUR",
                           QString::fromUtf8("Lese Ladevorgänge ..."), QString::fromUtf8("Lese Abbuchungsvorgänge ..."),
                           "Guthaben: 135,45 EUR"}));
    // fullText begins with a space, as every text the status line shows does.
    EXPECT_EQ(testkit::partsOf(*window).statusLine->fullText(), " Guthaben: 135,45 EUR");
    EXPECT_EQ(
        lines(testkit::partsOf(*window).cardDataList),
        (QStringList{QString::fromUtf8("Kartentyp:Börsenkarte"), "Kartennummer:4711081522",
                     "Pineingaben:es verbleiben 3 von 3 Versuchen", "aktuelles Guthaben:135,45 EUR",
                     "maximales Guthaben:200,00 EUR", "Transaktionsbetrag:200,00 EUR",
                     QString::fromUtf8("Börsenkartenkonto:0012345678"), QString::fromUtf8("Börsenkarten-BLZ:76050101"),
                     "Kurz BLZ:760501", QString::fromUtf8("Karte gültig bis:12.04"), "Karte aktiviert am:21.01.02",
                     QString::fromUtf8("Länderkennung:0280"), QString::fromUtf8("Währung:EUR / 01")}));
    // The card version comes first, then one line for each error log entry in the card's order.
    EXPECT_EQ(
        lines(testkit::partsOf(*window).systemList),
        (QStringList{"Kartenversion:0212000500314417", "letzte Kartenfehler:CLA/INS:00B2 SW:6A83 Pfad:3F00D2760000",
                     "letzte Kartenfehler:CLA/INS:0020 SW:63C2 Pfad:3F0000160000",
                     // a record of zeros is still a record the card returned
                     "letzte Kartenfehler:CLA/INS:0000 SW:0000 Pfad:000000000000"}));
    // More than 18 means at least 19 rows: the 18 transactions plus the gap row named in the
    // message.
    EXPECT_GT(testkit::partsOf(*window).transactionsPage->model().rowCount(), 18) << "3 loads, 15 debits and the gap";
    EXPECT_TRUE(testkit::partsOf(*window).currencyBar->isEnabled());
    EXPECT_TRUE(testkit::partsOf(*window).exportAction->isEnabled());
    EXPECT_TRUE(testkit::partsOf(*window).useArchiveAction->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(dir.file("0012345678_76050101.txt"))) << "the card's archive";

    // The log only grows, so an unchanged size after the second tick shows that no command was
    // sent.
    const size_t commands = card.log().size();
    tick();
    EXPECT_EQ(card.log().size(), commands) << "a card is read once per insertion";
}

TEST_F(TheMainWindow, CardWithoutPinCounterFileShowsTwelveLines)
{
    SimCard card("geldkarte-no-pin.card");
    ASSERT_TRUE(card.waitPresent());
    open();
    tick();
    const QStringList shown = lines(testkit::partsOf(*window).cardDataList);
    // Without the PIN line the card number stays at index 1 and the balance moves up from index 3
    // to index 2.
    ASSERT_EQ(shown.size(), 12);
    EXPECT_TRUE(shown[1].startsWith("Kartennummer:"));
    EXPECT_TRUE(shown[2].startsWith("aktuelles Guthaben:"));
}

TEST_F(TheMainWindow, CurrencyButtonsConvertWithoutTouchingTheCard)
{
    SimCard card("geldkarte-dm.card");
    ASSERT_TRUE(card.waitPresent());
    open();
    tick();
    const QStringList dm = lines(testkit::partsOf(*window).cardDataList);
    // With empty settings this card is shown in DM.
    ASSERT_EQ(dm[3], "aktuelles Guthaben:126,00 DM");
    const size_t commands = card.log().size();

    testkit::partsOf(*window).eurButton->click();
    const QStringList eur = lines(testkit::partsOf(*window).cardDataList);
    // Converted from the amounts already read: 126,00 DM / 1,95583 = 64,4228, which rounds to
    // 64,42 EUR; 400,00 DM gives 204,52 EUR.
    EXPECT_EQ(eur[3], "aktuelles Guthaben:64,42 EUR");
    EXPECT_EQ(eur[4], "maximales Guthaben:204,52 EUR");
    EXPECT_EQ(eur[5], "Transaktionsbetrag:204,52 EUR");
    // Indexes 3, 4 and 5 are the amount lines checked above; every other line must be unchanged.
    for (int i : {0, 1, 2, 6, 7, 8, 9, 10, 11, 12})
        EXPECT_EQ(eur[i], dm[i]) << "only the amounts change, line " << i;
    EXPECT_EQ(testkit::partsOf(*window).statusLine->fullText(), " Guthaben: 64,42 EUR");
    // The conversion works only on data already read, so the card's log does not grow.
    EXPECT_EQ(card.log().size(), commands) << "no command after the read";
}

TEST_F(TheMainWindow, ACardThatIsNoGeldKarteIsNamedSo)
{
    SimCard card("not-geldkarte.card");
    ASSERT_TRUE(card.waitPresent());
    open();
    tick();
    EXPECT_EQ(statuses.last(), "Keine Geldkarte!");
    EXPECT_EQ(testkit::partsOf(*window).cardDataList->count(), 0);
    // Nothing was read, so there is nothing to convert or export.
    EXPECT_FALSE(testkit::partsOf(*window).currencyBar->isEnabled());
    EXPECT_FALSE(testkit::partsOf(*window).exportAction->isEnabled());
}

// The program's own dialogs: a message window still open about the card
// goes with the card, as if confirmed.
TEST_F(TheMainWindow, RemovingTheCardEmptiesThePagesAndClosesTheMessageWindow)
{
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    // Built here rather than by open(): ProgramWindows creates the main window itself, so no
    // scripted dialogs are used and the status connection is made by hand.
    settings = std::make_unique<SettingsFile>(dir.file("zvm.ini"));
    ProgramWindows windows(*settings, dir.path() + "/", "Zentavo V1.63", "V1.63");
    MainWindow& shown = windows.mainWindow();
    QObject::connect(&shown, &MainWindow::statusShown, [this](const QString& s) { statuses << s; });
    testkit::startByHand(shown);
    testkit::lookAtReaders(shown);
    ASSERT_GT(testkit::partsOf(shown).cardDataList->count(), 0);
    // Shown before the pull, so the check below shows that the removal closed it.
    windows.messageWindow().show();
    card.pull();
    ASSERT_TRUE(card.waitAbsent());
    testkit::lookAtReaders(shown);
    EXPECT_EQ(statuses.last(), "Bitte Karte einlegen...");
    EXPECT_EQ(testkit::partsOf(shown).cardDataList->count(), 0);
    EXPECT_EQ(testkit::partsOf(shown).systemList->count(), 0);
    EXPECT_EQ(testkit::partsOf(shown).transactionsPage->model().rowCount(), 0);
    EXPECT_FALSE(testkit::partsOf(shown).exportAction->isEnabled());
    EXPECT_FALSE(windows.messageWindow().isVisible());

    card.insert();  // the next insertion reads again
    ASSERT_TRUE(card.waitPresent());
    testkit::lookAtReaders(shown);
    EXPECT_EQ(testkit::partsOf(shown).cardDataList->count(), 13);
}

TEST_F(TheMainWindow, TheCardIsFreeForOtherProgramsAfterTheRead)
{
    // Both profiles, a complete read and a card that is no GeldKarte, must leave the card free.
    for (const char* profile : {"geldkarte-eur.card", "not-geldkarte.card"}) {
        SimCard card(profile);
        ASSERT_TRUE(card.waitPresent());
        open();
        tick();
        // An exclusive connection succeeds only if no one else still holds the card after the
        // read.
        testkit::OtherProgram other(card.readerName(), SCARD_SHARE_EXCLUSIVE);
        EXPECT_EQ(other.result(), SCARD_S_SUCCESS) << profile;
        other.letGo();
        // Reset while the card still exists, so the next round opens a fresh window on a fresh
        // card.
        window.reset();
    }
}

TEST_F(TheMainWindow, ACardHeldByAnotherProgramIsNamedSoAndReadWhenItIsLetGo)
{
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    // Held exclusively before the window opens, so the window's first look finds the card taken.
    testkit::OtherProgram other(card.readerName(), SCARD_SHARE_EXCLUSIVE);
    ASSERT_EQ(other.result(), SCARD_S_SUCCESS);
    open();
    tick();
    // Two ticks while the card is held: the status must still be said only once.
    tick();
    EXPECT_EQ(testkit::partsOf(*window).statusLine->fullText(), " Karte wird von einem anderen Programm verwendet ...");
    EXPECT_EQ(statuses.count("Karte wird von einem anderen Programm verwendet ..."), 1) << "said once";
    EXPECT_TRUE(card.log().empty()) << "nothing sent to a card another program holds";
    other.letGo();
    tick();
    EXPECT_EQ(testkit::partsOf(*window).cardDataList->count(), 13) << "read as soon as it is free";
}

TEST_F(TheMainWindow, AHeldCardTakenOutAsksForACardAgain)
{
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    // A shared hold also makes the window report the card as used by another program.
    testkit::OtherProgram other(card.readerName(), SCARD_SHARE_SHARED);
    ASSERT_EQ(other.result(), SCARD_S_SUCCESS);
    open();
    tick();
    EXPECT_EQ(statuses.last(), "Karte wird von einem anderen Programm verwendet ...");
    card.pull();
    ASSERT_TRUE(card.waitAbsent());
    tick();
    EXPECT_EQ(statuses.last(), "Bitte Karte einlegen...");
    // Let go only after the pull, so the window saw the card as held until it went.
    other.letGo();
}

TEST_F(TheMainWindow, ACardPulledDuringTheReadKeepsWhatWasRead)
{
    // 14 commands: up to the amounts; the logs are not read any more.
    SimCard card("geldkarte-eur.card", 0, {"--drop-after", "14"});
    ASSERT_TRUE(card.waitPresent());
    open();
    tick();
    EXPECT_EQ(testkit::partsOf(*window).cardDataList->count(), 13) << "the card data page was filled before the break";
    EXPECT_EQ(testkit::partsOf(*window).transactionsPage->model().rowCount(), 0);
    // The card data page was filled before the break, so it can still be exported.
    EXPECT_TRUE(testkit::partsOf(*window).exportAction->isEnabled()) << "what was read can still be exported";
    EXPECT_FALSE(testkit::partsOf(*window).useArchiveAction->isEnabled());
    // Without the logs nothing is merged, so no archive file is written.
    EXPECT_FALSE(std::filesystem::exists(dir.file("0012345678_76050101.txt"))) << "no merge without the logs";

    // The card holds transactions, they were only not read: a currency
    // switch does not say there are none.
    testkit::partsOf(*window).dmButton->click();
    // No hint that the card has no transactions, since they were only not read.
    EXPECT_TRUE(testkit::partsOf(*window).statusHint->text().isEmpty());
    // 135,45 EUR × 1,95583 = 264,917, which rounds to 264,92 DM.
    EXPECT_EQ(testkit::partsOf(*window).cardDataList->item(3)->text(), "aktuelles Guthaben:264,92 DM");
}

TEST_F(TheMainWindow, TwoReadersAreBothReadInOneTickReaderZeroFirst)
{
    SimCard first("geldkarte-dm.card", 0);
    SimCard second("geldkarte-eur.card", 1);
    ASSERT_TRUE(first.waitPresent());
    ASSERT_TRUE(second.waitPresent());
    open();
    tick();
    EXPECT_FALSE(first.log().empty());
    EXPECT_FALSE(second.log().empty());
    // One "Lese Systemdaten" for each reader shows that both cards were read in this tick.
    EXPECT_EQ(statuses.count("Lese Systemdaten ..."), 2);
    // 4711081522 is the EUR card's number; reader 1 is read last, so its card stays on the pages.
    EXPECT_EQ(lines(testkit::partsOf(*window).cardDataList)[1], "Kartennummer:4711081522")
        << "the pages show the second card";
}

TEST_F(TheMainWindow, ConversionErrorEndsTheReadAndIsShown)
{
    // A debit whose amount holds a nibble above 9.
    testkit::TempDir cards;
    std::string profile = testkit::readFile(testkit::dataPath("cards/geldkarte-eur.card"));
    std::ofstream(cards.file("bad.card"))
        << profile
        << "\nanswer 00 B2 01 EC 25 = 51 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0A 00 00 00 00 00 00 00 00 "
           "00 00 00 00 00 00 00 00 00 00 90 00\n";
    SimCard card(cards.file("bad.card"));
    ASSERT_TRUE(card.waitPresent());
    open();
    tick();
    // The conversion error is shown once, as an error box.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_EQ(testkit::partsOf(*window).cardDataList->count(), 13) << "what was read stays";
    // The pages stay usable after the error, with what was read before it.
    EXPECT_TRUE(testkit::partsOf(*window).pages->isEnabled());
    EXPECT_TRUE(testkit::partsOf(*window).useArchiveAction->isEnabled()) << "at the end of the read, as always";
}

// After any read that did not end complete, the archive option changes only
// itself: merging half a log would show invented gaps and write an archive.
TEST_F(TheMainWindow, TheArchiveOptionMergesNothingAfterABrokenRead)
{
    testkit::TempDir cards;
    const std::string profile = testkit::readFile(testkit::dataPath("cards/geldkarte-eur.card"));
    const struct {
        const char* name;
        std::string answer;
    } cases[] = {
        {"unreadable digits in the third debit",
         "00 B2 03 EC 25 = 51 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0A 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 90 00"},
        {"a technical error for the third debit", "00 B2 03 EC 25 = 6F 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so the check at the end sees only what this case wrote.
        std::filesystem::remove(dir.file("0012345678_76050101.txt"));
        std::ofstream(cards.file("broken.card")) << profile << "\nanswer " << c.answer << "\n";
        SimCard card(cards.file("broken.card"));
        ASSERT_TRUE(card.waitPresent());
        open();
        tick();
        // Both answers break the read before it ends, which the archive check relies on.
        ASSERT_NE(window->lastReadEnd(), ReadEnd::Complete);
        const int rows = testkit::partsOf(*window).transactionsPage->model().rowCount();

        // Toggled off and back on: turning it on again is what would merge the archive.
        testkit::partsOf(*window).useArchiveAction->trigger();  // off
        testkit::partsOf(*window).useArchiveAction->trigger();  // on
        EXPECT_EQ(testkit::partsOf(*window).transactionsPage->model().rowCount(), rows) << "no rows of half a log";
        EXPECT_TRUE(testkit::partsOf(*window).useArchiveAction->isChecked());
        EXPECT_FALSE(std::filesystem::exists(dir.file("0012345678_76050101.txt"))) << "no archive of half a log";
        // A fresh window for each case, so no state of a broken read carries over.
        window.reset();
    }
}

// The keys a Linux user expects beside the program's own.
TEST_F(TheMainWindow, CtrlQQuitsAndF5ReadsTheCardAgain)
{
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    open();
    EXPECT_EQ(testkit::partsOf(*window).quitAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(testkit::partsOf(*window).copyPageAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")))
        << "the program's own stay";
    EXPECT_EQ(testkit::partsOf(*window).readAgainAction->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(testkit::partsOf(*window).readAgainAction->text(), QStringLiteral("Karte &neu lesen"));
    tick();
    ASSERT_EQ(window->lastReadEnd(), ReadEnd::Complete);
    const size_t firstRead = card.log().size();
    tick();
    ASSERT_EQ(card.log().size(), firstRead) << "without F5 a card is read once";

    statuses.clear();
    testkit::readAgain(*window);
    const std::vector<std::string> log = card.log();
    std::vector<std::string> expected(log.begin(), log.begin() + long(firstRead));
    expected.insert(expected.begin(), "00A4000C");  // the last read left the purse selected
    EXPECT_EQ(std::vector<std::string>(log.begin() + long(firstRead), log.end()), expected)
        << "the same read once more";
    EXPECT_TRUE(statuses.last().startsWith("Guthaben: "));
    EXPECT_EQ(window->lastReadEnd(), ReadEnd::Complete);
}

// The hint of a card without transactions stays while the pointer passes
// over the menus, whose tips would clear a passing message.
TEST_F(TheMainWindow, TheHintOfACardWithoutTransactionsStaysUnderTheMenus)
{
    testkit::TempDir cards;
    std::string profile = testkit::readFile(testkit::dataPath("cards/geldkarte-eur.card"));
    for (const char* log : {"E4", "EC"})  // every load and debit record answered "not found"
        for (int record = 1; record <= 15; ++record)
            profile += "\nanswer 00 B2 " + QString("%1").arg(record, 2, 16, QChar('0')).toUpper().toStdString() + " " +
                log + (std::string(log) == "E4" ? " 21" : " 25") + " = 6A 83";
    std::ofstream(cards.file("empty.card")) << profile << "\n";
    writeSettings("[FORM]\r\narchiv = 0\r\n");
    SimCard card(cards.file("empty.card"));
    ASSERT_TRUE(card.waitPresent());
    open();
    // Shown, so the hint's isVisible check below can be true.
    window->show();
    tick();
    ASSERT_EQ(testkit::partsOf(*window).transactionsPage->model().rowCount(), 0);
    const QString hint = QStringLiteral("Auf dieser Karte sind keine Buchungen vorhanden.");
    EXPECT_EQ(testkit::partsOf(*window).statusHint->text(), hint);
    for (QAction* entry : {testkit::partsOf(*window).exportAction, testkit::partsOf(*window).quitAction,
                           testkit::partsOf(*window).aboutAction})
        entry->showStatusText(window.get());  // what the pointer on the entry does
    EXPECT_EQ(testkit::partsOf(*window).statusHint->text(), hint);
    EXPECT_TRUE(testkit::partsOf(*window).statusHint->isVisible());
}

// Every text the status line can show fits the window at its first size: in
// smaller type where it must, never below the window's own type size, and
// otherwise shortened with "…" and its full text as tooltip.
TEST_F(TheMainWindow, EveryStatusTextFitsTheWindowAtItsFirstSize)
{
    open();
    window->show();
    // Lets the first layout settle before the frame width is measured.
    QApplication::processEvents();
    ASSERT_EQ(window->frameGeometry().width(), 620);
    const QString texts[] = {
        "Programm wird gestartet ...",
        "Bitte Karte einlegen...",
        "Chipkartenfehler.",
        "Keine Geldkarte!",
        "Lese Systemdaten ...",
        "Lese Kartendaten ...",
        QString::fromUtf8("Lese Börsendaten ..."),
        QString::fromUtf8("Lese Ladevorgänge ..."),
        QString::fromUtf8("Lese Abbuchungsvorgänge ..."),
        "Guthaben: 9999,99 EUR",
        "Guthaben: 19558,10 DM",
        "Der PC/SC-Dienst ist nicht erreichbar ...",
        "Karte wird von einem anderen Programm verwendet ...",
    };
    StatusLine* line = testkit::partsOf(*window).statusLine;
    // The room is the line's contents width; each text must fit inside it at the font chosen for
    // it.
    const int room = line->contentsRect().width();
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        window->showStatus(text);
        // Shown whole, with the same leading space as every status.
        EXPECT_EQ(line->text(), " " + text) << "shown whole";
        EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), room);
        // The type size chosen for each text stays between 13 and 31 pixels.
        EXPECT_GE(line->font().pixelSize(), 13);
        EXPECT_LE(line->font().pixelSize(), 31);
    }
    window->showStatus("Bitte Karte einlegen...");
    EXPECT_EQ(line->font().pixelSize(), 31) << "a short text in the large type";

    // Far too long even in the window's type: shortened, and said in full elsewhere.
    const QString tooLong = QString("Eine Meldung, die viel zu lang ist ").repeated(4);
    window->showStatus(tooLong);
    // Even at the smallest size, 13, this text does not fit, so it is shortened.
    EXPECT_EQ(line->font().pixelSize(), 13);
    EXPECT_TRUE(line->text().endsWith(QString::fromUtf8("…")));
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), room);
    EXPECT_EQ(line->toolTip(), " " + tooLong);
    // The trailing space of the text and the leading space of the line are both dropped from the
    // accessible name.
    EXPECT_EQ(line->accessibleName(), tooLong.trimmed()) << "a screen reader gets it whole";
    EXPECT_EQ(line->fullText(), " " + tooLong);
}

// Without pcscd the program cannot work: it says so and ends.
int startWithoutPcscd()
{
    // Set before the window is built and with overwrite on, so pcsc-lite looks for a socket that
    // does not exist.
    setenv("PCSCLITE_CSOCK_NAME", "/nonexistent/pcscd.comm", 1);
    testkit::TempDir dir;
    SettingsFile settings(dir.file("zvm.ini"));
    QString notice, status;
    testkit::ScriptedDialogs dialogs;
    dialogs.onNotice = [&](const QString&, const QString& text, NoticeKind kind, QWidget* centreOn) {
        notice = text + "|" + QString::number(int(kind)) + (centreOn ? "|centred" : "");
    };
    MainWindow window(settings, dir.path() + "/", "Zentavo V1.63", dialogs);
    QObject::connect(&window, &MainWindow::statusShown, [&](const QString& s) { status = s; });
    window.startSession();
    // Exit code 2 if the window never ends the loop itself, so the test fails instead of hanging.
    QTimer::singleShot(20000, [] { QApplication::exit(2); });  // no answer at all
    const int ended = QApplication::exec();                    // the start-up error asks the program to end
    // The final "|1" is the notice kind; no "|centred" means the notice had no widget to centre
    // on.
    const bool ok = ended == 0 && status == "Chipkartenfehler." &&
        notice ==
            "Der PC/SC-Chipkartenleser konnte nicht initialisiert werden.|"
            "Bitte stellen Sie sicher, dass der richtige Treiber und der|"
            "PC/SC-Dienst (pcscd) installiert sind und laufen!|Zentavo wird beendet.|1";
    return ok ? 0 : 1;
}

// The socket is looked up once per process, so this runs in a child of its own.
TEST(MainWindowWithoutPcscd, ShowsTheStartUpErrorAndEnds)
{
    // Runs in a child process, so the changed socket variable never reaches the other tests; exit
    // 0 only when every check in it held.
    EXPECT_EXIT(std::exit(startWithoutPcscd()), testing::ExitedWithCode(0), "");
}

}  // namespace
