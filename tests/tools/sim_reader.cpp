// The simulator behind the real pcscd: pulling the card after N commands.

#include "cardreader/ReaderManager.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

using namespace zentavo;

namespace {

// Sends SELECT of the master file (00 A4 00 0C) into a 256-byte buffer and returns the transmit
// result, 0 when the card answered.
PcscResult selectMasterFile(Reader& d)
{
    uint8_t cmd[] = {0x00, 0xA4, 0x00, 0x0C};
    uint8_t resp[256];
    uint32_t len = sizeof resp;
    return d.transmit(cmd, sizeof cmd, resp, len);
}

TEST(SimulatorDrop, PullsTheCardRightAfterTheNthCommandAndOnlyOnce)
{
    // Slot 1 with --drop-after 2: the simulator pulls the card after answering its second command,
    // so the third transmit fails and the log holds two commands.
    testkit::SimCard card("generic-t1.card", 1, {"--drop-after", "2"});
    ASSERT_TRUE(card.waitPresent());
    ReaderManager pcsc(Scope::User);
    Reader& d = *pcsc.getDevice(card.readerName());
    ASSERT_EQ(d.connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u);
    EXPECT_EQ(selectMasterFile(d), 0u);
    EXPECT_EQ(selectMasterFile(d), 0u);
    ASSERT_TRUE(card.waitAbsent());
    EXPECT_NE(selectMasterFile(d), 0u);
    EXPECT_EQ(card.log().size(), 2u);

    // After reinsertion the reader must be connected again. Five more commands make seven in the
    // log, with no second drop.
    card.insert();
    ASSERT_TRUE(card.waitPresent());
    ASSERT_EQ(d.connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(selectMasterFile(d), 0u) << "the reinserted card is not pulled again";
    EXPECT_EQ(card.log().size(), 7u);
}

}  // namespace
