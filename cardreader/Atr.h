#pragma once
// The answer to reset (ATR) of a processor card, taken apart into the
// characters of ISO/IEC 7816-3: TS, T0, up to eight groups of interface
// characters TAi TBi TCi TDi, the historical characters, the check character
// TCK and whatever follows it.
//
// All the work happens in the constructor; afterwards the object only holds
// values. Nothing is reported and nothing throws: an ATR that does not fit the
// structure simply leaves fields empty (numbers -1 where a character is absent).
//
// Arrays count from 0: atrBytes[0] is the first ATR byte (TS), TA[0] is TA1.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zentavo {

class Atr {
public:
    static constexpr int kMaxAtr = 63;    // ATR bytes kept; a longer ATR is not kept at all
    static constexpr int kMaxHist = 16;   // room for the historical bytes (T0 announces at most 15)
    static constexpr int kMaxGroups = 8;  // groups of interface characters

    // Parses at once. Only the low byte of length counts, as in the one-byte
    // length the card information keeps.
    Atr(const uint8_t* bytes, size_t length);

    // Forgets everything: no ATR stored, nothing parsed.
    void clear();
    // Forgets what was parsed (the rest included) but keeps atrLength and
    // atrBytes. atrText goes too.
    void clearParsed();

    int32_t atrLength = 0;
    std::array<uint8_t, kMaxAtr> atrBytes{};
    std::string atrText;  // the same bytes as atrBytes, empty once clearParsed ran

    int32_t histLength = 0;
    std::array<uint8_t, kMaxHist> histBytes{};
    std::string histText;

    // The bytes after the historical bytes and after an accepted TCK.
    int32_t restLength = 0;
    std::array<uint8_t, kMaxAtr> restBytes{};
    std::string restText;

    int32_t TS = -1;
    int32_t T0 = -1;
    int32_t TCK = -1;  // -1 also when the byte at its place does not match the check
    std::array<int32_t, kMaxGroups> TA{};
    std::array<int32_t, kMaxGroups> TB{};
    std::array<int32_t, kMaxGroups> TC{};
    std::array<int32_t, kMaxGroups> TD{};

private:
    void parse(const uint8_t* bytes, uint8_t n);
    bool readInterfaceCharacters(int n, int& p);
};

}  // namespace zentavo
