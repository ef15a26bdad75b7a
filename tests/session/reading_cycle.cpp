// The reading cycle without pcscd: scripted readers and cards, the cycle run
// on the test's thread, what it posts run when the test says so. Each test
// reads what the cycle reported, in order.

#include "session/ChosenReader.h"
#include "session/ReadingCycle.h"
#include "tests/session/scripted_readers.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace zentavo;
using zentavo::test::ScriptedCard;
using zentavo::test::ScriptedReaders;

namespace {

// What the cycle reported: one word per report (statuses with their text),
// the last snapshot of each kind.
class Reported : public CycleReports {
public:
    void started(bool available, int readers) override
    {
        add("started " + std::to_string(available) + " " + std::to_string(readers));
    }
    void status(const std::string& text) override { add("status " + text); }
    void readStarted() override { add("readStarted"); }
    void progress(int commands, int) override { lastProgress = commands; }
    void partRead(CardSnapshotPtr card) override
    {
        add("partRead");
        parts.push_back(card);
    }
    void readFinished(CardSnapshotPtr card) override
    {
        add("readFinished");
        finished = card;
    }
    void cardRemoved() override { add("cardRemoved"); }
    void serviceLost() override { add("serviceLost"); }
    void cycleDone() override { ++cycles; }
    void merged(CardSnapshotPtr card) override
    {
        add("merged");
        remerged = card;
    }

    // The reports since the last call.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(words);
        return out;
    }
    std::vector<std::string> words;
    std::vector<CardSnapshotPtr> parts;
    CardSnapshotPtr finished, remerged;
    int lastProgress = 0;
    int cycles = 0;

private:
    void add(std::string word) { words.push_back(std::move(word)); }
};

// The pages fill as the read goes: after the card's version, after each
// entry of its error log and after the whole log, and once the purse's
// account and amounts are read.
std::vector<std::string> aFullRead(int errorLogEntries)
{
    std::vector<std::string> reports = {"readStarted", "status Lese Systemdaten ...", "partRead"};
    reports.insert(reports.end(), size_t(errorLogEntries) + 1, "partRead");
    reports.insert(reports.end(),
                   {"status Lese Kartendaten ...", "status Lese Börsendaten ...", "partRead",
                    "status Lese Ladevorgänge ...", "status Lese Abbuchungsvorgänge ...", "readFinished"});
    return reports;
}
const std::vector<std::string> kAFullRead = aFullRead(3);  // of the EUR card; the DM card has one entry

class ReadingCycleTest : public testing::Test {
protected:
    ReadingCycleTest()
    {
        auto owned = std::make_unique<ScriptedReaders>();
        readers = owned.get();
        cycle.begin(std::move(owned), true);
        EXPECT_EQ(reported.take(), std::vector<std::string>{"started 1 1"});
    }

    // Runs what the cycle posted to its thread, until nothing is left.
    void runPosted()
    {
        while (!posted.empty()) {
            auto run = std::move(posted.front());
            posted.pop_front();
            run();
        }
    }
    bool archiveExists(const CardSnapshot& card) const { return std::filesystem::exists(card.archive.path); }

    testkit::TempDir dir;
    Reported reported;
    std::shared_ptr<CycleState> state = std::make_shared<CycleState>();
    std::deque<std::function<void()>> posted;
    ReadingCycle cycle{dir.path() + "/", ArchiveFormat{','}, reported, state,
                       [this](std::function<void()> run) { posted.push_back(std::move(run)); }};
    ScriptedReaders* readers = nullptr;
};

TEST_F(ReadingCycleTest, ACardPutInIsReadOnceMergedAndGoneWhenTakenOut)
{
    readers->putIn(0, "geldkarte-eur.card");
    readers->tellChange();
    runPosted();
    EXPECT_EQ(reported.take(), kAFullRead);
    ASSERT_TRUE(reported.finished);
    EXPECT_TRUE(reported.finished->complete());
    EXPECT_TRUE(reported.finished->usedArchive);
    EXPECT_TRUE(archiveExists(*reported.finished));
    EXPECT_EQ(reported.lastProgress, 32);
    EXPECT_FALSE(readers->connected(0)) << "the card is let go once read";

    cycle.poll();
    EXPECT_TRUE(reported.take().empty()) << "a card still in is not read again";
    readers->takeOut(0);
    cycle.poll();
    EXPECT_EQ(reported.take(), std::vector<std::string>{"cardRemoved"});
}

// The system page shows each line as the card gives it.
TEST_F(ReadingCycleTest, TheSystemDataArriveLineByLine)
{
    readers->putIn(0, "geldkarte-eur.card");
    cycle.poll();
    std::vector<std::string> systemParts;
    for (const CardSnapshotPtr& part : reported.parts) {
        int entries = 0;
        for (const ErrorLogEntry& entry : part->errorLog)
            entries += entry.valid;
        systemParts.push_back(std::string(part->versionRead ? "version" : "-") + ", " + std::to_string(entries) +
                              " entries" + (part->errorLogRead ? ", the whole log" : "") +
                              (part->cardDataRead ? ", card data" : ""));
    }
    EXPECT_EQ(systemParts,
              (std::vector<std::string>{"version, 0 entries", "version, 1 entries", "version, 2 entries",
                                        "version, 3 entries", "version, 3 entries, the whole log",
                                        "version, 3 entries, the whole log, card data"}));
}

// A card pulled out at any command of the read: the read ends as broken,
// nothing is merged, and the card put in again is read whole.
TEST_F(ReadingCycleTest, ACardPulledAtAnyCommandEndsTheReadAndIsReadWholeWhenBack)
{
    for (int command = 1; command <= 32; ++command) {
        SCOPED_TRACE("pulled at command " + std::to_string(command));
        readers->putIn(0, "geldkarte-eur.card");
        readers->pullAt(0, command);
        cycle.poll();
        ASSERT_TRUE(reported.finished);
        EXPECT_FALSE(reported.finished->complete());
        EXPECT_EQ(reported.finished->end, ReadEnd::CardGone);
        EXPECT_FALSE(archiveExists(*reported.finished)) << "half a log is never merged";
        EXPECT_FALSE(readers->connected(0));
        cycle.poll();
        reported.take();
        readers->takeOut(0);
    }
    readers->putIn(0, "geldkarte-eur.card");
    cycle.poll();
    EXPECT_EQ(reported.take(), kAFullRead);
    EXPECT_TRUE(reported.finished->complete());
}

TEST_F(ReadingCycleTest, AnErrorAnswerInTheDebitLogEndsTheReadAsRefused)
{
    readers->putIn(0, "geldkarte-eur.card", {"00B205EC25 = 6F00"});  // the fifth debit: a fault, no end of the log
    cycle.poll();
    ASSERT_TRUE(reported.finished);
    EXPECT_EQ(reported.finished->end, ReadEnd::CardRefused);
    EXPECT_TRUE(reported.finished->cardDataRead) << "what came before stays";
    EXPECT_FALSE(archiveExists(*reported.finished));
}

// pcscd goes away in the middle of a read: the read breaks off, the loss is
// reported once, and when it is back the card still in is read anew.
TEST_F(ReadingCycleTest, PcscdLostMidReadAndBackReadsTheCardAgain)
{
    readers->putIn(0, "geldkarte-eur.card");
    readers->loseServiceAt(0, 12);
    cycle.poll();
    ASSERT_TRUE(reported.finished);
    EXPECT_EQ(reported.finished->end, ReadEnd::CardGone);
    reported.take();
    cycle.poll();
    cycle.poll();
    EXPECT_EQ(reported.take(), std::vector<std::string>{"serviceLost"});

    readers->bringServiceBack();
    readers->loseServiceAt(0, -1);
    cycle.poll();
    std::vector<std::string> expected{"status Bitte Karte einlegen..."};
    expected.insert(expected.end(), kAFullRead.begin(), kAFullRead.end());
    EXPECT_EQ(reported.take(), expected);
    EXPECT_TRUE(reported.finished->complete());
}

TEST_F(ReadingCycleTest, ACardAnotherProgramHoldsIsSaidAndReadOnceItIsFree)
{
    readers->putIn(0, "geldkarte-eur.card");
    readers->holdElsewhere(0, true);
    cycle.poll();
    cycle.poll();
    EXPECT_EQ(reported.take(), std::vector<std::string>{"status Karte wird von einem anderen Programm verwendet ..."});
    EXPECT_TRUE(state->heldElsewhere);

    readers->holdElsewhere(0, false);
    cycle.poll();
    EXPECT_EQ(reported.take(), kAFullRead);
    EXPECT_FALSE(state->heldElsewhere);

    // Held again and taken out: the notice is not given for a card shown.
    readers->holdElsewhere(0, true);
    cycle.poll();
    EXPECT_TRUE(reported.take().empty());
}

TEST_F(ReadingCycleTest, ReadAgainReadsTheCardStillInWhole)
{
    readers->putIn(0, "geldkarte-eur.card");
    cycle.poll();
    reported.take();
    cycle.readAgain();
    EXPECT_EQ(reported.take(), kAFullRead);
    EXPECT_TRUE(reported.finished->complete());
}

// The archive option: off, the card's logs alone and no file; switched on,
// the read shown is merged anew and the archive written.
TEST_F(ReadingCycleTest, TheArchiveOptionDecidesTheMergeAndARemergeFollowsIt)
{
    state->useArchive = false;
    readers->putIn(0, "geldkarte-eur.card");
    cycle.poll();
    ASSERT_TRUE(reported.finished);
    const CardSnapshotPtr read = reported.finished;
    EXPECT_FALSE(read->usedArchive);
    EXPECT_FALSE(archiveExists(*read));

    cycle.remerge(read, true);
    ASSERT_TRUE(reported.remerged);
    EXPECT_TRUE(reported.remerged->usedArchive);
    EXPECT_TRUE(std::filesystem::exists(reported.remerged->archive.path));
    EXPECT_FALSE(read->usedArchive) << "the snapshot reported before never changes";

    cycle.remerge(read, false);
    EXPECT_FALSE(reported.remerged->usedArchive);
}

// The session ends during a read: the card gets no further command and is
// let go, nothing is merged or reported, and the archive is untouched.
TEST_F(ReadingCycleTest, StopDuringAReadLetsTheCardGoAndWritesNothing)
{
    ScriptedCard& card = readers->putIn(0, "geldkarte-eur.card");
    readers->atCommand(0, 20, [this] { state->cancelled = true; });
    cycle.poll();
    EXPECT_EQ(card.log.size(), 20u) << "no command after the one on its way reaches the card";
    EXPECT_FALSE(readers->connected(0));
    EXPECT_FALSE(reported.finished);
    const std::vector<std::string> words = reported.take();
    EXPECT_EQ(words.front(), "readStarted");
    EXPECT_NE(words.back(), "readFinished");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ReadingCycleTest, AReaderPluggedInLaterIsListedAndItsCardRead)
{
    readers->plugIn("Second Reader");
    cycle.poll();
    EXPECT_EQ(state->readerNames(), (std::vector<std::string>{"Scripted Reader 0", "Second Reader"}));
    readers->putIn(1, "geldkarte-dm.card");
    cycle.poll();
    EXPECT_EQ(reported.take(), aFullRead(1));
    EXPECT_EQ(reported.finished->currency, Currency::DM);
}

// --reader: the cycle sees the chosen reader alone, as if it were the only
// one; a card in another reader is none of its business.
TEST(ChosenReaderCycle, OnlyTheChosenReadersCardIsRead)
{
    testkit::TempDir dir;
    Reported reported;
    auto state = std::make_shared<CycleState>();
    ReadingCycle cycle{dir.path() + "/", ArchiveFormat{','}, reported, state, [](std::function<void()>) {}};
    auto all = std::make_unique<ScriptedReaders>(2);
    ScriptedReaders& readers = *all;
    readers.putIn(0, "geldkarte-eur.card");
    cycle.begin(std::make_unique<ChosenReader>(std::move(all), "Scripted Reader 1"), false);
    EXPECT_EQ(reported.take(), std::vector<std::string>{"started 1 1"});
    EXPECT_EQ(state->readerNames(), std::vector<std::string>{"Scripted Reader 1"});

    cycle.poll();
    EXPECT_TRUE(reported.take().empty()) << "the card in reader 0 is not read";
    EXPECT_FALSE(readers.connected(0));
    readers.putIn(1, "geldkarte-dm.card");
    cycle.poll();
    EXPECT_EQ(reported.take(), aFullRead(1));
    EXPECT_EQ(reported.finished->currency, Currency::DM) << "the chosen reader's card";

    // A name no reader has: no reader at all, until one of that name comes.
    Reported none;
    ReadingCycle waiting{dir.path() + "/", ArchiveFormat{','}, none, std::make_shared<CycleState>(),
                         [](std::function<void()>) {}};
    auto two = std::make_unique<ScriptedReaders>(2);
    ScriptedReaders& later = *two;
    waiting.begin(std::make_unique<ChosenReader>(std::move(two), "Later Reader"), false);
    EXPECT_EQ(none.take(), std::vector<std::string>{"started 1 0"});
    later.plugIn("Later Reader");
    waiting.poll();
    later.putIn(2, "geldkarte-eur.card");
    waiting.poll();
    EXPECT_EQ(none.take(), kAFullRead);
}

}  // namespace
