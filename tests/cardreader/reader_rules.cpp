// How the reader layer reads pcsc-lite's answers: reader lists, card states,
// share modes and protocols.

#include "cardreader/ReaderRules.h"

#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zentavo;

namespace {

// One splitMultiString case: the raw bytes, the expected return (0 for a good list, -1 for a
// malformed one) and the names expected afterwards.
struct SplitCase {
    const char* name;
    std::string bytes;
    int result;
    std::vector<std::string> names;
};

// 300 characters, so the last case shows a name cut to 255.
const std::string kLongName(300, 'R');

// Each input is built with an explicit length because the literals hold NUL bytes and would
// otherwise stop at the first one. Malformed cases, such as a list ending in a letter or a lone
// non-NUL byte, must give -1 and no names.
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

class MultiString : public testing::TestWithParam<SplitCase> { };

TEST_P(MultiString, SplitsIntoNames)
{
    const SplitCase& c = GetParam();
    // The vector starts non-empty to show that splitMultiString replaces its contents rather than
    // appending. This holds for malformed input too, where the expected list is empty.
    std::vector<std::string> names = {"left over from before"};
    EXPECT_EQ(splitMultiString(c.bytes.data(), c.bytes.size(), &names), c.result);
    EXPECT_EQ(names, c.names);
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiString, testing::ValuesIn(kSplitCases), testkit::CaseName{});

TEST(MultiStringWithoutList, AnswersMinusOne)
{
    // A well-formed list still gives -1 when there is no vector to fill.
    EXPECT_EQ(splitMultiString("A\0\0", 3, nullptr), -1);
}

struct StateCase {
    const char* name;
    DWORD eventState;
    bool reportMute;
    CardState expected;
};

// The cases trace the precedence. EMPTY wins over PRESENT, and EXCLUSIVE wins over INUSE and MUTE.
// MUTE counts only when reportMute is true, and the CHANGED bit is ignored. A state with neither
// EMPTY nor PRESENT, including 0, is Undetermined.
TEST(CardState, FollowsTheEventStateBits)
{
    const StateCase cases[] = {
        {"empty reader", SCARD_STATE_EMPTY, false, CardState::Empty},
        {"empty and present both set counts as empty", SCARD_STATE_EMPTY | SCARD_STATE_PRESENT, false,
         CardState::Empty},
        {"present and free", SCARD_STATE_PRESENT, false, CardState::Free},
        {"present with the changed bit", SCARD_STATE_PRESENT | SCARD_STATE_CHANGED, false, CardState::Free},
        {"held exclusively", SCARD_STATE_PRESENT | SCARD_STATE_EXCLUSIVE | SCARD_STATE_INUSE, false,
         CardState::Exclusive},
        {"in shared use", SCARD_STATE_PRESENT | SCARD_STATE_INUSE, false, CardState::InUse},
        {"mute card without mute reports", SCARD_STATE_PRESENT | SCARD_STATE_MUTE, false, CardState::Free},
        {"mute card with mute reports", SCARD_STATE_PRESENT | SCARD_STATE_MUTE, true, CardState::Mute},
        {"exclusive wins over mute", SCARD_STATE_PRESENT | SCARD_STATE_MUTE | SCARD_STATE_EXCLUSIVE, true,
         CardState::Exclusive},
        {"neither empty nor present", SCARD_STATE_UNAVAILABLE, false, CardState::Undetermined},
        {"nothing at all", 0, false, CardState::Undetermined},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardStateFromEventState(c.eventState, c.reportMute), c.expected) << c.name;
}

// Each of the three defined modes maps to its SCARD_SHARE value, a ConnectionMarker and the card
// state it implies; Direct implies neither a marker nor a state. Selectors 3 and -1 must come back
// invalid, and for them only the valid flag is checked.
TEST(ShareModes, MapToPcscModesAndMarkers)
{
    struct {
        ShareMode mode;
        bool valid;
        DWORD pcsc;
        ConnectionMarker marker;
        CardState cardState;
    } const cases[] = {
        {ShareMode::Shared, true, SCARD_SHARE_SHARED, ConnectionMarker::OwnShared, CardState::InUse},
        {ShareMode::Exclusive, true, SCARD_SHARE_EXCLUSIVE, ConnectionMarker::OwnExclusive, CardState::Exclusive},
        {ShareMode::Direct, true, SCARD_SHARE_DIRECT, ConnectionMarker::None, CardState::Unknown},
        {ShareMode(3), false, 0, ConnectionMarker::None, CardState::Unknown},
        {ShareMode(-1), false, 0, ConnectionMarker::None, CardState::Unknown},
    };
    for (const auto& c : cases) {
        const ShareModeMapping m = mapShareMode(c.mode);
        // The mode's number labels a failing case, since these cases carry no name.
        const int selector = int(c.mode);
        EXPECT_EQ(m.valid, c.valid) << selector;
        if (!c.valid)
            continue;
        EXPECT_EQ(m.pcsc, c.pcsc) << selector;
        EXPECT_EQ(m.marker, c.marker) << selector;
        EXPECT_EQ(m.cardState, c.cardState) << selector;
    }
}

// Undefined replaces the whole preferred set. A set asking only for Memory yields no PC/SC
// protocol and no processor card.
TEST(Protocols, PreferredSetFollowsTheRequestedElements)
{
    struct {
        const char* name;
        ProtocolSet set;
        DWORD preferred;
        bool processor;
    } const cases[] = {
        {"T=0 and T=1", Protocol::T0 | Protocol::T1, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, true},
        {"T=1 alone", Protocol::T1, SCARD_PROTOCOL_T1, true},
        {"raw", Protocol::Raw, SCARD_PROTOCOL_RAW, true},
        {"undefined replaces every other preference", Protocol::T0 | Protocol::T1 | Protocol::Undefined,
         SCARD_PROTOCOL_UNDEFINED, true},
        {"memory card alone asks no processor protocol", Protocol::Memory, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(preferredProtocols(c.set), c.preferred) << c.name;
        EXPECT_EQ(wantsProcessorCard(c.set), c.processor) << c.name;
    }
}

TEST(Protocols, ActiveProtocolBecomesTheDevicesProtocol)
{
    EXPECT_EQ(protocolFromActive(SCARD_PROTOCOL_T0, ConnectedProtocol::None), ConnectedProtocol::T0);
    EXPECT_EQ(protocolFromActive(SCARD_PROTOCOL_T1, ConnectedProtocol::None), ConnectedProtocol::T1);
    EXPECT_EQ(protocolFromActive(SCARD_PROTOCOL_RAW, ConnectedProtocol::None), ConnectedProtocol::Raw);
    // An active value of 0 names none of the protocols, so the previous one passed as the second
    // argument comes back.
    EXPECT_EQ(protocolFromActive(0, ConnectedProtocol::T1), ConnectedProtocol::T1)
        << "an unnamed protocol keeps the previous one";
}

TEST(ReaderNames, CompareWithoutLetterCase)
{
    // Only letter case is ignored: a trailing space makes two names differ, and bytes outside
    // ASCII must match exactly.
    EXPECT_TRUE(sameReaderName("Virtual PCD 00 00", "VIRTUAL pcd 00 00"));
    EXPECT_FALSE(sameReaderName("Virtual PCD 00 00", "Virtual PCD 00 01"));
    EXPECT_FALSE(sameReaderName("Reader", "Reader "));
    EXPECT_FALSE(sameReaderName("Leser \xC4", "Leser \xE4")) << "only ASCII letters fold";
}

}  // namespace
