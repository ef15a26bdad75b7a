// What a device knows about the reader and the card after a connect: through
// the real pcscd with the card simulator for processor cards, and through the
// stand-in vendor library beside this test for memory cards.

#include "cardreader/Atr.h"
#include "cardreader/ReaderManager.h"
#include "tests/cardreader/mcard_standin.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace zentavo;

namespace {

using Bytes = std::vector<uint8_t>;

// Turns a case sentence into a test parameter name by replacing every character that is not a
// letter or digit with an underscore, so "a T1 card" becomes "a_T1_card". The cast to uint8_t
// keeps bytes above 0x7F from reaching isalnum as negative values.
std::string caseName(const char* sentence)
{
    std::string name;
    for (const char* p = sentence; *p; ++p)
        name += std::isalnum(uint8_t(*p)) ? *p : '_';
    return name;
}

// The ATR a card profile gives the simulator.
Bytes profileAtr(const std::string& profile)
{
    // Reads the profile from the test data and uses its first line starting with "atr "; a profile
    // without such a line gives an empty ATR.
    std::istringstream in(testkit::readFile(testkit::dataPath("cards/" + profile)));
    std::string line;
    while (std::getline(in, line)) {
        // rfind from position 0 only matches at the start, so this is a prefix test.
        if (line.rfind("atr ", 0) != 0)
            continue;
        Bytes atr;
        std::istringstream hex(line.substr(4));
        std::string token;
        // Hex tokens are read up to a token starting with '#', so a trailing comment on the atr
        // line is not read as a byte.
        while (hex >> token && token[0] != '#')
            atr.push_back(uint8_t(std::stoul(token, nullptr, 16)));
        return atr;
    }
    return {};
}

// One call of the manager's onError. Tests keep these calls so they can check which device
// reported, in which context and with which code.
struct Report {
    Reader* sender;
    std::string context;
    PcscResult code;
};

class CardInfoTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A harness with port 0 stops the setup here, so no test runs without it.
        ASSERT_NE(testkit::Harness::get().port, 0);
        pcsc_ = std::make_unique<ReaderManager>(Scope::User);
        ASSERT_TRUE(pcsc_->active()) << "error " << std::hex << pcsc_->lastError();
        // Every report is collected in reports_, and most tests end by expecting that list to be
        // empty.
        pcsc_->onError = [this](Reader* sender, const std::string& context, PcscResult code) {
            reports_.push_back({sender, context, code});
        };
    }

    // The device the manager holds for the reader the simulated card sits in.
    Reader& deviceFor(const testkit::SimCard& card)
    {
        Reader* device = pcsc_->getDevice(card.readerName());
        if (!device)
            ADD_FAILURE() << "no device for " << card.readerName();
        return *device;
    }

    std::unique_ptr<ReaderManager> pcsc_;
    std::vector<Report> reports_;
};

// ---------------------------------------------------------------------------
// Processor cards

void expectAtrPart(const CardInfo& info, const Bytes& atrBytes)
{
    // The record is checked against a fresh parse of the same bytes by Atr, so this compares what
    // the connect copied rather than testing the parser again.
    const Atr atr(atrBytes.data(), atrBytes.size());
    EXPECT_EQ(info.atrLength, atrBytes.size());
    // The record keeps 63 ATR bytes with zeros behind them, and a byte at index 63 besides.
    Bytes stored(info.atrBytes, info.atrBytes + 63);
    Bytes expected = atrBytes;
    expected.resize(63, 0);
    EXPECT_EQ(stored, expected) << "the ATR, zero behind it";
    // For these profiles the parser keeps its text, so that text's length equals the ATR's byte
    // count.
    EXPECT_EQ(info.atrBytes[63], atrBytes.size()) << "the length of the parser's ATR text";
    EXPECT_EQ(info.ts, atr.TS);
    EXPECT_EQ(info.t0, atr.T0);
    EXPECT_EQ(info.histLength, atr.histLength);
    EXPECT_TRUE(std::equal(atr.histBytes.begin(), atr.histBytes.end(), info.histBytes));
    for (int i = 0; i < 8; ++i) {
        // The trace names the group in any failure among the four expectations below.
        SCOPED_TRACE("group " + std::to_string(i + 1));
        EXPECT_EQ(info.ta[i], atr.TA[size_t(i)]);
        EXPECT_EQ(info.tb[i], atr.TB[size_t(i)]);
        EXPECT_EQ(info.tc[i], atr.TC[size_t(i)]);
        EXPECT_EQ(info.td[i], atr.TD[size_t(i)]);
    }
}

// These fields are filled only by a memory-card connect, so a processor card must leave them at
// their defaults.
void expectNoMemoryPart(const CardInfo& info)
{
    EXPECT_EQ(info.memoryCardText, "");
    EXPECT_EQ(info.memoryHead, 0u);
    EXPECT_TRUE(info.zoneSizes.empty());
    EXPECT_EQ(info.totalSize, 0u);
    EXPECT_TRUE(info.secondValues.empty());
}

// The record with the protocol name and the ATR part taken out.
CardInfo readerAndTimingPart(CardInfo info)
{
    // The record is taken by value, and every protocol and ATR field is reset to what a default
    // record holds. Comparing the result with CardInfo{} then checks only the reader and timing
    // fields. Array fields are copied from a default-constructed record.
    const CardInfo empty;
    info.protocolName.clear();
    info.atrLength = 0;
    std::copy(std::begin(empty.atrBytes), std::end(empty.atrBytes), info.atrBytes);
    info.histLength = 0;
    std::copy(std::begin(empty.histBytes), std::end(empty.histBytes), info.histBytes);
    // This is 0 and not -1: a default record holds 0 here, even though Atr itself marks an absent
    // TS with -1.
    info.ts = info.t0 = 0;
    for (int i = 0; i < 8; ++i)
        info.ta[i] = info.tb[i] = info.tc[i] = info.td[i] = 0;
    return info;
}

struct ProcessorCase {
    const char* name;
    const char* profile;
    ConnectedProtocol protocol;
    const char* protocolName;
};

void PrintTo(const ProcessorCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each profile must make the simulator's card end up in the listed protocol when both T0 and T1
// are offered.
const ProcessorCase kProcessorCards[] = {
    {"a T1 card", "generic-t1.card", ConnectedProtocol::T1, "T1"},
    {"a T0 card", "generic-t0.card", ConnectedProtocol::T0, "T0"},
};

class ProcessorCardInfo : public CardInfoTest, public testing::WithParamInterface<ProcessorCase> { };

TEST_P(ProcessorCardInfo, DescribesTheReaderAndTheCardsAtr)
{
    const ProcessorCase& c = GetParam();
    // The simulated card lives as long as this object, and waitPresent waits until pcscd sees it
    // in its reader.
    testkit::SimCard card(c.profile);
    ASSERT_TRUE(card.waitPresent());
    Reader& device = deviceFor(card);

    // Offering both protocols lets the card's ATR decide which one is used, and a result of 0
    // means the connect succeeded.
    ASSERT_EQ(device.connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u);
    EXPECT_EQ(device.protocol(), c.protocol);
    const CardInfo& info = device.cardInfo();
    EXPECT_EQ(info.protocolName, c.protocolName);
    expectAtrPart(info, profileAtr(c.profile));
    expectNoMemoryPart(info);
    // The virtual reader answers none of the reader and timing attributes,
    // which leaves every one of them 0 or empty without failing the connect.
    EXPECT_TRUE(readerAndTimingPart(info) == CardInfo{});
    EXPECT_TRUE(reports_.empty());
}

INSTANTIATE_TEST_SUITE_P(Cards, ProcessorCardInfo, testing::ValuesIn(kProcessorCards),
                         [](const auto& info) { return caseName(info.param.name); });

TEST_F(CardInfoTest, ANewCardInTheReaderStartsFromAClearedRecord)
{
    // An optional holds the card, so it can be removed with reset and a different card created in
    // the same reader.
    std::optional<testkit::SimCard> card;
    card.emplace("generic-t1.card");
    ASSERT_TRUE(card->waitPresent());
    Reader& device = deviceFor(*card);
    ASSERT_EQ(device.connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u);
    // TD1 of 0x01 shows the record was filled from the T1 card, which makes the later check of the
    // T0 card meaningful.
    ASSERT_EQ(device.cardInfo().td[0], 0x01) << "the T1 card names its protocol in TD1";

    // pcscd keeps a removed card's exclusive hold until its handle is
    // disconnected, so let go of the card before it is swapped.
    ASSERT_EQ(device.disconnect(0), 0u);
    card.reset();
    card.emplace("generic-t0.card");
    ASSERT_TRUE(card->waitPresent());
    ASSERT_EQ(device.connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u);
    EXPECT_EQ(device.cardInfo().protocolName, "T0");
    expectAtrPart(device.cardInfo(), profileAtr("generic-t0.card"));

    // With autoCardInfo off, a connect still clears the record but does not fill it, so the T0
    // card's data must be gone.
    pcsc_->autoCardInfo = false;
    ASSERT_EQ(device.disconnect(0), 0u);
    ASSERT_EQ(device.connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u);
    EXPECT_TRUE(device.cardInfo() == CardInfo{}) << "cleared, and not filled again";
}

// ---------------------------------------------------------------------------
// Memory cards

TEST_F(CardInfoTest, AMemoryCardConnectWithoutLibraryFailsAndIsReported)
{
    // The harness reader has no memory-card library, so a memory connect must fail with
    // 0xFFFFFFFF, leave no handle and send exactly one report.
    Reader* found = pcsc_->getDevice(testkit::Harness::get().readerName[0]);
    ASSERT_NE(found, nullptr);
    Reader& device = *found;
    EXPECT_FALSE(device.hasMemoryCardLibrary());
    EXPECT_EQ(device.memoryCardLibraryName(), "");

    EXPECT_EQ(device.connect(Protocol::Memory, ShareMode::Exclusive), 0xFFFFFFFFu);
    EXPECT_EQ(device.handle(), 0);
    EXPECT_EQ(device.protocol(), ConnectedProtocol::None);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].sender, &device);
    EXPECT_EQ(reports_[0].context, "Reader::connect");
    EXPECT_EQ(reports_[0].code, 0xFFFFFFFFu);
}

// A vendor answer: a leading byte, then values of type T.
template <typename T>
StandinAnswer listAnswer(uint8_t first, const std::vector<T>& values)
{
    // The length counts the leading byte plus the values, and the values are copied in host byte
    // order. The first field is 0 here; kNotAnswered sets it non-zero for an attribute the library
    // does not answer.
    StandinAnswer answer{0, uint32_t(1 + values.size() * sizeof(T)), {first}};
    if (!values.empty())
        std::memcpy(answer.bytes + 1, values.data(), values.size() * sizeof(T));
    return answer;
}

// The first `count` values of such an answer.
template <typename T>
std::vector<T> answerValues(const StandinAnswer& answer, size_t count)
{
    // The values are read back with memcpy because bytes + 1 need not be aligned for T.
    std::vector<T> values(count);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(&values[i], answer.bytes + 1 + i * sizeof(T), sizeof(T));
    return values;
}

StandinAnswer textAnswer(const std::string& text)
{
    // The length includes the terminating NUL. With an embedded NUL, as in "SLE 4428\0old", all
    // thirteen bytes are copied, but the record must keep only the text before the first NUL.
    StandinAnswer answer{0, uint32_t(text.size() + 1), {}};
    std::memcpy(answer.bytes, text.c_str(), text.size() + 1);
    return answer;
}

constexpr StandinAnswer kNotAnswered{0x80100022, 0, {}};

// Distinct consecutive values fill an answer, so any value dropped or moved would show up.
std::vector<uint32_t> sequence(size_t count, uint32_t first)
{
    std::vector<uint32_t> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = first + uint32_t(i);
    return values;
}

std::vector<uint16_t> sequence16(size_t count, uint16_t first)
{
    std::vector<uint16_t> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = uint16_t(first + i);
    return values;
}

struct MemoryCase {
    const char* name;
    StandinAnswer text, protocol, zones, seconds;
    uint8_t memory[4];
    // expected
    const char* cardText;
    const char* protocolName;
    size_t zoneCount;    // the first values of the zone answer
    size_t secondCount;  // the first values of the second answer
};

void PrintTo(const MemoryCase& c, std::ostream* os)
{
    *os << c.name;
}

// In the overflow cases, the leading byte claims more values than the answer carries, for example
// 30 zones against 25 values (1 + 25 * 4 = 101 bytes). Only the values actually present are
// expected. In the wrap case, 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits.
const MemoryCase kMemoryCards[] = {
    {"a card with two zones and two second values",
     textAnswer("SLE 4442"),
     textAnswer("I2C"),
     listAnswer<uint32_t>(2, {256, 1024}),
     listAnswer<uint16_t>(4, {3, 8}),
     {0xA2, 0x13, 0x10, 0x91},
     "SLE 4442",
     "I2C",
     2,
     2},
    {"a text ends at its first NUL",
     textAnswer(std::string("SLE 4428\0old", 12)),
     textAnswer("3-wire"),
     listAnswer<uint32_t>(1, {1024}),
     listAnswer<uint16_t>(0, {}),
     {1, 2, 3, 4},
     "SLE 4428",
     "3-wire",
     1,
     0},
    {"a zone count of 0 gives no zones and size 0",
     textAnswer("empty"),
     textAnswer("I2C"),
     listAnswer<uint32_t>(0, {}),
     listAnswer<uint16_t>(2, {7}),
     {},
     "empty",
     "I2C",
     0,
     1},
    {"a zone count beyond the answer keeps the 25 values that fit",
     textAnswer("big"),
     textAnswer("I2C"),
     listAnswer<uint32_t>(30, sequence(25, 100)),
     listAnswer<uint16_t>(1, {9}),
     {},
     "big",
     "I2C",
     25,
     0},
    {"a second-value length beyond the answer keeps the 50 values that fit",
     textAnswer("many"),
     textAnswer("I2C"),
     listAnswer<uint32_t>(1, {64}),
     listAnswer<uint16_t>(254, sequence16(50, 1)),
     {},
     "many",
     "I2C",
     1,
     50},
    {"zone sizes add up in 32 bits",
     textAnswer("wrap"),
     textAnswer("I2C"),
     listAnswer<uint32_t>(2, {0xFFFFFFF0, 0x20}),
     listAnswer<uint16_t>(0, {}),
     {},
     "wrap",
     "I2C",
     2,
     0},
    {"attributes the library does not answer stay empty",
     kNotAnswered,
     kNotAnswered,
     kNotAnswered,
     kNotAnswered,
     {5, 6, 7, 8},
     "",
     "",
     0,
     0},
};

constexpr SCARDHANDLE kStandinHandle = 0x5A17;
constexpr const char* kLamberixReader = "LAMBERIX Memory Reader 00 00";

class MemoryCardTest : public CardInfoTest {
protected:
    // A reader whose name asks for the vendor library; the complete stand-in
    // lies in this test's own folder, where the binding looks first.
    void SetUp() override
    {
        CardInfoTest::SetUp();
        if (HasFatalFailure())
            return;
        device_ = std::make_unique<Reader>(*pcsc_, kLamberixReader);
        card_ = standinCard(device_->memoryCardLibraryHandle());
        ASSERT_NE(card_, nullptr) << "the stand-in library did not load";
        card_->handle = kStandinHandle;
        card_->connectResult = 0;
    }

    void insert(const MemoryCase& c)
    {
        // Each case's answers replace all four attributes, so nothing from a previous case carries
        // over into the next one.
        card_->attributes[mcaCardText] = c.text;
        card_->attributes[mcaProtocolName] = c.protocol;
        card_->attributes[mcaZoneSizes] = c.zones;
        card_->attributes[mcaSecondValues] = c.seconds;
        std::memcpy(card_->memory, c.memory, sizeof c.memory);
    }

    std::unique_ptr<Reader> device_;
    StandinCard* card_ = nullptr;
};

class MemoryCardInfo : public MemoryCardTest, public testing::WithParamInterface<MemoryCase> { };

TEST_P(MemoryCardInfo, ComesFromTheVendorLibrary)
{
    const MemoryCase& c = GetParam();
    insert(c);

    ASSERT_EQ(device_->connect(Protocol::Memory, ShareMode::Exclusive), 0u);
    EXPECT_EQ(device_->protocol(), ConnectedProtocol::Memory);
    EXPECT_EQ(device_->handle(), kStandinHandle);
    // The connect must pass the manager's context, the reader name and the exclusive share mode
    // through to the library.
    EXPECT_EQ(card_->connectContext, pcsc_->context());
    EXPECT_STREQ(card_->connectReader, kLamberixReader);
    EXPECT_EQ(card_->connectShareMode, uint32_t(SCARD_SHARE_EXCLUSIVE));
    // The memory head must be read from zone 0 at offset 0.
    EXPECT_EQ(card_->readZone, 0);
    EXPECT_EQ(card_->readOffset, 0u);

    const CardInfo& info = device_->cardInfo();
    EXPECT_EQ(info.memoryCardText, c.cardText);
    EXPECT_EQ(info.protocolName, c.protocolName);

    const std::vector<uint32_t> zones = answerValues<uint32_t>(c.zones, c.zoneCount);
    EXPECT_EQ(info.zoneSizes, zones);
    // The total is summed in uint32_t, so it wraps the same way as the record's total; in the wrap
    // case it is 0x10.
    uint32_t total = 0;
    for (uint32_t z : zones)
        total += z;
    EXPECT_EQ(info.totalSize, total);
    EXPECT_EQ(info.secondValues, answerValues<uint16_t>(c.seconds, c.secondCount));

    uint32_t head;
    // The head is the four memory bytes as one host-order value; on a little-endian host, {1, 2,
    // 3, 4} gives 0x04030201.
    std::memcpy(&head, c.memory, sizeof head);
    EXPECT_EQ(info.memoryHead, head);

    // A memory card has no ATR here, and pcscd knows nothing of the vendor's
    // handle, so the reader part stays empty as for a reader without attributes.
    EXPECT_EQ(info.atrLength, 0);
    EXPECT_EQ(info.ts, 0);
    EXPECT_EQ(info.td[0], 0);
    EXPECT_EQ(info.friendlyName, "");
    EXPECT_EQ(info.channelId, 0u);
    EXPECT_TRUE(reports_.empty());
}

INSTANTIATE_TEST_SUITE_P(Cards, MemoryCardInfo, testing::ValuesIn(kMemoryCards),
                         [](const auto& info) { return caseName(info.param.name); });

TEST_F(MemoryCardTest, ASecondConnectKeepsNothingOfTheFirstCard)
{
    insert(kMemoryCards[0]);
    ASSERT_EQ(device_->connect(Protocol::Memory, ShareMode::Shared), 0u);
    ASSERT_EQ(device_->cardInfo().zoneSizes.size(), 2u);

    // The last case answers no attribute, but its memory bytes {5, 6, 7, 8} still give a head.
    insert(kMemoryCards[std::size(kMemoryCards) - 1]);  // answers nothing
    ASSERT_EQ(device_->connect(Protocol::Memory, ShareMode::Shared), 0u);
    // The expected record is a default one except for the head, so any zone or text kept from the
    // first card breaks the equality.
    CardInfo expected;
    expected.memoryHead = device_->cardInfo().memoryHead;  // the one thing this card gives
    EXPECT_TRUE(device_->cardInfo() == expected);
}

TEST_F(MemoryCardTest, TheDeviceKeepsTheLibraryUntilItIsUnloaded)
{
    EXPECT_TRUE(device_->hasMemoryCardLibrary());
    EXPECT_EQ(device_->memoryCardLibraryName(), "MCARDLBX.DLL");

    ASSERT_EQ(device_->connect(Protocol::Memory, ShareMode::Exclusive), 0u);
    EXPECT_EQ(device_->disconnect(2), 0u);
    EXPECT_EQ(card_->disconnectHandle, kStandinHandle) << "disconnected through the library";
    EXPECT_EQ(card_->disconnectDisposition, 2u);
    EXPECT_EQ(device_->handle(), 0);

    // The first unload returns 0 and a second one returns 1 because nothing is loaded. Without the
    // library, a memory connect fails until loadMemoryCardLibrary brings it back.
    EXPECT_EQ(device_->unloadMemoryCardLibrary(), 0u);
    EXPECT_FALSE(device_->hasMemoryCardLibrary());
    EXPECT_EQ(device_->memoryCardLibraryName(), "");
    EXPECT_EQ(device_->memoryCardLibraryHandle(), nullptr);
    EXPECT_EQ(device_->unloadMemoryCardLibrary(), 1u);
    EXPECT_EQ(device_->connect(Protocol::Memory, ShareMode::Exclusive), 0xFFFFFFFFu);

    EXPECT_EQ(device_->loadMemoryCardLibrary(), 0u);
    EXPECT_TRUE(device_->hasMemoryCardLibrary());
}

}  // namespace
