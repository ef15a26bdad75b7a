// The commands GeldKarte sends and what it makes of the answers, against the
// simulator's card logic in-process.

#include "card_commands.h"
#include "scripted_card.h"

#include "geldkarte/CardDataError.h"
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

struct Card {
    explicit Card(const std::string& profile, const std::vector<std::string>& answers = {})
        : sim(profile, answers)
    {
        gk.Device = &sim;
    }
    ScriptedCard sim;
    GeldKarte gk{true, true};
};

bool sent(const ScriptedCard& card, const std::string& command)
{
    return std::find(card.log.begin(), card.log.end(), command) != card.log.end();
}

// --- A complete read -------------------------------------------------------

TEST(CardRead, NewerCardGetsExactlyTheCommandTable)
{
    Card card("geldkarte-eur.card");
    ASSERT_TRUE(card.gk.Open());
    EXPECT_TRUE(card.gk.PurseVersion2());
    const test::CardContents c = test::ReadWholeCard(card.gk);
    EXPECT_EQ(card.sim.log, test::NewerCardCommands());

    EXPECT_EQ(c.version.Version, "0212000500314417");
    EXPECT_EQ(c.errorLog[1].Command, "0020");
    EXPECT_EQ(c.errorLog[1].StatusWord, "63C2");
    EXPECT_EQ(c.errorLog[1].Path, "3F0000160000");
    EXPECT_EQ(c.pin.Total, "3");
    EXPECT_FALSE(c.pin.Absent);
    EXPECT_EQ(c.identity.CardNumber, "4711081522");
    EXPECT_EQ(c.identity.Currency, "EUR");
    EXPECT_EQ(c.purseAccount.AccountNumber, "0012345678");
    EXPECT_EQ(c.amounts.Balance, 135.45);
    EXPECT_EQ(c.amounts.MaxBalance, 200.0);
    EXPECT_TRUE(std::all_of(c.loads.begin(), c.loads.end(), [](auto& e) { return e.Valid; }));
    EXPECT_TRUE(std::all_of(c.debits.begin(), c.debits.end(), [](auto& e) { return e.Valid; }));
    EXPECT_EQ(c.loads[0].Amount, 30.0);
    EXPECT_EQ(c.loads[0].Timestamp, MakeTimestamp(2003, 3, 14, 9, 58, 21));
    EXPECT_EQ(c.debits[14].Operation, "Abbuchen");
    EXPECT_EQ(c.debits[14].Balance, 47.15);
    EXPECT_EQ(c.debits[14].TerminalId, "2800000004711023001");
}

TEST(CardRead, OlderCardSendsBothPurseSelectsBeforeEveryPurseFile)
{
    Card card("geldkarte-dm.card");
    ASSERT_TRUE(card.gk.Open());
    EXPECT_FALSE(card.gk.PurseVersion2());
    const test::CardContents c = test::ReadWholeCard(card.gk);
    EXPECT_EQ(card.sim.log, test::OlderCardCommands());

    // The 22-byte identity still holds every field (the last one used is byte 21).
    EXPECT_EQ(c.identity.ShortBankCode, "370501");
    EXPECT_EQ(c.identity.CardNumber, "5909120437");
    EXPECT_EQ(c.identity.ValidUntil, "12.02");
    EXPECT_EQ(c.identity.ActivatedOn, "04.10.99");
    EXPECT_EQ(c.identity.CountryCode, "0280");
    EXPECT_EQ(c.identity.Currency, "DEM");
    EXPECT_EQ(c.identity.CurrencyQualifier, "01");
    EXPECT_EQ(c.amounts.Balance, 126.0);
    EXPECT_EQ(c.amounts.MaxTransaction, 400.0);
    EXPECT_TRUE(c.errorLog[0].Valid);
    EXPECT_FALSE(c.errorLog[1].Valid);
    // The unused load slot is skipped, the debit log ends after seven.
    EXPECT_TRUE(c.loads[1].Valid);
    EXPECT_FALSE(c.loads[2].Valid);
    EXPECT_TRUE(c.debits[6].Valid);
    EXPECT_FALSE(c.debits[7].Valid);
    // Older debit layout: amount at byte 6, terminal at 9, balance at 27, date at 30.
    EXPECT_EQ(c.debits[4].Amount, 5.60);
    EXPECT_EQ(c.debits[4].Balance, 99.0);
    EXPECT_EQ(c.debits[4].TerminalId, "2800000003011450210");
    EXPECT_EQ(c.debits[4].Timestamp, 36965 + 51725.0 / 86400);
}

TEST(CardRead, AskingAgainForAnyFileSendsNothing)
{
    for (const char* profile : {"geldkarte-eur.card", "geldkarte-dm.card"}) {
        SCOPED_TRACE(profile);
        Card card(profile);
        ASSERT_TRUE(card.gk.Open());
        const test::CardContents first = test::ReadWholeCard(card.gk);
        card.sim.log.clear();
        const test::CardContents again = test::ReadWholeCard(card.gk);
        EXPECT_TRUE(card.sim.log.empty());
        EXPECT_EQ(again.identity.CardNumber, first.identity.CardNumber);
        EXPECT_EQ(again.debits[3].Timestamp, first.debits[3].Timestamp);
        EXPECT_EQ(again.amounts.Balance, first.amounts.Balance);
    }
}

TEST(CardRead, NextCardIsOpenedFromTheMasterFileAndReadAfresh)
{
    Card first("geldkarte-eur.card");
    ASSERT_TRUE(first.gk.Open());
    test::ReadWholeCard(first.gk);

    // The same object, now pointed at a card whose amount record is missing.
    ScriptedCard next("geldkarte-no-pin.card", {"00B201C40C = 6A82"});
    first.gk.Device = &next;
    ASSERT_TRUE(first.gk.Open());
    EXPECT_EQ(next.log, (std::vector<std::string>{kSelectMf, kSelectPurseNewer}));
    EXPECT_EQ(first.gk.ReadIdentity().CardNumber, "9000312057");
    EXPECT_EQ(first.gk.ReadAmounts().Balance, 0.0) << "never the amounts of the card before";
    EXPECT_EQ(first.gk.ReadLoadLog()[1].Valid, false);
}

TEST(CardRead, OpenRefusesACardWithoutThePurse)
{
    Card card("not-geldkarte.card");
    EXPECT_FALSE(card.gk.Open());
    EXPECT_EQ(card.sim.log, (std::vector<std::string>{kSelectPurseNewer, kSelectPurseOlder}));
    EXPECT_EQ(card.gk.CurrentDfName(), GeldKarte::kSelectionLost);
}

TEST(CardRead, OpenRefusesACardWithoutMasterFile)
{
    Card card("geldkarte-eur.card", {"00A4000C = 6A82"});
    ASSERT_TRUE(card.gk.Open());
    card.sim.log.clear();
    EXPECT_FALSE(card.gk.Open());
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
    const Case cases[] = {
        {"card with PIN counter", "geldkarte-eur.card", {}, true, false},
        {"card without PIN counter file", "geldkarte-no-pin.card", {}, false, true},
        {"SELECT refused for another reason", "geldkarte-eur.card", {"00A4020C020016 = 6982"}, false, false},
        {"file there, record missing", "geldkarte-eur.card", {"00B2010402 = 6A83"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Card card(c.profile, c.answers);
        ASSERT_TRUE(card.gk.Open());
        const PinCounter pin = card.gk.ReadPinCounter();
        EXPECT_EQ(pin.Valid, c.valid);
        EXPECT_EQ(pin.Absent, c.absent);
        EXPECT_EQ(card.gk.FileNotFound(), c.absent);
    }
}

TEST(LoadLog, WithOneRecordStopsAfterTheFailingSecondRead)
{
    Card card("geldkarte-eur.card", {"00B202E421 = 6A83"});
    ASSERT_TRUE(card.gk.Open());
    const auto loads = card.gk.ReadLoadLog();
    EXPECT_TRUE(sent(card.sim, "00B202E421"));
    EXPECT_FALSE(sent(card.sim, "00B203E421"));
    EXPECT_TRUE(loads[0].Valid);
    EXPECT_FALSE(loads[1].Valid);
    EXPECT_FALSE(loads[2].Valid);
}

TEST(DebitLog, MalformedDigitsEndTheReadWithAConversionErrorAndKeepWhatCameBefore)
{
    // Debit record 3 with an amount of 00 0F 00.
    Card card("geldkarte-eur.card",
              {"00B203EC25 = 51 01 98 2800000005512308846F 00003321 000F00 000000 010980 0000 "
               "20030310191236 0000 9000"});
    ASSERT_TRUE(card.gk.Open());
    try {
        card.gk.ReadDebitLog();
        FAIL() << "no conversion error";
    } catch (const CardDataError& e) {
        EXPECT_EQ(e.Which(), CardDataError::Field::Amount);
        EXPECT_NE(std::string(e.what()).find("Abbuchungsprotokoll, Eintrag 3"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("00 0F 00"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(sent(card.sim, "00B204EC25"));
    card.sim.log.clear();
    const auto debits = card.gk.ReadDebitLog();
    EXPECT_TRUE(card.sim.log.empty()) << "a failed read is not repeated";
    EXPECT_TRUE(debits[1].Valid);
    EXPECT_FALSE(debits[2].Valid);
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
    const Case cases[] = {
        {"expected length only", 0xB2, 0x01, 0xE4, 0x21, {}, "00B201E421"},
        {"bare header", 0xA4, 0x00, 0x0C, -1, {}, "00A4000C"},
        {"data with its length in front", 0xA4, 0x02, 0x0C, -1, {0x00, 0x17}, "00A4020C020017"},
        {"expected length, then data", 0xB2, 0x01, 0x04, 0x02, {0xAB}, "00B2010402AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCard sim("geldkarte-eur.card", {std::string(c.command) + " = 01 02 03 90 00"});
        GeldKarte gk(true, true);
        gk.Device = &sim;
        const Bytes response = gk.SendCommand(0x00, c.ins, c.p1, c.p2, c.lengthMode, c.data);
        EXPECT_EQ(sim.log, std::vector<std::string>{c.command});
        EXPECT_EQ(response, (Bytes{1, 2, 3}));
        EXPECT_EQ(gk.LastStatusWord(), 0x9000);
        EXPECT_FALSE(gk.ExchangeFailed());
    }
}

TEST(CommandLayer, AnswersWithoutStatusWordOrWithoutReaderFailTheCommand)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        PcscResult failWith;
        bool throws;
        uint32_t claimLength;
        bool exchangeFailed;
    };
    const Case cases[] = {
        {"the reader reports an error", {}, 0x80100069, false, 0, true},
        {"the exchange raises an error", {}, 0, true, 0, true},
        // No status word is no answer: the reading cycle then stops as for a pulled card.
        {"an empty answer", {"00A4020C020017 ="}, 0, false, 0, true},
        {"a one-byte answer", {"00A4020C020017 = 90"}, 0, false, 0, true},
        {"a reader claiming more than the response area", {}, 0, false, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCard sim("geldkarte-eur.card", c.answers);
        sim.failWith = c.failWith;
        sim.throwOnTransmit = c.throws;
        sim.claimLength = c.claimLength;
        GeldKarte gk(true, true);
        gk.Device = &sim;
        const bool selected = gk.SelectFile(0x0017);
        EXPECT_EQ(gk.ExchangeFailed(), c.exchangeFailed);
        EXPECT_FALSE(selected);
        EXPECT_EQ(gk.LastStatusWord(), 0xFFFF);
        EXPECT_EQ(gk.CurrentFileId(), 0);
    }
}

TEST(CommandLayer, NoDeviceSendsNothingButKnownSelectionsStillAnswerTrue)
{
    Card card("geldkarte-eur.card");
    ASSERT_TRUE(card.gk.Open());
    card.gk.ReadPinCounter();  // leaves the master file and 0016 selected
    card.sim.log.clear();
    card.gk.Device = nullptr;

    EXPECT_FALSE(card.gk.ReadRecord(RecordFile::Current(), 1, 2));
    EXPECT_TRUE(card.gk.ExchangeFailed());
    EXPECT_EQ(card.gk.LastStatusWord(), 0xFFFF);
    EXPECT_TRUE(card.gk.SelectMasterFile());
    EXPECT_TRUE(card.gk.SelectFile(0x0016));
    EXPECT_TRUE(card.gk.ExchangeFailed()) << "a selection that sends nothing changes nothing";
    EXPECT_FALSE(card.gk.SelectPurse());
    EXPECT_FALSE(card.gk.ReadIdentity().Valid);
    EXPECT_TRUE(card.sim.log.empty());
}

TEST(CommandLayer, StatusOnlyAnswerToReadRecordGivesAnEmptyBufferAndFalse)
{
    Card card("geldkarte-eur.card", {"00B2010408 = 90 00"});
    ASSERT_TRUE(card.gk.Open());
    EXPECT_FALSE(card.gk.ReadVersion().Valid);
    EXPECT_TRUE(card.gk.RecordBuffer().empty());
    EXPECT_EQ(card.gk.LastStatusWord(), 0x9000);
}

TEST(CommandLayer, RecordOfARefusedReadStillLandsInTheBuffer)
{
    Card card("geldkarte-eur.card", {"00B2010408 = 01 02 62 82"});
    EXPECT_FALSE(card.gk.ReadRecord(RecordFile::FileId(0x0017), 1, 8));
    EXPECT_EQ(card.gk.RecordBuffer(), (Bytes{1, 2}));
}

TEST(CommandLayer, FileIdentifiersBelow32AreSelectedNotTakenAsShortIdentifiers)
{
    Card card("geldkarte-eur.card");
    ASSERT_TRUE(card.gk.SelectMasterFile());
    EXPECT_TRUE(card.gk.ReadRecord(RecordFile::FileId(0x0016), 1, 2));
    EXPECT_EQ(card.sim.log, (std::vector<std::string>{"00A4020C020016", "00B2010402"}));
    EXPECT_EQ(card.gk.CurrentFileId(), 0x0016);
    EXPECT_EQ(card.gk.RecordBuffer(), (Bytes{3, 3}));
}

TEST(CommandLayer, AFileThatCannotBeSelectedIsNotReadAndLeavesTheBuffer)
{
    Card card("geldkarte-eur.card");
    ASSERT_TRUE(card.gk.ReadRecord(RecordFile::FileId(0x0016), 1, 2));
    card.sim.log.clear();
    EXPECT_FALSE(card.gk.ReadRecord(RecordFile::FileId(0x0099), 1, 2));
    EXPECT_EQ(card.sim.log, std::vector<std::string>{"00A4020C020099"});
    EXPECT_TRUE(card.gk.FileNotFound());
    EXPECT_EQ(card.gk.RecordBuffer(), (Bytes{3, 3}));
    EXPECT_EQ(card.gk.CurrentFileId(), 0) << "the refused selection is forgotten";
}

TEST(CommandLayer, ShortIdentifiersLeaveTheSelectedFileAlone)
{
    Card card("geldkarte-eur.card");
    ASSERT_TRUE(card.gk.SelectFile(0x0017));
    EXPECT_TRUE(card.gk.ReadRecord(RecordFile::ShortId(0), 1, 8));
    EXPECT_EQ(card.sim.log.back(), "00B2010408");
    EXPECT_EQ(card.gk.CurrentFileId(), 0x0017);
    card.sim.log.clear();
    EXPECT_FALSE(card.gk.ReadRecord(RecordFile::ShortId(32), 1, 8));
    EXPECT_TRUE(card.sim.log.empty()) << "a short identifier has five bits";
}

TEST(CommandLayer, SelectFileNotesFileNotFoundOnlyFor6A82)
{
    for (const char* sw : {"6A82", "6982", "6A86"}) {
        SCOPED_TRACE(sw);
        Card card("geldkarte-eur.card", {std::string("00A4020C020016 = ") + sw});
        EXPECT_FALSE(card.gk.SelectFile(0x0016));
        EXPECT_EQ(card.gk.FileNotFound(), std::string(sw) == "6A82");
        EXPECT_FALSE(card.gk.SelectFile(0x0016));
        EXPECT_EQ(card.sim.log.size(), 2u) << "a refused selection is sent again";
    }
}

}  // namespace
}  // namespace zentavo
