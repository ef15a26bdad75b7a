// A card pulled out of the reader at every point of its read: the main window
// on the real pcscd, the virtual reader and the card simulator, which drops the
// card after answering a given number of commands.

#include "tests/ui/window_parts.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/ui/by_hand.h"
#include "system/SettingsFile.h"
#include "geldkarte/Timestamp.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/archived_load.h"
#include "tests/ui/qt_print.h"
#include "transactions/TransactionList.h"
#include "ui/window/MainWindow.h"
#include "ui/pages/TransactionsPage.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zentavo;
using namespace zentavo::ui;
using testkit::archivedLoad;
using testkit::SimCard;

namespace {

const char* kProfile = "geldkarte-eur.card";
const char* kArchive = "0012345678_76050101.txt";

// What the window shows at the end of a read, and what the card's archive holds.
struct Shown {
    QStringList system;
    QStringList cardData;
    int rows = 0;
    std::string archive;
    bool archiveOptionEnabled = false;
    int rowsAfterCurrencySwitch = -1;  // -1: the currency buttons were disabled
};

// The card file each command reads a record of: "EF 0017" for a file selected
// by its identifier, "SFI 1D" for one read by short identifier; empty for the
// selections. Commands are the simulator's hex, e.g. 00B201EC25.
std::vector<std::string> filesRead(const std::vector<std::string>& commands)
{
    std::vector<std::string> files;
    std::string selected;
    for (const std::string& c : commands) {
        if (c.starts_with("00A4020C02"))  // SELECT of an elementary file by identifier
            selected = "EF " + c.substr(10, 4);
        else if (c.starts_with("00A4"))  // master file or application: no file current
            selected.clear();
        if (!c.starts_with("00B2")) {  // READ RECORD
            files.emplace_back();
            continue;
        }
        const int p2 = std::stoi(c.substr(6, 2), nullptr, 16);
        if (p2 >> 3 == 0) {
            files.push_back(selected);
            continue;
        }
        char sfi[8];
        std::snprintf(sfi, sizeof sfi, "SFI %02X", p2 >> 3);
        files.emplace_back(sfi);
    }
    return files;
}

// A broken read may leave the window believing the card at the master file,
// and then the next read does not select it first.
std::vector<std::string> withoutLeadingMasterFile(std::vector<std::string> commands)
{
    if (!commands.empty() && commands.front() == "00A4000C")  // SELECT master file
        commands.erase(commands.begin());
    return commands;
}

class CardPulled : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(testkit::Harness::get().port, 0);  // the test's own pcscd
        std::ofstream(dir.file("zvm.ini"), std::ios::binary) << "[FORM]\r\ndm = 0\r\n";
        settings = std::make_unique<SettingsFile>(dir.file("zvm.ini"));
        dialogs.onErrorBox = [this](const QString& text) { errors << text; };
        window = std::make_unique<MainWindow>(*settings, dir.path() + "/", "Zentavo V1.63", dialogs);
        // Both readers may be read in one tick, and a removal later in the
        // tick empties the pages: look at them as each read leaves them.
        QObject::connect(window.get(), &MainWindow::readEnded, [this] { reads.push_back(shownNow()); });
        testkit::startByHand(*window);  // looked at by hand
    }

    void seedArchive() { std::ofstream(dir.file(kArchive), std::ios::binary) << archivedLoad(); }

    // One tick; what each read in it showed, in reader order.
    std::vector<Shown> tick()
    {
        reads.clear();
        testkit::lookAtReaders(*window);
        return std::move(reads);
    }

    Shown shownNow()
    {
        Shown s;
        for (int i = 0; i < testkit::partsOf(*window).systemList->count(); ++i)
            s.system << testkit::partsOf(*window).systemList->item(i)->text();
        for (int i = 0; i < testkit::partsOf(*window).cardDataList->count(); ++i)
            s.cardData << testkit::partsOf(*window).cardDataList->item(i)->text();
        s.rows = testkit::partsOf(*window).transactionsPage->model().rowCount();
        s.archive = testkit::readFile(dir.file(kArchive));
        s.archiveOptionEnabled = testkit::partsOf(*window).useArchiveAction->isEnabled();
        if (testkit::partsOf(*window).currencyBar->isEnabled()) {
            // The card is EUR and shown in EUR: there and back changes nothing.
            testkit::partsOf(*window).dmButton->click();
            testkit::partsOf(*window).eurButton->click();
            s.rowsAfterCurrencySwitch = testkit::partsOf(*window).transactionsPage->model().rowCount();
        }
        return s;
    }

    void expectEmptyPages() const
    {
        EXPECT_EQ(testkit::partsOf(*window).systemList->count(), 0);
        EXPECT_EQ(testkit::partsOf(*window).cardDataList->count(), 0);
        EXPECT_EQ(testkit::partsOf(*window).transactionsPage->model().rowCount(), 0);
    }

    // A pcscd of its own, made first: this long test must not hold up the other reader tests.
    testkit::PrivatePcscd pcscd;
    testkit::TempDir dir;
    std::unique_ptr<SettingsFile> settings;
    testkit::ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    QStringList errors;
    std::vector<Shown> reads;
};

TEST_F(CardPulled, AtEveryCommandOfTheReadThePagesKeepWhatWasReadAndTheNextInsertionReadsAll)
{
    // A complete read first: its commands and what it shows are the measure.
    // It is the read after a complete one, as every read below follows one:
    // the window still believes the last card in its purse application, so
    // it begins by selecting the master file.
    std::vector<std::string> commands;
    Shown complete;
    seedArchive();
    const std::string seeded = testkit::readFile(dir.file(kArchive));
    {
        SimCard card(kProfile);
        ASSERT_TRUE(card.waitPresent());
        tick();
        card.pull();
        ASSERT_TRUE(card.waitAbsent());
        tick();
        card.clearLog();
        card.insert();
        ASSERT_TRUE(card.waitPresent());
        const auto shown = tick();
        ASSERT_EQ(shown.size(), 1u);
        complete = shown[0];
        commands = card.log();
    }
    tick();
    ASSERT_EQ(complete.cardData.size(), 13);
    ASSERT_GT(complete.system.size(), 1);
    ASSERT_GT(complete.rows, 0);
    ASSERT_NE(complete.archive, seeded);
    ASSERT_TRUE(complete.archiveOptionEnabled);

    const std::vector<std::string> files = filesRead(commands);
    const size_t total = commands.size();
    // Whether every record of these files was answered before the card went.
    auto answered = [&](size_t n, std::initializer_list<const char*> names) {
        for (size_t i = n; i < total; ++i)
            for (const char* name : names)
                if (files[i] == name)
                    return false;
        return true;
    };

    // pcscd notices a card coming or going only every 400 ms, so both readers
    // work at once: reader 1 takes the first half of the positions, reader 0
    // the second. Reader 0 is read first in a tick; broken off that late, in
    // the purse application, its read leaves the window believing the
    // application selected, as a complete read does, so the read of reader 1
    // begins like every read (the prefix check below tells if it did not).
    const size_t half = (total + 1) / 2;
    for (size_t round = 0; round < half; ++round) {
        std::vector<size_t> positions;  // per reader
        if (half + round < total)
            positions.push_back(half + round);
        positions.push_back(round);
        const int firstSlot = positions.size() == 2 ? 0 : 1;

        std::vector<std::unique_ptr<SimCard>> cards;
        for (size_t i = 0; i < positions.size(); ++i)
            cards.push_back(std::make_unique<SimCard>(
                kProfile, firstSlot + int(i), std::vector<std::string>{"--drop-after", std::to_string(positions[i])}));
        for (const auto& card : cards)
            ASSERT_TRUE(card->waitPresent());
        seedArchive();
        const std::vector<Shown> broken = tick();
        ASSERT_EQ(broken.size(), cards.size());
        EXPECT_TRUE(errors.isEmpty()) << "a card that goes is no error to show";

        for (size_t i = 0; i < cards.size(); ++i) {
            const size_t n = positions[i];
            SCOPED_TRACE("card pulled after " + std::to_string(n) + " of " + std::to_string(total) + " commands");
            const std::vector<std::string> sent = cards[i]->log();
            ASSERT_EQ(sent.size(), std::max<size_t>(n, 1)) << "the card got no further command";
            EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + std::ptrdiff_t(n), commands.begin()))
                << "the read went as far as a complete one";

            // Each piece shows once the records it is made of have been answered.
            const Shown& s = broken[i];
            const bool version = answered(n, {"EF 0017"});
            const bool errorLog = answered(n, {"EF 0004"});
            const bool cardData = answered(n, {"EF 0016", "SFI 17", "SFI 18", "SFI 19"});
            const bool logs = answered(n, {"SFI 1C", "SFI 1D"});
            // The error log shows each entry the card gave before it went.
            qsizetype entriesRead = 0;
            for (size_t c = 0; c < n; ++c)
                entriesRead += files[c] == "EF 0004" && commands[c].rfind("00B2", 0) == 0;
            EXPECT_EQ(s.system,
                      complete.system.mid(0,
                                          !version        ? 0
                                              : !errorLog ? 1 + entriesRead
                                                          : complete.system.size()));
            EXPECT_EQ(s.cardData, cardData ? complete.cardData : QStringList{});
            EXPECT_EQ(s.rows, logs ? complete.rows : 0);
            if (!logs) {
                EXPECT_EQ(s.archive, seeded) << "no merge before the logs are read to their end";
            }
            EXPECT_FALSE(s.archiveOptionEnabled) << "a broken read is never merged later";
            if (s.rowsAfterCurrencySwitch >= 0) {
                EXPECT_EQ(s.rowsAfterCurrencySwitch, s.rows) << "the currency buttons show only this card";
            }
        }

        for (const auto& card : cards)
            ASSERT_TRUE(card->waitAbsent());
        tick();
        expectEmptyPages();

        for (const auto& card : cards) {
            card->clearLog();
            card->insert();
        }
        for (const auto& card : cards)
            ASSERT_TRUE(card->waitPresent());
        seedArchive();
        const std::vector<Shown> again = tick();
        ASSERT_EQ(again.size(), cards.size());
        for (size_t i = 0; i < cards.size(); ++i) {
            SCOPED_TRACE("inserted again after a pull after " + std::to_string(positions[i]) + " commands");
            EXPECT_EQ(withoutLeadingMasterFile(cards[i]->log()), withoutLeadingMasterFile(commands))
                << "the next insertion reads the card from the start";
            EXPECT_EQ(again[i].system, complete.system);
            EXPECT_EQ(again[i].cardData, complete.cardData);
            EXPECT_EQ(again[i].rows, complete.rows);
            EXPECT_EQ(again[i].archive, complete.archive);
            EXPECT_TRUE(again[i].archiveOptionEnabled);
        }

        for (const auto& card : cards)
            card->pull();  // both at once: ending a simulator waits until its reader is empty
        for (const auto& card : cards)
            ASSERT_TRUE(card->waitAbsent());
        cards.clear();
        tick();
        expectEmptyPages();  // both pulls noticed: the next round reads both cards anew
        if (HasFailure())
            break;  // one round explained is enough; the rest would repeat it
    }
}

}  // namespace
