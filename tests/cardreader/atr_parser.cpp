// The answer-to-reset parser: the character structure of ISO/IEC 7816-3 with
// the parser's own habits, and a comparison with pyscard over the ATRs that
// pcsc-tools knows.

#include "cardreader/Atr.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using zentavo::Atr;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes hexBytes(const std::string& hex)
{
    Bytes bytes;
    std::istringstream in(hex);
    std::string token;
    while (in >> token)
        bytes.push_back(uint8_t(std::stoul(token, nullptr, 16)));
    return bytes;
}

std::string hexText(const uint8_t* bytes, size_t length)
{
    std::string text;
    char buf[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        text += buf;
    }
    return text;
}

std::string hexText(const std::string& chars)
{
    return hexText(reinterpret_cast<const uint8_t*>(chars.data()), chars.size());
}

// The interface characters as "TA1=25 TB1=00 TD1=81 ...": absent ones (-1)
// are left out, anything else is shown, so a wrong "absent" value shows up.
std::string interfaceCharacters(const Atr& atr)
{
    std::string text;
    const std::pair<const char*, const std::array<int32_t, 8>*> kinds[] = {
        {"TA", &atr.TA}, {"TB", &atr.TB}, {"TC", &atr.TC}, {"TD", &atr.TD}};
    for (int group = 0; group < 8; ++group)
        for (const auto& [kind, values] : kinds) {
            const int32_t v = (*values)[size_t(group)];
            if (v == -1)
                continue;
            char buf[32];
            std::snprintf(buf, sizeof buf, "%s%s%d=%02X", text.empty() ? "" : " ", kind, group + 1, v);
            text += buf;
        }
    return text;
}

Bytes padded(const std::string& head, size_t length, const std::string& filler = "00")
{
    Bytes bytes = hexBytes(head);
    const uint8_t fill = hexBytes(filler).front();
    bytes.resize(length, fill);
    return bytes;
}

std::string zeros(size_t count)
{
    return hexText(Bytes(count, 0).data(), count);
}

struct AtrCase {
    const char* name;
    Bytes atr;
    size_t lengthGiven;  // what the caller passes; the byte count when 0
    int atrLength;
    bool textKept;  // atrText still holds the ATR
    int ts;
    int t0;
    std::string interface;
    std::string hist;
    int tck;
    std::string rest;
};

void PrintTo(const AtrCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int no = -1;

const AtrCase kAtrCases[] = {
    // name, ATR, length given, atrLength, text kept, TS, T0, interface characters, historical, TCK, rest
    {"a bare TS and T0 have nothing after them", hexBytes("3B 00"), 0, 2, true, 0x3B, 0x00, "", "", no, ""},
    {"an ATR of TS alone has no T0", hexBytes("3B"), 0, 1, true, 0x3B, no, "", "", no, ""},
    {"the inverse convention is read like the direct one", hexBytes("3F 65 25 00 2C 09 69 90 00"), 0, 9, true, 0x3F,
     0x65, "TB1=25 TC1=00", "2C 09 69 90 00", no, ""},
    {"historical bytes follow T0 directly without interface characters", hexBytes("3B 02 14 50"), 0, 4, true, 0x3B,
     0x02, "", "14 50", no, ""},
    {"a chain of TDs ends at a TD without high bits, and the next byte completes the check", hexBytes("3B 80 80 01 01"),
     0, 5, true, 0x3B, 0x80, "TD1=80 TD2=01", "", 0x01, ""},
    {"all four interface characters of a group are read in the order TA TB TC TD", hexBytes("3B F1 11 22 33 01 41 E7"),
     0, 8, true, 0x3B, 0xF1, "TA1=11 TB1=22 TC1=33 TD1=01", "41", no, "E7"},
    {"a T=1 card with ten historical bytes and its check character",
     hexBytes("3B 8A 01 5A 45 4E 54 41 56 4F 53 49 4D 81"), 0, 14, true, 0x3B, 0x8A, "TD1=01",
     "5A 45 4E 54 41 56 4F 53 49 4D", 0x81, ""},
    {"a byte that does not complete the check stays in the rest", hexBytes("3B 81 01 41 00"), 0, 5, true, 0x3B, 0x81,
     "TD1=01", "41", no, "00"},
    {"bytes after an accepted check character are the rest", hexBytes("3B 81 01 41 C1 90 00"), 0, 7, true, 0x3B, 0x81,
     "TD1=01", "41", 0xC1, "90 00"},
    {"a T=0 card gets a check character too when the next byte happens to complete it", hexBytes("3B 01 41 40"), 0, 4,
     true, 0x3B, 0x01, "", "41", 0x40, ""},
    {"protocol numbers in TD are not looked at", hexBytes("3B 80 0E 8E"), 0, 4, true, 0x3B, 0x80, "TD1=0E", "", 0x8E,
     ""},
    {"too few historical bytes are shortened to what is there", hexBytes("3B 05 41 42"), 0, 4, true, 0x3B, 0x05, "",
     "41 42", no, ""},
    {"eight groups of interface characters are still read", hexBytes("3B 80 80 80 80 80 80 80 80 01"), 0, 10, true,
     0x3B, 0x80, "TD1=80 TD2=80 TD3=80 TD4=80 TD5=80 TD6=80 TD7=80 TD8=01", "", no, ""},
    {"a ninth group leaves only the stored bytes", hexBytes("3B 80 80 80 80 80 80 80 80 80 10 00"), 0, 12, false, no,
     no, "", "", no, ""},
    {"a TD announcing a missing TD leaves only the stored bytes", hexBytes("3B 81 80"), 0, 3, false, no, no, "", "", no,
     ""},
    {"an ATR of two bytes stops before the interface characters T0 announces", hexBytes("3B 80"), 0, 2, true, 0x3B,
     0x80, "", "", no, ""},
    {"a wrong TS keeps the bytes and parses nothing", hexBytes("3A 00"), 0, 2, true, no, no, "", "", no, ""},
    {"63 bytes are the most an ATR may have", padded("3B 0F", 63), 0, 63, true, 0x3B, 0x0F, "", zeros(15), no,
     zeros(46)},
    {"an ATR of 64 bytes is not kept at all", padded("3B 0F", 64), 0, 0, false, no, no, "", "", no, ""},
    {"an empty ATR is not kept", Bytes{}, 0, 0, false, no, no, "", "", no, ""},
    {"only the low byte of the length counts", padded("3B 00", 258, "FF"), 258, 2, true, 0x3B, 0x00, "", "", no, ""},
    {"a length of 256 counts as none", padded("3B 00", 256), 256, 0, false, no, no, "", "", no, ""},
};

class AtrStructure : public testing::TestWithParam<AtrCase> { };

TEST_P(AtrStructure, FieldsMatchTheCharacterStructure)
{
    const AtrCase& c = GetParam();
    const size_t given = c.lengthGiven ? c.lengthGiven : c.atr.size();
    const Atr atr(c.atr.data(), given);

    EXPECT_EQ(atr.atrLength, c.atrLength);
    const Bytes kept(c.atr.begin(), c.atr.begin() + c.atrLength);
    EXPECT_EQ(hexText(atr.atrBytes.data(), atr.atrBytes.size()),
              hexText(padded(hexText(kept.data(), kept.size()), Atr::kMaxAtr).data(), Atr::kMaxAtr))
        << "the stored bytes, zero behind them";
    EXPECT_EQ(hexText(atr.atrText), c.textKept ? hexText(kept.data(), kept.size()) : "");
    EXPECT_EQ(atr.TS, c.ts);
    EXPECT_EQ(atr.T0, c.t0);
    EXPECT_EQ(interfaceCharacters(atr), c.interface);

    const Bytes hist = hexBytes(c.hist);
    EXPECT_EQ(atr.histLength, int(hist.size()));
    EXPECT_EQ(hexText(atr.histBytes.data(), atr.histBytes.size()),
              hexText(padded(c.hist, Atr::kMaxHist).data(), Atr::kMaxHist))
        << "the historical bytes, zero behind them";
    EXPECT_EQ(hexText(atr.histText), c.hist);

    EXPECT_EQ(atr.TCK, c.tck);
    const Bytes rest = hexBytes(c.rest);
    EXPECT_EQ(atr.restLength, int(rest.size()));
    EXPECT_EQ(hexText(atr.restBytes.data(), size_t(atr.restLength)), c.rest);
    EXPECT_EQ(hexText(atr.restText), c.rest);
}

INSTANTIATE_TEST_SUITE_P(Cases, AtrStructure, testing::ValuesIn(kAtrCases),
                         [](const testing::TestParamInfo<AtrCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(uint8_t(*p)) ? *p : '_';
                             return name;
                         });

TEST(AtrClearing, ClearParsedKeepsTheStoredBytesAndForgetsTheRest)
{
    const Bytes bytes = hexBytes("3B 81 01 41 C1 90 00");
    Atr atr(bytes.data(), bytes.size());
    atr.clearParsed();
    EXPECT_EQ(atr.atrLength, 7);
    EXPECT_EQ(hexText(atr.atrBytes.data(), 7), "3B 81 01 41 C1 90 00");
    EXPECT_EQ(atr.atrText, "");
    EXPECT_EQ(atr.TS, -1);
    EXPECT_EQ(atr.TD[0], -1);
    EXPECT_EQ(atr.TCK, -1);
    EXPECT_EQ(atr.histLength, 0);
    EXPECT_EQ(atr.restLength, 0);
    EXPECT_EQ(atr.restText, "");

    atr.clear();
    EXPECT_EQ(atr.atrLength, 0);
    EXPECT_EQ(atr.atrBytes[0], 0);
}

// ---------------------------------------------------------------------------
// pyscard, an independent parser, over every ATR without wildcards in the list
// that pcsc-tools ships.

// A line of the list that is one complete ATR, not a pattern.
bool isPlainAtr(const std::string& line, Bytes& bytes)
{
    if (line.empty() || line[0] == '#' || line[0] == '\t' || line[0] == ' ')
        return false;
    std::istringstream in(line);
    std::string token;
    bytes.clear();
    while (in >> token) {
        if (token.size() != 2 || !std::isxdigit(uint8_t(token[0])) || !std::isxdigit(uint8_t(token[1])))
            return false;  // ".." and "[...]" stand for several ATRs
        bytes.push_back(uint8_t(std::stoul(token, nullptr, 16)));
    }
    return !bytes.empty();
}

std::vector<Bytes> plainAtrsOfTheList()
{
    std::ifstream list(ZENTAVO_SMARTCARD_LIST);
    std::vector<Bytes> atrs;
    std::string line;
    Bytes bytes;
    while (std::getline(list, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (isPlainAtr(line, bytes))
            atrs.push_back(bytes);
    }
    return atrs;
}

// pyscard's view of each ATR, one line each, from the script beside this test.
std::vector<std::string> pyscardView(const std::vector<Bytes>& atrs, int& exitStatus)
{
    testkit::TempDir dir;
    const std::string input = dir.file("atrs.txt");
    {
        std::ofstream out(input);
        for (const Bytes& atr : atrs)
            out << hexText(atr.data(), atr.size()) << '\n';
    }
    const std::string command =
        std::string(ZENTAVO_SYSTEM_PYTHON " " ZENTAVO_CARDREADER_TESTS "/pyscard_atr_view.py '") + input + "'";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        exitStatus = -1;
        return lines;
    }
    std::string line;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    exitStatus = pclose(pipe);
    return lines;
}

// "TA=25,-,-" as one value per group, -1 where pyscard has None.
std::vector<int> groupValues(const std::string& list)
{
    std::vector<int> values;
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(item == "-" ? -1 : int(std::stoul(item, nullptr, 16)));
    return values;
}

struct PyscardAtr {
    bool refused = false;
    int ts = -1;
    int t0 = -1;
    std::map<std::string, std::vector<int>> groups;  // "TA".."TD"
    std::string hist;
    size_t end = 0;  // bytes up to the last historical byte
    int tck = -1;
    std::string sum;
};

PyscardAtr parsePyscard(const std::string& line)
{
    PyscardAtr view;
    std::istringstream in(line);
    std::string status;
    in >> status;
    if (status != "ok") {
        view.refused = true;
        return view;
    }
    std::string ts, t0, field;
    in >> ts >> t0;
    view.ts = int(std::stoul(ts, nullptr, 16));
    view.t0 = int(std::stoul(t0, nullptr, 16));
    while (in >> field) {
        const size_t eq = field.find('=');
        const std::string key = field.substr(0, eq);
        const std::string value = field.substr(eq + 1);
        if (key == "TA" || key == "TB" || key == "TC" || key == "TD")
            view.groups[key] = groupValues(value);
        else if (key == "H")
            view.hist = value == "-" ? "" : value;
        else if (key == "END")
            view.end = size_t(std::stoul(value));
        else if (key == "TCK")
            view.tck = value == "-" ? -1 : int(std::stoul(value, nullptr, 16));
        else if (key == "SUM")
            view.sum = value;
    }
    return view;
}

std::string compactHex(const uint8_t* bytes, size_t length)
{
    std::string text = hexText(bytes, length);
    std::erase(text, ' ');
    return text;
}

// What both parsers define alike:
//  - TS and T0, every TAi..TDi and the historical bytes (both shorten too few
//    historical bytes to what is there);
//  - an ATR pyscard refuses (a TS other than 3B or 3F, interface characters
//    running past the end) is one Atr parses nothing of: its TS stays -1;
//  - TCK where the ATR ends at or right after the check character's place:
//    pyscard calls the last byte TCK and says whether it completes the
//    exclusive-or, Atr takes it exactly when it does.
// Left out, because the two definitions differ there:
//  - ATRs of fewer than two bytes: pyscard needs T0 to say anything;
//  - ATRs longer than 63 bytes, which Atr does not keep at all;
//  - ATRs with interface characters in a ninth group, where Atr stops;
//  - TCK when more bytes follow its place: pyscard then sees no TCK at all,
//    while Atr still takes the byte at its place if it completes the check.
std::vector<std::string> differences(const Bytes& bytes, const PyscardAtr& py, int& excluded)
{
    std::vector<std::string> found;
    const Atr atr(bytes.data(), bytes.size());
    auto differ = [&](const std::string& what, long ours, long theirs) {
        if (ours != theirs)
            found.push_back(what + ": Atr " + std::to_string(ours) + ", pyscard " + std::to_string(theirs));
    };
    if (py.refused) {
        differ("TS of a refused ATR", atr.TS, -1);
        return found;
    }
    differ("TS", atr.TS, py.ts);
    differ("T0", atr.T0, py.t0);
    for (const char* kind : {"TA", "TB", "TC", "TD"}) {
        const std::vector<int>& theirs = py.groups.at(kind);
        const std::array<int32_t, 8>& ours = kind[1] == 'A' ? atr.TA
            : kind[1] == 'B'                                ? atr.TB
            : kind[1] == 'C'                                ? atr.TC
                                                            : atr.TD;
        for (size_t i = 0; i < 8; ++i)
            differ(std::string(kind) + std::to_string(i + 1), ours[i], i < theirs.size() ? theirs[i] : -1);
    }
    const std::string ourHist = compactHex(atr.histBytes.data(), size_t(atr.histLength));
    if (ourHist != py.hist)
        found.push_back("historical bytes: Atr " + ourHist + ", pyscard " + py.hist);

    if (bytes.size() > py.end + 1) {
        ++excluded;  // bytes after the check character's place
        return found;
    }
    differ("TCK", atr.TCK, py.sum == "ok" ? py.tck : -1);
    return found;
}

bool hasNinthGroup(const PyscardAtr& py)
{
    for (const auto& [kind, values] : py.groups)
        for (size_t i = 8; i < values.size(); ++i)
            if (values[i] != -1)
                return true;
    return false;
}

TEST(AtrAgainstPyscard, AgreesOnEveryPlainAtrPcscToolsKnows)
{
    std::vector<Bytes> atrs = plainAtrsOfTheList();
    ASSERT_FALSE(atrs.empty()) << ZENTAVO_SMARTCARD_LIST
                               << " holds no ATRs; is pcsc-tools installed (scripts/install-deps)?";
    std::erase_if(atrs, [](const Bytes& atr) { return atr.size() < 2 || atr.size() > Atr::kMaxAtr; });

    int exitStatus = 0;
    const std::vector<std::string> views = pyscardView(atrs, exitStatus);
    ASSERT_EQ(exitStatus, 0) << "pyscard did not run; is python3-pyscard installed (scripts/install-deps)?";
    ASSERT_EQ(views.size(), atrs.size());

    int compared = 0;
    int tckLeftOut = 0;
    std::vector<std::string> report;
    for (size_t i = 0; i < atrs.size(); ++i) {
        const PyscardAtr py = parsePyscard(views[i]);
        if (!py.refused && hasNinthGroup(py))
            continue;
        ++compared;
        for (const std::string& d : differences(atrs[i], py, tckLeftOut))
            if (report.size() < 20)
                report.push_back(hexText(atrs[i].data(), atrs[i].size()) + ": " + d);
    }
    RecordProperty("compared", compared);
    RecordProperty("tck_left_out", tckLeftOut);
    EXPECT_GT(compared, int(atrs.size()) * 9 / 10) << "most ATRs of the list must be compared";
    std::string all;
    for (const std::string& line : report)
        all += line + "\n";
    EXPECT_TRUE(report.empty()) << "first differences:\n" << all;
}

}  // namespace
