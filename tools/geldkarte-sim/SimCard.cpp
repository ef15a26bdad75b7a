/*
 * Implements the simulated card: it parses a text profile into applications, elementary files and
 * records, then answers command APDUs against that profile. process looks first for an exact fixed
 * answer, then checks the length and class, then dispatches SELECT and READ RECORD. Those two move
 * the shared selection state: currentDf_, an index into profile_.dfs, and currentEf_, a pointer
 * into that application's file list. reset returns to the master file, and SELECT of the master
 * file calls it too.
 */
#include "SimCard.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sim {
namespace {

constexpr uint8_t kInsSelect = 0xA4;      // ISO 7816-4 SELECT
constexpr uint8_t kInsReadRecord = 0xB2;  // ISO 7816-4 READ RECORD

// Splits a status word into SW1 and SW2, e.g. 0x6A82 becomes {0x6A, 0x82}.
Bytes status(uint16_t sw)
{
    return {uint8_t(sw >> 8), uint8_t(sw & 0xFF)};
}

// The status word follows the data, as in every response with data: a record 01 02 read
// successfully gives 01 02 90 00.
Bytes withStatus(Bytes data, uint16_t sw)
{
    data.push_back(uint8_t(sw >> 8));
    data.push_back(uint8_t(sw & 0xFF));
    return data;
}

// Lc and the data of a short command APDU, if the command carries any.
Bytes commandData(const Bytes& command)
{
    // Only a short Lc of one byte is read. A command needs the 4-byte header, Lc and at least one
    // data byte, so a 5-byte command (whose fifth byte is Le) has no data, and an Lc that runs
    // past the end also gives none. Example: 00 A4 04 00 02 3F 00 has Lc 2 and data 3F 00.
    if (command.size() < 6)
        return {};
    size_t lc = command[4];
    if (command.size() < 5 + lc)
        return {};
    return Bytes(command.begin() + 5, command.begin() + 5 + lc);
}

// Everything from the first '#' on is dropped, so a '#' anywhere on a line ends its content.
std::string stripComment(const std::string& line)
{
    return line.substr(0, line.find('#'));
}

}  // namespace

// Blanks may fall anywhere, even between the two digits of one byte: "3F 0 0" gives {0x3F, 0x00}.
// An empty or all-blank text gives no bytes.
Bytes parseHex(const std::string& text)
{
    Bytes out;
    int high = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument(std::string("not a hex digit: '") + c + "'");
        int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
        if (high < 0) {
            high = v;
            continue;
        }
        out.push_back(uint8_t(high << 4 | v));
        high = -1;
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return out;
}

std::string toHex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 0x0F];
    }
    return s;
}

CardProfile parseProfile(const std::string& text)
{
    CardProfile p;
    // dfs[0] is pushed before parsing, so index 0 is always the master file, and files listed
    // before any df line land there.
    p.dfs.push_back({});  // the master file
    size_t df = 0;
    // ef points into p.dfs[df].files. It is set to null on mf and df lines, so a record line after
    // them throws rather than writing into a file of another application. An ef line reassigns it
    // right after its push_back, which may move the earlier files.
    ElementaryFile* ef = nullptr;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    try {
        while (std::getline(in, line)) {
            ++lineNo;
            std::istringstream words(stripComment(line));
            std::string keyword;
            if (!(words >> keyword))
                continue;
            std::string rest;
            // rest keeps the blank after the keyword; parseHex skips it, and for ef lines the
            // stream extraction does.
            std::getline(words, rest);
            if (keyword == "atr") {
                p.atr = parseHex(rest);
            } else if (keyword == "mf") {
                df = 0;
                ef = nullptr;
            } else if (keyword == "df") {
                p.dfs.push_back({parseHex(rest), {}});
                df = p.dfs.size() - 1;
                ef = nullptr;
            } else if (keyword == "ef") {
                std::istringstream args(rest);
                std::string fid, word, sfi;
                // "ef 0017 sfi 17" gives fid 0x0017 and sfi 0x17, while "ef 0017" leaves sfi
                // empty. An "sfi" with no value, or a digit that is not hex, makes stoul throw,
                // and the catch below reports that with the line number.
                args >> fid >> word >> sfi;
                ElementaryFile file;
                file.fid = uint16_t(std::stoul(fid, nullptr, 16));
                if (word == "sfi")
                    file.sfi = uint8_t(std::stoul(sfi, nullptr, 16));
                else if (!word.empty())
                    throw std::invalid_argument("expected 'sfi' after the file identifier");
                p.dfs[df].files.push_back(file);
                ef = &p.dfs[df].files.back();
            } else if (keyword == "record") {
                if (!ef)
                    throw std::invalid_argument("record outside a file");
                ef->records.push_back(parseHex(rest));
            } else if (keyword == "answer") {
                auto eq = rest.find('=');
                if (eq == std::string::npos)
                    throw std::invalid_argument("answer needs 'command = response'");
                // The key is the exact command bytes, so a later answer line for the same command
                // replaces the earlier one.
                p.answers[parseHex(rest.substr(0, eq))] = parseHex(rest.substr(eq + 1));
            } else {
                throw std::invalid_argument("unknown keyword '" + keyword + "'");
            }
        }
    } catch (const std::exception& e) {
        throw std::runtime_error("profile line " + std::to_string(lineNo) + ": " + e.what());
    }
    // Checked only after the whole text is read, so the atr line may stand anywhere in the
    // profile.
    if (p.atr.empty())
        throw std::runtime_error("profile has no 'atr' line");
    return p;
}

CardProfile loadProfile(const std::string& path)
{
    std::ifstream f(path);
    if (!f)
        throw std::runtime_error("cannot open profile " + path);
    std::stringstream ss;
    ss << f.rdbuf();
    // Only parse errors get the path put in front; a file that cannot be opened is already
    // reported with its path above.
    try {
        return parseProfile(ss.str());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

SimCard::SimCard(CardProfile profile)
    : profile_(std::move(profile))
{
    // The card starts with the master file selected and no current elementary file.
    reset();
}

void SimCard::reset()
{
    currentDf_ = 0;
    currentEf_ = nullptr;
}

Bytes SimCard::process(const Bytes& command)
{
    // Fixed answers take precedence over every check below, so they can answer commands that are
    // too short, that use another class or that carry an unknown instruction.
    if (auto fixed = profile_.answers.find(command); fixed != profile_.answers.end())
        return fixed->second;
    if (command.size() < 4)
        return status(0x6700);  // wrong length
    if (command[0] != 0x00)
        return status(0x6E00);  // class not supported
    switch (command[1]) {
    case kInsSelect:
        return select(command);
    case kInsReadRecord:
        return readRecord(command);
    default:
        return status(0x6D00);  // instruction not supported
    }
}

Bytes SimCard::select(const Bytes& command)
{
    // process has already ensured at least 4 bytes, so reading P1 is in range; P2 is not looked
    // at.
    const uint8_t p1 = command[2];
    const Bytes data = commandData(command);
    switch (p1) {
    case 0x00:  // master file, with no data or with its identifier 3F00
        if (!data.empty() && data != Bytes{0x3F, 0x00})
            return status(0x6A82);
        reset();
        return status(0x9000);
    case 0x04:  // dedicated file by name
        // The search starts at 1 to skip the master file, whose name is empty; with duplicate
        // names the first one wins.
        for (size_t i = 1; i < profile_.dfs.size(); ++i) {
            if (profile_.dfs[i].name == data) {
                currentDf_ = i;
                currentEf_ = nullptr;
                return status(0x9000);
            }
        }
        return status(0x6A82);  // file not found; the selection stays
    case 0x02:                  // elementary file under the current dedicated file
        // The file identifier is big-endian, so 00 17 looks for 0x0017, and the search covers only
        // the current application.
        if (data.size() != 2)
            return status(0x6700);
        if (const ElementaryFile* ef = findFile(uint16_t(data[0] << 8 | data[1]))) {
            currentEf_ = ef;
            return status(0x9000);
        }
        return status(0x6A82);
    default:
        return status(0x6A86);  // incorrect P1 P2
    }
}

Bytes SimCard::readRecord(const Bytes& command)
{
    const uint8_t record = command[2];
    const uint8_t p2 = command[3];
    // P2 holds the SFI in its top five bits and the mode in its low three. Example: P2 0xBC gives
    // mode 4 and SFI 0x17, while P2 0x04 gives SFI 0, which means the current file.
    if ((p2 & 0x07) != 0x04 || record == 0)
        return status(0x6A86);  // only "record number in P1" is supported
    const uint8_t sfi = p2 >> 3;
    const ElementaryFile* ef = sfi == 0 ? currentEf_ : findBySfi(sfi);
    if (!ef)
        return status(sfi == 0 ? 0x6986 : 0x6A82);  // no current file / file not found
    // Reading by SFI also makes that file current, so a later read with SFI 0 goes on in the same
    // file.
    if (sfi != 0)
        currentEf_ = ef;
    // Records are numbered from 1: asking for record 3 of a file with two records gives 6A83.
    if (record > ef->records.size())
        return status(0x6A83);  // record not found
    Bytes data = ef->records[record - 1];
    // Le is the fifth byte. When it is missing or 0 it means 256, and longer records are cut to Le
    // bytes.
    size_t le = command.size() >= 5 ? command[4] : 256;
    if (le == 0)
        le = 256;
    if (data.size() > le)
        data.resize(le);
    return withStatus(std::move(data), 0x9000);
}

const ElementaryFile* SimCard::findFile(uint16_t fid) const
{
    // Only the current application's files are searched, and the first file with a matching
    // identifier wins.
    for (const auto& ef : profile_.dfs[currentDf_].files)
        if (ef.fid == fid)
            return &ef;
    return nullptr;
}

const ElementaryFile* SimCard::findBySfi(uint8_t sfi) const
{
    // A file without an SFI holds an empty optional, which never compares equal to a number, so
    // such a file is never found here.
    for (const auto& ef : profile_.dfs[currentDf_].files)
        if (ef.sfi == sfi)
            return &ef;
    return nullptr;
}

}  // namespace sim
