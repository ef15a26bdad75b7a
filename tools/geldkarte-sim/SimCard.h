#pragma once
// A virtual chip card that answers ISO 7816-4 SELECT and READ RECORD from a
// card profile. It knows nothing about sockets: the simulator program feeds
// it the APDUs that vsmartcard's virtual reader passes on, and tests can feed
// it directly.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;

struct ElementaryFile {
    uint16_t fid = 0;
    std::optional<uint8_t> sfi;  // short file identifier, 1..30
    std::vector<Bytes> records;  // record 1 is records[0]
};

struct DedicatedFile {
    Bytes name;  // application identifier; empty for the master file
    std::vector<ElementaryFile> files;
};

struct CardProfile {
    Bytes atr;
    std::vector<DedicatedFile> dfs;  // dfs[0] is always the master file
    std::map<Bytes, Bytes> answers;  // exact command -> fixed response, checked first
};

// Reads a profile; throws std::runtime_error naming the line on a syntax error.
//
//   # comment (also after any line)
//   atr 3B 88 80 01 ...        answer to reset
//   mf                         following files live under the master file
//   df D2 76 00 00 25 ...      following files live in this application
//   ef 0017 [sfi 17]           an elementary file, identifier and short identifier in hex
//   record 01 02 03 ...        the next record of the current file, in hex
//   answer 00 A4 ... = 6A 81   a fixed response to exactly this command
//
// Hex bytes may be written with or without blanks between them.
CardProfile parseProfile(const std::string& text);
CardProfile loadProfile(const std::string& path);

Bytes parseHex(const std::string& text);  // throws std::invalid_argument on a bad digit
std::string toHex(const Bytes& bytes);    // "00A4000C", upper case, no blanks

class SimCard {
public:
    explicit SimCard(CardProfile profile);
    SimCard(const SimCard&) = delete;  // currentEf_ points into profile_
    SimCard& operator=(const SimCard&) = delete;

    const Bytes& atr() const { return profile_.atr; }
    void reset();                         // power on or warm reset: master file selected
    Bytes process(const Bytes& command);  // the response: data followed by SW1 SW2

private:
    Bytes select(const Bytes& command);
    Bytes readRecord(const Bytes& command);
    const ElementaryFile* findFile(uint16_t fid) const;
    const ElementaryFile* findBySfi(uint8_t sfi) const;

    CardProfile profile_;
    size_t currentDf_ = 0;
    const ElementaryFile* currentEf_ = nullptr;
};

}  // namespace sim
