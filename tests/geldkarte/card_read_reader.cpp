// A complete card read through the real stack: pcsc-lite, pcscd, the virtual
// reader and the card simulator, exactly as a user's reader is reached.

#include "card_commands.h"
#include "scripted_card.h"

#include "cardreader/ReaderManager.h"
#include "geldkarte/GeldKarte.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

namespace zentavo {
namespace {

// One card profile to run: the simulator's card file, the function giving the exact command list
// that reading it must produce, and whether open() must find the newer purse.
struct ReaderCase {
    const char* profile;
    std::vector<std::string> (*commands)();
    bool newer;
};

// gtest prints a parameter through this in failure messages; the profile name is enough to tell
// which card failed.
void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.profile;
}

class CardReadThroughReader : public testing::TestWithParam<ReaderCase> { };

TEST_P(CardReadThroughReader, SendsExactlyTheExpectedReadOnlyCommands)
{
    const ReaderCase& c = GetParam();
    testkit::SimCard sim(c.profile);
    // The simulated card must be in the virtual reader before pcsc-lite is asked for the device,
    // or there is no card to connect to.
    ASSERT_TRUE(sim.waitPresent());
    ReaderManager pcsc(Scope::User);
    ASSERT_TRUE(pcsc.active());
    Reader* device = pcsc.getDevice(sim.readerName());
    ASSERT_NE(device, nullptr);
    // Exclusive sharing keeps other PC/SC clients off the card, so the simulator's log holds only
    // this test's commands; 0 is the PC/SC success code.
    ASSERT_EQ(device->connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u);

    ReaderTransmitter reader(*device);
    GeldKarte card;
    card.device = &reader;
    ASSERT_TRUE(card.open());
    EXPECT_EQ(card.purseVersion2(), c.newer);
    const test::CardContents read = test::readWholeCard(card);
    EXPECT_EQ(read.failure, CardFailure::None);

    const std::vector<std::string> log = sim.log();
    EXPECT_EQ(log, c.commands());
    ASSERT_FALSE(log.empty());
    for (const std::string& command : log) {
        // rfind at position 0 is a prefix test: a command passes only if it begins with the SELECT
        // or the READ RECORD header that the expected lists use.
        const bool select = command.rfind("00A4", 0) == 0;
        const bool readRecord = command.rfind("00B2", 0) == 0;
        EXPECT_TRUE(select || readRecord) << "the card received " << command;
    }

    // The reader delivers the records unchanged: the same card read in-process decodes alike.
    test::ScriptedCard inProcess(c.profile);
    GeldKarte reference;
    reference.device = &inProcess;
    ASSERT_TRUE(reference.open());
    EXPECT_EQ(test::describe(read), test::describe(test::readWholeCard(reference)));
}

INSTANTIATE_TEST_SUITE_P(Cards, CardReadThroughReader,
                         testing::Values(ReaderCase{"geldkarte-eur.card", test::newerCardCommands, true},
                                         ReaderCase{"geldkarte-dm.card", test::olderCardCommands, false}),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                             // Fixed names per case, because gtest parameter names may hold only
                             // letters, digits and underscores, which the profile file names do
                             // not.
                             return std::string(info.param.newer ? "NewerEurCard" : "OlderDmCard");
                         });

}  // namespace
}  // namespace zentavo
