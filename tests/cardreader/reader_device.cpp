// Readers and cards through the real stack: pcscd, vsmartcard's virtual reader
// and the card simulator.

#include "cardreader/ReaderManager.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zentavo;
using testkit::SimCard;

namespace {

// One onError call, kept so a test can check sender, context and code afterwards.
struct Report {
    Reader* sender;
    std::string context;
    PcscResult code;
};

class RealReader : public testing::Test {
protected:
    void SetUp() override
    {
        // The harness must have started the card simulator before any test here.
        ASSERT_NE(testkit::Harness::get().port, 0);
        pcsc = std::make_unique<ReaderManager>(Scope::User);
        ASSERT_TRUE(pcsc->active()) << "LastError " << std::hex << pcsc->lastError();
        // Installed after construction, so errors raised while the manager is created are not
        // collected; each test starts with no reports.
        pcsc->onError = [this](Reader* s, const std::string& c, PcscResult code) { reports.push_back({s, c, code}); };
    }

    Reader& reader(int slot) { return *pcsc->getDevice(testkit::Harness::get().readerName[slot]); }

    // Offers 256 bytes with len as capacity in and length out; on success the response is trimmed
    // to len, on failure emptied.
    PcscResult transmit(Reader& d, std::vector<uint8_t> cmd, std::vector<uint8_t>& response)
    {
        response.assign(256, 0);
        uint32_t len = 256;
        PcscResult rc = d.transmit(cmd.data(), uint32_t(cmd.size()), response.data(), len);
        response.resize(rc == 0 ? len : 0);
        return rc;
    }

    std::unique_ptr<ReaderManager> pcsc;
    std::vector<Report> reports;
};

TEST_F(RealReader, ListsBothVirtualReadersInOrder)
{
    // Both readers in the harness's order, with one status-thread entry each.
    ASSERT_EQ(pcsc->deviceCount(), 2);
    EXPECT_EQ(pcsc->devices(0)->name(), testkit::Harness::get().readerName[0]);
    EXPECT_EQ(pcsc->devices(1)->name(), testkit::Harness::get().readerName[1]);
    EXPECT_EQ(pcsc->devices(1)->index(), 1);
    EXPECT_EQ(pcsc->statusThread()->entryCount(), 2u);
}

TEST_F(RealReader, CardStateFollowsTheCardAndOtherPrograms)
{
    // getCardState asks now; cardState() is the value connect and disconnect keep, as the last
    // check of this test shows.
    EXPECT_EQ(reader(0).getCardState(), CardState::Empty);
    SimCard card("generic-t1.card");
    ASSERT_TRUE(card.waitPresent());
    EXPECT_EQ(reader(0).getCardState(), CardState::Free);
    EXPECT_EQ(reader(1).getCardState(), CardState::Empty) << "the other slot stays empty";

    // Another program holds the card exclusively.
    testkit::OtherProgram other(card.readerName(), SCARD_SHARE_EXCLUSIVE);
    ASSERT_EQ(other.result(), SCARD_S_SUCCESS);
    EXPECT_EQ(reader(0).getCardState(), CardState::Exclusive);
    // With the card held exclusively elsewhere, connect gives pcsc-lite's sharing violation code.
    EXPECT_EQ(reader(0).connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive),
              PcscResult(SCARD_E_SHARING_VIOLATION));
    other.letGo();
    EXPECT_EQ(reader(0).getCardState(), CardState::Free);
    EXPECT_EQ(reader(0).cardState(), CardState::Unknown) << "the query never touches cardState()";
}

TEST_F(RealReader, ConnectsWithTheProtocolTheCardOffers)
{
    struct {
        const char* profile;
        ConnectedProtocol protocol;
    } const cases[] = {
        {"generic-t1.card", ConnectedProtocol::T1},
        {"generic-t0.card", ConnectedProtocol::T0},
    };
    for (const auto& c : cases) {
        SimCard card(c.profile);
        ASSERT_TRUE(card.waitPresent()) << c.profile;
        Reader& d = reader(0);
        ASSERT_EQ(d.connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u) << c.profile;
        EXPECT_EQ(d.protocol(), c.protocol) << c.profile;
        EXPECT_EQ(d.cardState(), CardState::Exclusive) << c.profile;
        // The status thread marks this program's own connection: OwnExclusive after connect,
        // OwnDisconnect after disconnect.
        EXPECT_EQ(pcsc->statusThread()->marker(0), ConnectionMarker::OwnExclusive) << c.profile;
        EXPECT_EQ(d.getCardState(), CardState::Exclusive) << c.profile;
        EXPECT_EQ(d.disconnect(SCARD_LEAVE_CARD), 0u) << c.profile;
        EXPECT_EQ(pcsc->statusThread()->marker(0), ConnectionMarker::OwnDisconnect) << c.profile;
        EXPECT_EQ(d.handle(), 0) << c.profile;
        EXPECT_EQ(d.protocol(), ConnectedProtocol::None) << c.profile;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(RealReader, TransmitReturnsTheCardsAnswerAndTheCardSawExactlyTheCommand)
{
    SimCard card("generic-t1.card");
    ASSERT_TRUE(card.waitPresent());
    Reader& d = reader(0);
    ASSERT_EQ(d.connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u);
    // Cleared after connect so the log holds only the commands sent below.
    card.clearLog();

    std::vector<uint8_t> r;
    // ISO 7816-4 SELECT and READ RECORD commands; the status word is part of the returned data.
    ASSERT_EQ(transmit(d, {0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x01}, r), 0u);
    EXPECT_EQ(r, (std::vector<uint8_t>{0x90, 0x00}));
    ASSERT_EQ(transmit(d, {0x00, 0xB2, 0x02, 0x04, 0x00}, r), 0u);
    EXPECT_EQ(r, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x90, 0x00}))
        << "record data with SW1 SW2 at its end";
    ASSERT_EQ(transmit(d, {0x00, 0xB2, 0x09, 0x04, 0x00}, r), 0u);
    // A card error status still comes back with code 0.
    EXPECT_EQ(r, (std::vector<uint8_t>{0x6A, 0x83})) << "a missing record is the card's answer, not a failure";
    EXPECT_EQ(card.log(), (std::vector<std::string>{"00A4020C020001", "00B2020400", "00B2090400"}));
}

TEST_F(RealReader, TransmitBeforeConnectSendsNothing)
{
    SimCard card("generic-t1.card");
    ASSERT_TRUE(card.waitPresent());
    std::vector<uint8_t> r;
    // Code 1 is the private "not connected" code; it is reported with sender and context, and
    // nothing reaches the card.
    EXPECT_EQ(transmit(reader(0), {0x00, 0xA4, 0x00, 0x0C}, r), 1u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].context, "Reader::transmit");
    EXPECT_EQ(reports[0].sender, &reader(0));
    EXPECT_EQ(reports[0].code, 1u);
    EXPECT_TRUE(card.log().empty());
}

TEST_F(RealReader, ACardPulledOutMakesTransmitFailWithThePlatformsCode)
{
    SimCard card("generic-t1.card");
    ASSERT_TRUE(card.waitPresent());
    Reader& d = reader(0);
    ASSERT_EQ(d.connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u);
    card.pull();
    ASSERT_TRUE(card.waitAbsent());

    std::vector<uint8_t> r;
    // After the card is pulled the code comes from pcsc-lite, lies in the 0x8010xxxx range, and is
    // both reported and kept as lastError.
    PcscResult rc = transmit(d, {0x00, 0xA4, 0x00, 0x0C}, r);
    EXPECT_NE(rc, 0u);
    EXPECT_NE(rc, 1u) << "the platform's code, not the private one";
    EXPECT_EQ(rc & 0xFFFF0000u, 0x80100000u) << std::hex << rc;
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().context, "Reader::transmit");
    EXPECT_EQ(reports.back().code, rc);
    EXPECT_EQ(pcsc->lastError(), rc);
    EXPECT_EQ(d.getCardState(), CardState::Empty);

    card.insert();  // the next connect replaces the dead handle
    ASSERT_TRUE(card.waitPresent());
    ASSERT_EQ(d.connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u);
    ASSERT_EQ(transmit(d, {0x00, 0xA4, 0x00, 0x0C}, r), 0u);
    EXPECT_EQ(r, (std::vector<uint8_t>{0x90, 0x00}));
}

TEST_F(RealReader, BadConnectAndDisconnectRequestsAreRefusedAndReported)
{
    SimCard card("generic-t1.card");
    ASSERT_TRUE(card.waitPresent());
    Reader& d = reader(0);
    // An empty protocol set and share mode 3 are refused before pcsc-lite is asked and reported
    // without sender; disconnect while not connected gives 1, and Memory with no library for this
    // reader gives all ones.
    EXPECT_EQ(d.connect(ProtocolSet{}, ShareMode::Exclusive), kScardEInvalidParameter);
    EXPECT_EQ(d.connect(Protocol::T0 | Protocol::T1, ShareMode(3)), kScardEInvalidParameter);
    EXPECT_EQ(d.disconnect(SCARD_LEAVE_CARD), 1u) << "not connected";
    EXPECT_EQ(d.connect(Protocol::Memory, ShareMode::Exclusive), 0xFFFFFFFFu)
        << "no memory-card library for this reader";
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].sender, nullptr) << "a bad request is reported without sender";
    EXPECT_EQ(reports[1].sender, nullptr);
    EXPECT_EQ(reports[2].context, "Reader::disconnect");
    EXPECT_EQ(reports[3].context, "Reader::connect");
    EXPECT_EQ(reports[3].sender, &d);

    ASSERT_EQ(d.connect(Protocol::T0 | Protocol::T1, ShareMode::Shared), 0u);
    // Disposition 7 is outside the accepted values.
    EXPECT_EQ(d.disconnect(7), kScardEInvalidParameter);
    EXPECT_NE(d.handle(), 0) << "a refused disconnect keeps the connection";
    // A shared connection shows as InUse, not Exclusive.
    EXPECT_EQ(d.cardState(), CardState::InUse);
}

TEST_F(RealReader, AfterALeaveCardDisconnectAnotherProgramCanTakeTheCard)
{
    SimCard card("generic-t1.card");
    ASSERT_TRUE(card.waitPresent());
    ASSERT_EQ(reader(0).connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u);
    ASSERT_EQ(reader(0).disconnect(SCARD_LEAVE_CARD), 0u);

    testkit::OtherProgram other(card.readerName(), SCARD_SHARE_EXCLUSIVE);

    EXPECT_EQ(other.result(), SCARD_S_SUCCESS);
    other.letGo();
}

// Without pcscd the manager cannot establish its context. The socket is looked
// up once per process, so this runs in a child of its own.
TEST(NoPcscd, CreationIsInactiveWithCode6)
{
    // The variable is set inside the child before the manager is made, so the child's first socket
    // lookup sees the missing path; exit code 0 only when the manager is inactive with the
    // NoContext code.
    EXPECT_EXIT(
        {
            setenv("PCSCLITE_CSOCK_NAME", "/nonexistent/pcscd.comm", 1);
            ReaderManager pcsc(Scope::User);
            std::exit(!pcsc.active() && pcsc.lastError() == code(ReaderError::NoContext) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
