// The card simulator's card: what it answers to each command of a profile.

#include "SimCard.h"

#include <gtest/gtest.h>

using sim::Bytes;
using sim::parseHex;
using sim::toHex;

namespace {

// Each test below depends on this layout: EF 0017 under the master file holds one eight-byte
// record, and the application with the nine-byte name on the df line holds EF 0101 with short
// identifier 17 (hex) and two records. A fixed answer replaces the card's own for selecting 0016.
const char* kProfile = R"(
# a test card
atr 3B 02 14 50
mf
ef 0017
record 0102030405060708   # version
ef 0004
record AA BB
df D2 76 00 00 25 45 50 02 00
ef 0101 sfi 17
record 11 22 33 44
record 55
answer 00 A4 02 0C 02 00 16 = 6A 81
)";

// Commands and answers are compared as hex text, so each table step reads as one APDU and its full
// response, status word included.
std::string ask(sim::SimCard& card, const char* command)
{
    return toHex(card.process(parseHex(command)));
}

TEST(SimCard, AnswersACommandSequenceLikeACard)
{
    sim::SimCard card(sim::parseProfile(kProfile));
    EXPECT_EQ(toHex(card.atr()), "3B021450");
    // The steps run in order on one card, so each sees the file left current by the ones before.
    // In 00B201BC18, P2 BC is short identifier 0x17 shifted left by three plus 4 (record number in
    // P1). It fails at the master file and succeeds once the application is selected.
    const struct {
        const char* command;
        const char* answer;
        const char* why;
    } steps[] = {
        {"00A4000C", "9000", "master file"},
        {"00A4020C020017", "9000", "file under the master file"},
        {"00B2010408", "01020304050607089000", "record of the current file"},
        {"00B2010404", "010203049000", "data cut to Le"},
        {"00B2010400", "01020304050607089000", "Le 0 asks for everything"},
        {"00B2020408", "6A83", "record missing"},
        {"00B201BC18", "6A82", "no file with that short identifier under the master file"},
        {"00A4020C020099", "6A82", "file missing"},
        {"00A4020C020016", "6A81", "a fixed answer from the profile"},
        {"00A4040C09D276000025455001 00", "6A82", "unknown application"},
        {"00A4040C09D276000025455002 00", "9000", "application by name"},
        {"00B201BC18", "112233449000", "record by short identifier"},
        {"00B2020400", "559000", "reading by short identifier made that file current"},
        {"00A4020C020017", "6A82", "the master file's files are not in the application"},
        {"80A4000C", "6E00", "another class"},
        {"00200000", "6D00", "an instruction the card does not know"},
        {"00A4", "6700", "too short"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(ask(card, s.command), s.answer) << s.why;
}

TEST(SimCard, ResetSelectsTheMasterFileAgain)
{
    sim::SimCard card(sim::parseProfile(kProfile));
    // Selecting the application hides the master file's files, as the table above shows, so only
    // the reset can make 0017 selectable again.
    ask(card, "00A4040C09D2760000254550 0200");
    card.reset();
    EXPECT_EQ(ask(card, "00A4020C020017"), "9000");
    // P2 00 lacks the 4 that marks P1 as a record number, hence 6A86.
    EXPECT_EQ(ask(card, "00B2010000"), "6A86") << "only record numbers in P1";
}

TEST(SimCardProfile, ErrorsNameTheLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"atr 3B 00\nrecord 01\n", "line 2: record outside a file"},
        {"atr 3B 0\n", "line 1: odd number of hex digits"},
        {"atr 3B 00\nef 0001\nrecord 0G\n", "line 3: not a hex digit"},
        {"atr 3B 00\nfile 0001\n", "line 2: unknown keyword 'file'"},
        {"mf\n", "no 'atr' line"},
    };
    // Each bad profile must throw std::runtime_error whose message contains the expected text, and
    // a profile that parses counts as a failure. Errors found on a line name that line, while the
    // missing atr line has no line to name.
    for (const auto& c : cases) {
        try {
            sim::parseProfile(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
