// How the reader layer reads pcsc-lite's answers: reader lists, card states,
// share modes and protocols.

#include "cardreader/ReaderRules.h"

#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zentavo;

namespace {

struct SplitCase {
    const char* name;
    std::string bytes;
    int result;
    std::vector<std::string> names;
};

const std::string kLongName(300, 'R');

const SplitCase kSplitCases[] = {
    {"two names each ended by an empty one", std::string("A\0\0B\0\0", 6), 0, {"A", "B"}},
    {"two names in the usual form", std::string("Reader 1\0Reader 2\0\0", 19), 0, {"Reader 1", "Reader 2"}},
    {"a list not ended by two NULs is malformed", std::string("A\0B", 3), -1, {}},
    {"a last byte that is not NUL is malformed", std::string("AB\0C", 4), -1, {}},
    {"a single NUL is an empty list", std::string("\0", 1), 0, {}},
    {"a single other byte is malformed", std::string("A", 1), -1, {}},
    {"no bytes is an empty list", std::string(), 0, {}},
    {"a name longer than 255 characters is cut", kLongName + std::string("\0\0", 2), 0, {std::string(255, 'R')}},
};

class MultiString : public testing::TestWithParam<SplitCase> {};

TEST_P(MultiString, SplitsIntoNames)
{
    const SplitCase& c = GetParam();
    std::vector<std::string> names = {"left over from before"};
    EXPECT_EQ(splitMultiString(c.bytes.data(), c.bytes.size(), &names), c.result);
    EXPECT_EQ(names, c.names);
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiString, testing::ValuesIn(kSplitCases), testkit::CaseName{});

TEST(MultiStringWithoutList, AnswersMinusOne)
{
    EXPECT_EQ(splitMultiString("A\0\0", 3, nullptr), -1);
}

struct StateCase {
    const char* name;
    DWORD eventState;
    bool reportMute;
    CardStateCode expected;
};

TEST(CardState, FollowsTheEventStateBits)
{
    const StateCase cases[] = {
        {"empty reader", SCARD_STATE_EMPTY, false, csEmpty},
        {"empty and present both set counts as empty", SCARD_STATE_EMPTY | SCARD_STATE_PRESENT, false, csEmpty},
        {"present and free", SCARD_STATE_PRESENT, false, csFree},
        {"present with the changed bit", SCARD_STATE_PRESENT | SCARD_STATE_CHANGED, false, csFree},
        {"held exclusively", SCARD_STATE_PRESENT | SCARD_STATE_EXCLUSIVE | SCARD_STATE_INUSE, false, csExclusive},
        {"in shared use", SCARD_STATE_PRESENT | SCARD_STATE_INUSE, false, csInUse},
        {"mute card without mute reports", SCARD_STATE_PRESENT | SCARD_STATE_MUTE, false, csFree},
        {"mute card with mute reports", SCARD_STATE_PRESENT | SCARD_STATE_MUTE, true, csMute},
        {"exclusive wins over mute", SCARD_STATE_PRESENT | SCARD_STATE_MUTE | SCARD_STATE_EXCLUSIVE, true, csExclusive},
        {"neither empty nor present", SCARD_STATE_UNAVAILABLE, false, csUndetermined},
        {"nothing at all", 0, false, csUndetermined},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardStateFromEventState(c.eventState, c.reportMute), c.expected) << c.name;
}

TEST(ShareModes, MapToPcscModesAndMarkers)
{
    struct {
        int selector;
        bool valid;
        DWORD pcsc;
        uint8_t marker;
        uint8_t cardState;
    } const cases[] = {
        {smShared, true, SCARD_SHARE_SHARED, 2, 2},
        {smExclusive, true, SCARD_SHARE_EXCLUSIVE, 3, 1},
        {smDirect, true, SCARD_SHARE_DIRECT, 0, 0},
        {3, false, 0, 0, 0},
        {-1, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ShareMode m = mapShareMode(c.selector);
        EXPECT_EQ(m.valid, c.valid) << c.selector;
        if (!c.valid)
            continue;
        EXPECT_EQ(m.pcsc, c.pcsc) << c.selector;
        EXPECT_EQ(m.marker, c.marker) << c.selector;
        EXPECT_EQ(m.cardState, c.cardState) << c.selector;
    }
}

TEST(Protocols, PreferredSetFollowsTheRequestedElements)
{
    struct {
        const char* name;
        ProtocolSet set;
        DWORD preferred;
        bool processor;
    } const cases[] = {
        {"T=0 and T=1", ptT0 | ptT1, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, true},
        {"T=1 alone", ptT1, SCARD_PROTOCOL_T1, true},
        {"raw", ptRaw, SCARD_PROTOCOL_RAW, true},
        {"undefined replaces every other preference", ptT0 | ptT1 | ptUndefined, SCARD_PROTOCOL_UNDEFINED, true},
        {"memory card alone asks no processor protocol", ptMemory, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(preferredProtocols(c.set), c.preferred) << c.name;
        EXPECT_EQ(wantsProcessorCard(c.set), c.processor) << c.name;
    }
}

TEST(Protocols, ActiveProtocolBecomesTheDevicesProtocol)
{
    EXPECT_EQ(protocolFromActive(SCARD_PROTOCOL_T0, protoNone), protoT0);
    EXPECT_EQ(protocolFromActive(SCARD_PROTOCOL_T1, protoNone), protoT1);
    EXPECT_EQ(protocolFromActive(SCARD_PROTOCOL_RAW, protoNone), protoRaw);
    EXPECT_EQ(protocolFromActive(0, protoT1), protoT1) << "an unnamed protocol keeps the previous one";
}

TEST(ReaderNames, CompareWithoutLetterCase)
{
    EXPECT_TRUE(sameReaderName("Virtual PCD 00 00", "VIRTUAL pcd 00 00"));
    EXPECT_FALSE(sameReaderName("Virtual PCD 00 00", "Virtual PCD 00 01"));
    EXPECT_FALSE(sameReaderName("Reader", "Reader "));
    EXPECT_FALSE(sameReaderName("Leser \xC4", "Leser \xE4")) << "only ASCII letters fold";
}

}  // namespace
