#include "cardreader/Atr.h"

#include <algorithm>

namespace zentavo {

namespace {

constexpr uint8_t kTsDirect = 0x3B;   // ISO 7816-3 direct convention
constexpr uint8_t kTsInverse = 0x3F;  // ISO 7816-3 inverse convention

std::string asText(const uint8_t* bytes, int length)
{
    return std::string(reinterpret_cast<const char*>(bytes), size_t(length));
}

}  // namespace

Atr::Atr(const uint8_t* bytes, size_t length)
{
    parse(bytes, uint8_t(length));
}

void Atr::clear()
{
    atrLength = 0;
    atrBytes.fill(0);
    clearParsed();
}

void Atr::clearParsed()
{
    histLength = 0;
    histBytes.fill(0);
    // The rest belongs to the parse as much as the historical bytes do; left
    // behind it would describe an ATR that is no longer there.
    restLength = 0;
    restBytes.fill(0);
    TS = -1;
    T0 = -1;
    TCK = -1;
    TA.fill(-1);
    TB.fill(-1);
    TC.fill(-1);
    TD.fill(-1);
    atrText.clear();
    histText.clear();
    restText.clear();
}

void Atr::parse(const uint8_t* bytes, uint8_t length)
{
    clear();
    const int n = length;
    if (n == 0 || n > kMaxAtr || !bytes)
        return;
    std::copy_n(bytes, n, atrBytes.begin());
    atrText = asText(bytes, n);
    atrLength = n;

    // From here on positions count from 1, as ISO 7816-3 numbers the characters.
    auto at = [&](int position) { return atrBytes[size_t(position - 1)]; };

    if (at(1) != kTsDirect && at(1) != kTsInverse)
        return;  // not an ATR we can read; the bytes stay for whoever wants them
    TS = at(1);
    if (n == 1)
        return;
    T0 = at(2);
    if (n == 2)
        return;

    int p = 2;  // position of the last character read
    if (!readInterfaceCharacters(n, p)) {
        clearParsed();
        return;
    }

    const int announced = T0 & 0x0F;
    histLength = p + announced > n ? n - p : announced;
    std::copy_n(atrBytes.begin() + p, histLength, histBytes.begin());
    histText = asText(atrBytes.data() + p, histLength);

    int q = p + histLength + 1;  // right after the historical bytes
    if (q > n)
        return;
    uint8_t check = 0;
    for (int i = 2; i < q; ++i)
        check ^= at(i);
    // Whatever protocols TD names: a byte that completes the exclusive-or is
    // taken as TCK; one that does not simply stays in the rest.
    if (at(q) == check) {
        TCK = check;
        ++q;
    }
    if (q > n)
        return;
    restLength = n - q + 1;
    std::copy_n(atrBytes.begin() + (q - 1), restLength, restBytes.begin());
    restText = asText(atrBytes.data() + (q - 1), restLength);
}

bool Atr::readInterfaceCharacters(int n, int& p)
{
    struct Slot {
        uint8_t bit;
        std::array<int32_t, kMaxGroups>* values;
    };
    const Slot slots[] = {{0x10, &TA}, {0x20, &TB}, {0x40, &TC}, {0x80, &TD}};

    int y = T0;
    for (int i = 0; y & 0xF0; ++i) {
        if (i == kMaxGroups)
            return false;  // a ninth group: no card announces that much
        for (const Slot& slot : slots) {
            if (!(y & slot.bit))
                continue;
            if (++p > n)
                return false;  // the chain runs past the end of the ATR
            (*slot.values)[size_t(i)] = atrBytes[size_t(p - 1)];
        }
        y = TD[size_t(i)] >= 0 ? TD[size_t(i)] : 0;
    }
    return true;
}

}  // namespace zentavo
