// The commands GeldKarte sends and what it makes of the answers, against the
// simulator's card logic in-process.

#include "card_commands.h"
#include "scripted_card.h"

#include "geldkarte/GeldKarte.h"
#include "geldkarte/Timestamp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zentavo {
namespace {

using test::kSelectMf;
using test::kSelectPurseNewer;
using test::kSelectPurseOlder;
using test::ScriptedCard;

// Binds a GeldKarte to an in-process simulator. gk.device points at this object's own sim, so a
// Card must not be copied or moved: the copy's gk would still point at the original sim.
struct Card {
    explicit Card(const std::string& profile, const std::vector<std::string>& answers = {})
        : sim(profile, answers)
    {
        gk.device = &sim;
    }
    // Records every command sent, as hex text, in log; answers given as "COMMAND = response bytes"
    // replace the card's own answer to that exact command.
    ScriptedCard sim;
    GeldKarte gk;
};

bool sent(const ScriptedCard& card, const std::string& command)
{
    // Linear search of the whole log, so it says whether the command went out at all, not how
    // often or in which order.
    return std::find(card.log.begin(), card.log.end(), command) != card.log.end();
}

// --- A complete read -------------------------------------------------------

TEST(CardRead, NewerCardGetsExactlyTheCommandTable)
{
    Card card("geldkarte-eur.card");
    ASSERT_TRUE(card.gk.open());
    EXPECT_TRUE(card.gk.purseVersion2());
    const test::CardContents c = test::readWholeCard(card.gk);
    // The whole sequence is compared, so an extra, missing or reordered SELECT fails here even
    // when every decoded value is right.
    EXPECT_EQ(card.sim.log, test::newerCardCommands());
    EXPECT_EQ(c.failure, CardFailure::None);

    EXPECT_EQ(c.version.version, "0212000500314417");
    EXPECT_EQ(c.errorLog[1].command, "0020");
    EXPECT_EQ(c.errorLog[1].statusWord, "63C2");
    EXPECT_EQ(c.errorLog[1].path, "3F0000160000");
    EXPECT_EQ(c.pin.total, "3");
    EXPECT_FALSE(c.pin.absent);
    EXPECT_EQ(c.identity.cardNumber, "4711081522");
    EXPECT_EQ(c.identity.currency, "EUR");
    EXPECT_EQ(c.purseAccount.accountNumber, "0012345678");
    // The amount record holds packed digits counted in cents: 01 35 45 is 13545 cents, that is
    // 135.45.
    EXPECT_EQ(c.amounts.balance, 135.45);
    EXPECT_EQ(c.amounts.maxBalance, 200.0);
    EXPECT_TRUE(std::all_of(c.loads.begin(), c.loads.end(), [](auto& e) { return e.valid; }));
    EXPECT_TRUE(std::all_of(c.debits.begin(), c.debits.end(), [](auto& e) { return e.valid; }));
    EXPECT_EQ(c.loads[0].amount, 30.0);
    EXPECT_EQ(c.loads[0].timestamp, makeTimestamp(2003, 3, 14, 9, 58, 21));
    // debits[14] is the fifteenth and last slot, filled from record 0F, the last debit read in
    // newerCardCommands.
    EXPECT_EQ(c.debits[14].operation, "Abbuchen");
    EXPECT_EQ(c.debits[14].balance, 47.15);
    EXPECT_EQ(c.debits[14].terminalId, "2800000004711023001");
}

TEST(CardRead, OlderCardSendsBothPurseSelectsBeforeEveryPurseFile)
{
    Card card("geldkarte-dm.card");
    ASSERT_TRUE(card.gk.open());
    // This card refuses the newer purse name, so open falls back to the older one and
    // purseVersion2 reports false.
    EXPECT_FALSE(card.gk.purseVersion2());
    const test::CardContents c = test::readWholeCard(card.gk);
    EXPECT_EQ(card.sim.log, test::olderCardCommands());
    EXPECT_EQ(c.failure, CardFailure::None);

    // The 22-byte identity still holds every field (the last one used is byte 21).
    EXPECT_EQ(c.identity.shortBankCode, "370501");
    EXPECT_EQ(c.identity.cardNumber, "5909120437");
    EXPECT_EQ(c.identity.validUntil, "12.02");
    EXPECT_EQ(c.identity.activatedOn, "04.10.99");
    EXPECT_EQ(c.identity.countryCode, "0280");
    EXPECT_EQ(c.identity.currency, "DEM");
    EXPECT_EQ(c.identity.currencyQualifier, "01");
    EXPECT_EQ(c.amounts.balance, 126.0);
    EXPECT_EQ(c.amounts.maxTransaction, 400.0);
    EXPECT_TRUE(c.errorLog[0].valid);
    // Only the first error-log record holds an entry; the rest of the array stays invalid.
    EXPECT_FALSE(c.errorLog[1].valid);
    // The unused load slot is skipped, the debit log ends after seven.
    EXPECT_TRUE(c.loads[1].valid);
    EXPECT_FALSE(c.loads[2].valid);
    EXPECT_TRUE(c.debits[6].valid);
    EXPECT_FALSE(c.debits[7].valid);
    // Older debit layout: amount at byte 6, terminal at 9, balance at 27, date at 30.
    EXPECT_EQ(c.debits[4].amount, 5.60);
    EXPECT_EQ(c.debits[4].balance, 99.0);
    EXPECT_EQ(c.debits[4].terminalId, "2800000003011450210");
    // 36965 days after 30 December 1899 is 15 March 2001, and 51725 seconds (14·3600 + 22·60 + 5)
    // is 14:22:05, taken as a fraction of the 86400 seconds of a day.
    EXPECT_EQ(c.debits[4].timestamp, 36965 + 51725.0 / 86400);
}

// The card object keeps no file: reading again asks the card again, with
// the same commands as the first time but for those of opening the card.
TEST(CardRead, ReadingAgainGivesTheSameWithTheSameCommands)
{
    for (const char* profile : {"geldkarte-eur.card", "geldkarte-dm.card"}) {
        SCOPED_TRACE(profile);
        Card card(profile);
        ASSERT_TRUE(card.gk.open());
        // Opening sends different commands on a fresh and on a used object, so these are set aside
        // and only the commands after them serve as the expected log of the second read.
        const std::vector<std::string> opening = card.sim.log;
        const test::CardContents first = test::readWholeCard(card.gk);
        const std::vector<std::string> reading(card.sim.log.begin() + std::ptrdiff_t(opening.size()),
                                               card.sim.log.end());
        // With the log cleared, the second read's commands stand alone, so the comparison shows
        // every SELECT and READ RECORD of the first read is sent again, none skipped and none
        // doubled.
        card.sim.log.clear();
        const test::CardContents again = test::readWholeCard(card.gk);
        EXPECT_EQ(test::describe(again), test::describe(first));
        EXPECT_EQ(card.sim.log, reading) << "no selection sent twice, no record read twice";
    }
}

TEST(CardRead, NextCardIsOpenedFromTheMasterFileAndReadAfresh)
{
    Card first("geldkarte-eur.card");
    ASSERT_TRUE(first.gk.open());
    test::readWholeCard(first.gk);

    // The same object, now pointed at a card whose amount record is missing.
    ScriptedCard next("geldkarte-no-pin.card", {"00B201C40C = 6A82"});
    first.gk.device = &next;
    ASSERT_TRUE(first.gk.open());
    // A fresh object opens with the purse SELECT alone, as newerCardCommands shows; one that has
    // already read a card starts again from the master file, so nothing selected on the old card
    // is assumed on the new one.
    EXPECT_EQ(next.log, (std::vector<std::string>{kSelectMf, kSelectPurseNewer}));
    EXPECT_EQ(first.gk.readIdentity().value.cardNumber, "9000312057");
    EXPECT_EQ(first.gk.readAmounts().value.balance, 0.0) << "never the amounts of the card before";
    // Slot 1 is the second load-log entry, which this card does not fill.
    EXPECT_EQ(first.gk.readLoadLog().value[1].valid, false);
}

TEST(CardRead, OpenRefusesACardWithoutThePurse)
{
    Card card("not-geldkarte.card");
    EXPECT_FALSE(card.gk.open());
    // Both purse names are tried before open gives up, and the remembered DF is then
    // kSelectionLost rather than either name.
    EXPECT_EQ(card.sim.log, (std::vector<std::string>{kSelectPurseNewer, kSelectPurseOlder}));
    EXPECT_EQ(card.gk.currentDfName(), GeldKarte::kSelectionLost);
}

TEST(CardRead, OpenRefusesACardWithoutMasterFile)
{
    // The first open of a fresh object sends no master-file SELECT, so it succeeds despite the
    // override; only the second open sends 00A4000C and meets the 6A82.
    Card card("geldkarte-eur.card", {"00A4000C = 6A82"});
    ASSERT_TRUE(card.gk.open());
    card.sim.log.clear();
    EXPECT_FALSE(card.gk.open());
    // Open stops at the refused master-file SELECT and tries no purse name.
    EXPECT_EQ(card.sim.log, std::vector<std::string>{kSelectMf});
}

// --- Single files ---------------------------------------------------------

TEST(PinCounter, IsAbsentExactlyWhenItsSelectIsAnswered6A82)
{
    struct Case {
        const char* name;
        const char* profile;
        std::vector<std::string> answers;
        bool valid, absent;
    };
    // Only a 6A82 answer to the PIN counter's SELECT marks it absent; another refusal (6982) or a
    // missing record (6A83) leaves it invalid but not absent, which tells a card without the file
    // from a read that failed.
    const Case cases[] = {
        {"card with PIN counter", "geldkarte-eur.card", {}, true, false},
        {"card without PIN counter file", "geldkarte-no-pin.card", {}, false, true},
        {"SELECT refused for another reason", "geldkarte-eur.card", {"00A4020C020016 = 6982"}, false, false},
        {"file there, record missing", "geldkarte-eur.card", {"00B2010402 = 6A83"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Card card(c.profile, c.answers);
        ASSERT_TRUE(card.gk.open());
        const PinCounter pin = card.gk.readPinCounter().value;
        EXPECT_EQ(pin.valid, c.valid);
        EXPECT_EQ(pin.absent, c.absent);
        // fileNotFound() has to agree with absent in each of the four cases.
        EXPECT_EQ(card.gk.fileNotFound(), c.absent);
    }
}

TEST(LoadLog, WithOneRecordStopsAfterTheFailingSecondRead)
{
    // Record 2 of the load log is answered 6A83, so the card holds a single load entry.
    Card card("geldkarte-eur.card", {"00B202E421 = 6A83"});
    ASSERT_TRUE(card.gk.open());
    const auto loads = card.gk.readLoadLog();
    // A log shorter than its slots is not a failure: ok() stays true and the unread slots stay
    // invalid.
    EXPECT_TRUE(loads.ok()) << "a log ends where the card has no more records";
    EXPECT_TRUE(sent(card.sim, "00B202E421"));
    // The first refused record ends the loop, so record 3 is never requested.
    EXPECT_FALSE(sent(card.sim, "00B203E421"));
    EXPECT_TRUE(loads.value[0].valid);
    EXPECT_FALSE(loads.value[1].valid);
    EXPECT_FALSE(loads.value[2].valid);
}

TEST(DebitLog, MalformedDigitsEndTheReadWithAConversionErrorAndKeepWhatCameBefore)
{
    // Debit record 3 with an amount of 00 0F 00.
    Card card("geldkarte-eur.card",
              {"00B203EC25 = 51 01 98 2800000005512308846F 00003321 000F00 000000 010980 0000 "
               "20030310191236 0000 9000"});
    ASSERT_TRUE(card.gk.open());
    const auto debits = card.gk.readDebitLog();
    // The failure text names the field, the log and entry number, and the raw bytes, so the
    // unreadable record can be found on the card.
    EXPECT_EQ(debits.failure, CardFailure::Unreadable);
    EXPECT_NE(debits.unreadable.find("Betrag auf der Karte nicht lesbar"), std::string::npos) << debits.unreadable;
    EXPECT_NE(debits.unreadable.find("Abbuchungsprotokoll, Eintrag 3"), std::string::npos) << debits.unreadable;
    EXPECT_NE(debits.unreadable.find("00 0F 00"), std::string::npos) << debits.unreadable;
    // Reading stops at the unreadable record: record 4 is never requested, entries 1 and 2 keep
    // their values and slot 3 stays invalid.
    EXPECT_FALSE(sent(card.sim, "00B204EC25"));
    EXPECT_TRUE(debits.value[1].valid);
    EXPECT_FALSE(debits.value[2].valid);
}

// --- The command layer ------------------------------------------------------

TEST(CommandLayer, BuildsEachLengthModeAndSplitsOffTheStatusWord)
{
    struct Case {
        const char* name;
        uint8_t ins, p1, p2;
        int lengthMode;
        Bytes data;
        const char* command;
    };
    // Each command is the class byte 00, then INS, P1, P2, e.g. B2 01 E4 with length 21 gives
    // 00B201E421. A lengthMode of -1 sends no expected length, and data then follows its own
    // length byte (02 before 00 17); with a length of 2 and data AB the length comes right after
    // P2 and the data follows without a length byte.
    const Case cases[] = {
        {"expected length only", 0xB2, 0x01, 0xE4, 0x21, {}, "00B201E421"},
        {"bare header", 0xA4, 0x00, 0x0C, -1, {}, "00A4000C"},
        {"data with its length in front", 0xA4, 0x02, 0x0C, -1, {0x00, 0x17}, "00A4020C020017"},
        {"expected length, then data", 0xB2, 0x01, 0x04, 0x02, {0xAB}, "00B2010402AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCard sim("geldkarte-eur.card", {std::string(c.command) + " = 01 02 03 90 00"});
        GeldKarte gk;
        gk.device = &sim;
        const Bytes response = gk.sendCommand(0x00, c.ins, c.p1, c.p2, c.lengthMode, c.data);
        EXPECT_EQ(sim.log, std::vector<std::string>{c.command});
        // The last two answer bytes, 90 00, are split off as the status word 0x9000; only 01 02 03
        // are returned.
        EXPECT_EQ(response, (Bytes{1, 2, 3}));
        EXPECT_EQ(gk.lastStatusWord(), 0x9000);
        EXPECT_FALSE(gk.exchangeFailed());
    }
}

TEST(CommandLayer, AnswersWithoutStatusWordOrWithoutReaderFailTheCommand)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        PcscResult failWith;
        uint32_t claimLength;
        bool exchangeFailed;
    };
    // Each way the exchange can fail ends alike: exchangeFailed, status word 0xFFFF, no file
    // remembered and selectFile returning false.
    const Case cases[] = {
        {"the reader reports an error", {}, 0x80100069, 0, true},
        // No status word is no answer: the reading cycle then stops as for a pulled card.
        {"an empty answer", {"00A4020C020017 ="}, 0, 0, true},
        {"a one-byte answer", {"00A4020C020017 = 90"}, 0, 0, true},
        {"a reader claiming more than the response area", {}, 0, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCard sim("geldkarte-eur.card", c.answers);
        sim.failWith = c.failWith;
        sim.claimLength = c.claimLength;
        GeldKarte gk;
        gk.device = &sim;
        const bool selected = gk.selectFile(0x0017);
        EXPECT_EQ(gk.exchangeFailed(), c.exchangeFailed);
        EXPECT_FALSE(selected);
        EXPECT_EQ(gk.lastStatusWord(), 0xFFFF);
        // The failed SELECT is not remembered as the current file.
        EXPECT_EQ(gk.currentFileId(), 0);
    }
}

TEST(CommandLayer, NoDeviceSendsNothingButKnownSelectionsStillAnswerTrue)
{
    Card card("geldkarte-eur.card");
    ASSERT_TRUE(card.gk.open());
    ASSERT_TRUE(card.gk.readPinCounter().ok());  // leaves the master file and 0016 selected
    card.sim.log.clear();
    card.gk.device = nullptr;

    // With a null device no command can go out: readRecord fails and the exchange counts as
    // failed.
    EXPECT_FALSE(card.gk.readRecord(RecordFile::current(), 1, 2));
    EXPECT_TRUE(card.gk.exchangeFailed());
    EXPECT_EQ(card.gk.lastStatusWord(), 0xFFFF);
    // Both selections match what the object remembers, so they return true without sending
    // anything and without clearing exchangeFailed.
    EXPECT_TRUE(card.gk.selectMasterFile());
    EXPECT_TRUE(card.gk.selectFile(0x0016));
    EXPECT_TRUE(card.gk.exchangeFailed()) << "a selection that sends nothing changes nothing";
    // The purse is not the remembered selection, so it needs a SELECT that a null device cannot
    // send.
    EXPECT_FALSE(card.gk.selectPurse());
    EXPECT_FALSE(card.gk.readIdentity().value.valid);
    // Nothing reached the simulator once the device was removed.
    EXPECT_TRUE(card.sim.log.empty());
}

TEST(CommandLayer, StatusOnlyAnswerToReadRecordGivesAnEmptyBufferAndFalse)
{
    // The answer is the bare status word: success, but no record bytes.
    Card card("geldkarte-eur.card", {"00B2010408 = 90 00"});
    ASSERT_TRUE(card.gk.open());
    // A read that brings no bytes yields an invalid version, while the status word still reads
    // 9000.
    EXPECT_FALSE(card.gk.readVersion().value.valid);
    EXPECT_TRUE(card.gk.recordBuffer().empty());
    EXPECT_EQ(card.gk.lastStatusWord(), 0x9000);
}

TEST(CommandLayer, RecordOfARefusedReadStillLandsInTheBuffer)
{
    // Two record bytes come before the status word 62 82, which is not 9000.
    Card card("geldkarte-eur.card", {"00B2010408 = 01 02 62 82"});
    EXPECT_FALSE(card.gk.readRecord(RecordFile::byFileId(0x0017), 1, 8));
    // The buffer holds what the card sent even though readRecord reports failure, so callers must
    // check the result before using the buffer.
    EXPECT_EQ(card.gk.recordBuffer(), (Bytes{1, 2}));
}

TEST(CommandLayer, FileIdentifiersBelow32AreSelectedNotTakenAsShortIdentifiers)
{
    Card card("geldkarte-eur.card");
    ASSERT_TRUE(card.gk.selectMasterFile());
    // 0x16 is below 32 and would fit five bits, yet byFileId still selects it: the SELECT
    // 00A4020C020016 goes out first and the READ RECORD then names the current file.
    EXPECT_TRUE(card.gk.readRecord(RecordFile::byFileId(0x0016), 1, 2));
    EXPECT_EQ(card.sim.log, (std::vector<std::string>{"00A4020C020016", "00B2010402"}));
    EXPECT_EQ(card.gk.currentFileId(), 0x0016);
    EXPECT_EQ(card.gk.recordBuffer(), (Bytes{3, 3}));
}

TEST(CommandLayer, AFileThatCannotBeSelectedIsNotReadAndLeavesTheBuffer)
{
    Card card("geldkarte-eur.card");
    // Fills the buffer with 03 03 so the test can see that the later failed read leaves it
    // untouched.
    ASSERT_TRUE(card.gk.readRecord(RecordFile::byFileId(0x0016), 1, 2));
    card.sim.log.clear();
    EXPECT_FALSE(card.gk.readRecord(RecordFile::byFileId(0x0099), 1, 2));
    // Only the SELECT went out; no READ RECORD is sent for a file that could not be selected.
    EXPECT_EQ(card.sim.log, std::vector<std::string>{"00A4020C020099"});
    EXPECT_TRUE(card.gk.fileNotFound());
    EXPECT_EQ(card.gk.recordBuffer(), (Bytes{3, 3}));
    EXPECT_EQ(card.gk.currentFileId(), 0) << "the refused selection is forgotten";
}

TEST(CommandLayer, ShortIdentifiersLeaveTheSelectedFileAlone)
{
    Card card("geldkarte-eur.card");
    ASSERT_TRUE(card.gk.selectFile(0x0017));
    // byShortId(0) sends the same bytes as a read of the current file, sends no SELECT and leaves
    // currentFileId as it was.
    EXPECT_TRUE(card.gk.readRecord(RecordFile::byShortId(0), 1, 8));
    EXPECT_EQ(card.sim.log.back(), "00B2010408");
    EXPECT_EQ(card.gk.currentFileId(), 0x0017);
    card.sim.log.clear();
    // 32 needs six bits, so the read is refused before anything is sent.
    EXPECT_FALSE(card.gk.readRecord(RecordFile::byShortId(32), 1, 8));
    EXPECT_TRUE(card.sim.log.empty()) << "a short identifier has five bits";
}

TEST(CommandLayer, SelectFileNotesFileNotFoundOnlyFor6A82)
{
    for (const char* sw : {"6A82", "6982", "6A86"}) {
        SCOPED_TRACE(sw);
        // Each of the three status words refuses the SELECT of 0016; only 6A82 counts as file not
        // found.
        Card card("geldkarte-eur.card", {std::string("00A4020C020016 = ") + sw});
        EXPECT_FALSE(card.gk.selectFile(0x0016));
        EXPECT_EQ(card.gk.fileNotFound(), std::string(sw) == "6A82");
        EXPECT_FALSE(card.gk.selectFile(0x0016));
        // A refused selection is not remembered, so the second selectFile sends the SELECT again
        // and the log holds two commands.
        EXPECT_EQ(card.sim.log.size(), 2u) << "a refused selection is sent again";
    }
}

}  // namespace
}  // namespace zentavo
