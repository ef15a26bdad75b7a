/*
 * Pure translations between pcsc-lite's values and the reader layer's own: reader-name lists are
 * split out of multi-strings, event-state bits become card states, share modes and protocol sets
 * become SCARD_* arguments, and active protocols become connected protocols. No function keeps
 * state, so each can be called from any thread.
 */
#include "cardreader/ReaderRules.h"

#include <algorithm>

namespace zentavo {

int splitMultiString(const char* buffer, size_t length, std::vector<std::string>* names)
{
    if (!names)
        return -1;
    names->clear();
    if (!buffer || length == 0)
        return 0;
    // A single byte can only be the lone terminator of an empty list.
    if (length == 1)
        return buffer[0] == '\0' ? 0 : -1;
    // Both the last name's NUL and the list's closing NUL must be present. For "A\0B\0\0" (length
    // 5) the loop stops before index 4 and yields {"A", "B"}; empty names between two NULs are
    // skipped.
    if (buffer[length - 1] != '\0' || buffer[length - 2] != '\0')
        return -1;
    std::string name;
    for (size_t i = 0; i + 1 < length; ++i) {
        if (buffer[i] != '\0') {
            name += buffer[i];
            continue;
        }
        if (!name.empty())
            names->push_back(name.substr(0, kMaxReaderName));
        name.clear();
    }
    return 0;
}

CardState cardStateFromEventState(DWORD e, bool reportMute)
{
    // The order decides: Empty is checked before presence, and Exclusive before InUse, so a card
    // flagged both ways counts as exclusive.
    if (e & SCARD_STATE_EMPTY)
        return CardState::Empty;
    if (!(e & SCARD_STATE_PRESENT))
        return CardState::Undetermined;
    if (e & SCARD_STATE_EXCLUSIVE)
        return CardState::Exclusive;
    if (e & SCARD_STATE_INUSE)
        return CardState::InUse;
    // A mute card counts as Free unless mute cards are reported.
    if ((e & SCARD_STATE_MUTE) && reportMute)
        return CardState::Mute;
    return CardState::Free;
}

ShareModeMapping mapShareMode(ShareMode mode)
{
    switch (mode) {
    case ShareMode::Shared:
        return {true, SCARD_SHARE_SHARED, ConnectionMarker::OwnShared, CardState::InUse};
    case ShareMode::Exclusive:
        return {true, SCARD_SHARE_EXCLUSIVE, ConnectionMarker::OwnExclusive, CardState::Exclusive};
    case ShareMode::Direct:
        return {true, SCARD_SHARE_DIRECT, ConnectionMarker::None, CardState::Unknown};
    }
    // Reached only for a value outside the enum: valid stays false.
    return {};
}

DWORD preferredProtocols(ProtocolSet set)
{
    // Undefined overrides every other bit. Memory maps to no PC/SC bit, so a set holding only
    // Memory yields 0.
    if (contains(set, Protocol::Undefined))
        return SCARD_PROTOCOL_UNDEFINED;
    DWORD p = 0;
    if (contains(set, Protocol::T0))
        p |= SCARD_PROTOCOL_T0;
    if (contains(set, Protocol::T1))
        p |= SCARD_PROTOCOL_T1;
    if (contains(set, Protocol::Raw))
        p |= SCARD_PROTOCOL_RAW;
    return p;
}

// False only for a set that holds nothing but Memory, or nothing at all.
bool wantsProcessorCard(ProtocolSet set)
{
    return contains(set, Protocol::T0) || contains(set, Protocol::T1) || contains(set, Protocol::Raw) ||
        contains(set, Protocol::Undefined);
}

ConnectedProtocol protocolFromActive(DWORD active, ConnectedProtocol previous)
{
    switch (active) {
    case SCARD_PROTOCOL_T0:
        return ConnectedProtocol::T0;
    case SCARD_PROTOCOL_T1:
        return ConnectedProtocol::T1;
    case SCARD_PROTOCOL_RAW:
        return ConnectedProtocol::Raw;
    // Also taken for 0 or for a combination of bits.
    default:
        return previous;
    }
}

bool sameReaderName(const std::string& a, const std::string& b)
{
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    // The lengths are compared first, so std::equal never reads past the end of b; only a to z are
    // folded, so other bytes must match exactly.
    return a.size() == b.size() &&
        std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace zentavo
