#pragma once
// The pure rules of the reader layer: how pcsc-lite's answers are read.

#include "cardreader/PcscLibrary.h"

#include <winscard.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentavo {

// The state of a reader's card.
enum class CardState : uint8_t {
    Unknown = 0,       // not asked yet
    Exclusive = 1,     // card present, held exclusively by some program
    InUse = 2,         // card present, in shared use
    Free = 3,          // card present and not in use
    Empty = 4,         // no card in the reader
    Mute = 5,          // card present but mute (only when mute cards are reported)
    Undetermined = 6,  // no status context, or the status query failed
};

// The protocols a connect may use; several make a ProtocolSet.
enum class Protocol : uint8_t {
    T0 = 0x02,
    T1 = 0x04,
    Memory = 0x08,  // through the reader vendor's memory-card library
    Raw = 0x10,
    Undefined = 0x20,  // no protocol: replaces every other preference by 0
};
class ProtocolSet {
public:
    constexpr ProtocolSet() = default;
    constexpr ProtocolSet(Protocol p)
        : bits_(uint8_t(p))
    { }
    constexpr bool contains(Protocol p) const { return (bits_ & uint8_t(p)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    friend constexpr ProtocolSet operator|(ProtocolSet a, ProtocolSet b)
    {
        return ProtocolSet(uint8_t(a.bits_ | b.bits_));
    }

private:
    constexpr explicit ProtocolSet(uint8_t bits)
        : bits_(bits)
    { }
    uint8_t bits_ = 0;
};
constexpr ProtocolSet operator|(Protocol a, Protocol b)
{
    return ProtocolSet(a) | ProtocolSet(b);
}
constexpr bool contains(ProtocolSet set, Protocol p)
{
    return set.contains(p);
}

// How a connect shares the card with other programs.
enum class ShareMode {
    Shared = 0,
    Exclusive = 1,
    Direct = 2
};

// Protocol of an open connection.
enum class ConnectedProtocol : uint8_t {
    None = 0,
    T0 = 1,
    T1 = 2,
    Memory = 3,
    Raw = 4
};

// Whose readers a reader manager sees: the whole system's, or the user's,
// which is what the program uses (pcsc-lite makes no difference).
enum class Scope {
    System = 0,
    User = 1
};

// The reader layer's own result codes, where no platform call gave one.
enum class ReaderError : PcscResult {
    NotConnected = 1,    // a disconnect or exchange without a connection
    NoLibrary = 3,       // pcsc-lite, or one of its entry points, is missing
    BadScope = 5,        // a scope outside Scope
    NoContext = 6,       // pcscd gave the manager (or a reader) no context
    NoStatusThread = 7,  // pcscd gave the status thread no context
};
constexpr PcscResult code(ReaderError e)
{
    return PcscResult(e);
}

// Reader names in the list are cut at this many characters.
constexpr size_t kMaxReaderName = 255;

// Splits a PC/SC multi-string (names each ended by NUL, the list by one more
// NUL) into names. 0 on success; -1 for a malformed buffer (then the list is
// empty) or when there is no list at all.
int splitMultiString(const char* buffer, size_t length, std::vector<std::string>* names);

// The card-state code for a status query's event state.
CardState cardStateFromEventState(DWORD eventState, bool reportMute);

// What our own connect or disconnect leaves in the status thread's entry of
// the reader, so that it keeps quiet about a change the program made itself.
enum class ConnectionMarker : uint8_t {
    None = 0,
    OwnDisconnect = 1,
    OwnShared = 2,
    OwnExclusive = 3
};

// What a share mode means to pcsc-lite and to the status thread.
struct ShareModeMapping {
    bool valid = false;
    DWORD pcsc = 0;                                    // SCARD_SHARE_*
    ConnectionMarker marker = ConnectionMarker::None;  // what the status thread is told about our own connect
    CardState cardState = CardState::Unknown;
};
// valid is false for a value outside the enum.
ShareModeMapping mapShareMode(ShareMode mode);

// PC/SC preferred protocols for the processor part of a protocol set.
DWORD preferredProtocols(ProtocolSet set);
bool wantsProcessorCard(ProtocolSet set);

// The device's protocol for an active PC/SC protocol; `previous` when the
// platform names none of T=0, T=1 or raw.
ConnectedProtocol protocolFromActive(DWORD active, ConnectedProtocol previous);

// ASCII upper case, the comparison rule for reader names.
bool sameReaderName(const std::string& a, const std::string& b);

}  // namespace zentavo
