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
    if (length == 1)
        return buffer[0] == '\0' ? 0 : -1;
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

CardStateCode cardStateFromEventState(DWORD e, bool reportMute)
{
    if (e & SCARD_STATE_EMPTY)
        return csEmpty;
    if (!(e & SCARD_STATE_PRESENT))
        return csUndetermined;
    if (e & SCARD_STATE_EXCLUSIVE)
        return csExclusive;
    if (e & SCARD_STATE_INUSE)
        return csInUse;
    if ((e & SCARD_STATE_MUTE) && reportMute)
        return csMute;
    return csFree;
}

ShareMode mapShareMode(int selector)
{
    switch (selector) {
    case smShared:
        return {true, SCARD_SHARE_SHARED, 2, 2};
    case smExclusive:
        return {true, SCARD_SHARE_EXCLUSIVE, 3, 1};
    case smDirect:
        return {true, SCARD_SHARE_DIRECT, 0, 0};
    default:
        return {};
    }
}

DWORD preferredProtocols(ProtocolSet set)
{
    if (set & ptUndefined)
        return SCARD_PROTOCOL_UNDEFINED;
    DWORD p = 0;
    if (set & ptT0)
        p |= SCARD_PROTOCOL_T0;
    if (set & ptT1)
        p |= SCARD_PROTOCOL_T1;
    if (set & ptRaw)
        p |= SCARD_PROTOCOL_RAW;
    return p;
}

bool wantsProcessorCard(ProtocolSet set)
{
    return set & (ptT0 | ptT1 | ptRaw | ptUndefined);
}

uint8_t protocolFromActive(DWORD active, uint8_t previous)
{
    switch (active) {
    case SCARD_PROTOCOL_T0:
        return protoT0;
    case SCARD_PROTOCOL_T1:
        return protoT1;
    case SCARD_PROTOCOL_RAW:
        return protoRaw;
    default:
        return previous;
    }
}

bool sameReaderName(const std::string& a, const std::string& b)
{
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace zentavo
