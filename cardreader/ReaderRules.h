#pragma once
// The pure rules of the reader layer: how pcsc-lite's answers are read.

#include <winscard.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentavo {

// Card-state codes of a reader.
enum CardStateCode : uint8_t {
    csExclusive = 1,     // card present, held exclusively by some program
    csInUse = 2,         // card present, in shared use
    csFree = 3,          // card present and not in use
    csEmpty = 4,         // no card in the reader
    csMute = 5,          // card present but mute (only when mute cards are reported)
    csUndetermined = 6,  // no status context, or the status query failed
};

// Protocol set: bit n stands for element n.
enum ProtocolBit : uint8_t {
    ptT0 = 0x02,
    ptT1 = 0x04,
    ptMemory = 0x08,
    ptRaw = 0x10,
    ptUndefined = 0x20,  // no protocol: replaces every other preference by 0
};
using ProtocolSet = uint8_t;

enum ShareModeSelector { smShared = 0, smExclusive = 1, smDirect = 2 };

// Protocol of an open connection.
enum ConnectedProtocol : uint8_t { protoNone = 0, protoT0 = 1, protoT1 = 2, protoMemory = 3, protoRaw = 4 };

// Reader names in the list are cut at this many characters.
constexpr size_t kMaxReaderName = 255;

// Splits a PC/SC multi-string (names each ended by NUL, the list by one more
// NUL) into names. 0 on success; -1 for a malformed buffer (then the list is
// empty) or when there is no list at all.
int splitMultiString(const char* buffer, size_t length, std::vector<std::string>* names);

// The card-state code for a status query's event state.
CardStateCode cardStateFromEventState(DWORD eventState, bool reportMute);

struct ShareMode {
    bool valid = false;
    DWORD pcsc = 0;      // SCARD_SHARE_*
    uint8_t marker = 0;  // what the status thread is told about our own connect
    uint8_t cardState = 0;
};
ShareMode mapShareMode(int selector);

// PC/SC preferred protocols for the processor part of a protocol set.
DWORD preferredProtocols(ProtocolSet set);
bool wantsProcessorCard(ProtocolSet set);

// The device's protocol for an active PC/SC protocol; `previous` when the
// platform names none of T=0, T=1 or raw.
uint8_t protocolFromActive(DWORD active, uint8_t previous);

// ASCII upper case, the comparison rule for reader names.
bool sameReaderName(const std::string& a, const std::string& b);

}  // namespace zentavo
