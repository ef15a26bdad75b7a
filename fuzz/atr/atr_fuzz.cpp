// Any bytes as an answer to reset: the parser must stay inside its fields and
// account for every byte it keeps.

#include "cardreader/Atr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using zentavo::Atr;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool sameBytes(const std::string& text, const uint8_t* bytes, int length)
{
    return text.size() == size_t(length) && std::memcmp(text.data(), bytes, size_t(length)) == 0;
}

int interfaceCharacterCount(const Atr& atr)
{
    int count = 0;
    for (int i = 0; i < Atr::kMaxGroups; ++i)
        for (int32_t v : {atr.TA[size_t(i)], atr.TB[size_t(i)], atr.TC[size_t(i)], atr.TD[size_t(i)]}) {
            require(v >= -1 && v <= 0xFF);
            count += v != -1;
        }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Atr atr(data, size);
    const int n = int(size & 0xFF);  // the length travels as one byte

    if (n == 0 || n > Atr::kMaxAtr) {
        require(atr.atrLength == 0 && atr.atrText.empty() && atr.TS == -1 && atr.T0 == -1);
        return 0;
    }
    require(atr.atrLength == n);
    require(std::equal(data, data + n, atr.atrBytes.begin()));
    require(std::all_of(atr.atrBytes.begin() + n, atr.atrBytes.end(), [](uint8_t b) { return b == 0; }));
    require(atr.atrText.empty() || sameBytes(atr.atrText, data, n));

    require(atr.histLength >= 0 && atr.histLength <= 15);
    require(atr.restLength >= 0 && atr.restLength <= n);
    require(sameBytes(atr.histText, atr.histBytes.data(), atr.histLength));
    require(sameBytes(atr.restText, atr.restBytes.data(), atr.restLength));
    require(atr.TS == -1 || atr.TS == 0x3B || atr.TS == 0x3F);
    require(atr.TCK >= -1 && atr.TCK <= 0xFF);

    const int interface = interfaceCharacterCount(atr);
    if (atr.T0 == -1) {
        require(interface == 0 && atr.histLength == 0 && atr.restLength == 0 && atr.TCK == -1);
        return 0;
    }
    // TS, T0, the interface characters, the historical bytes, TCK and the
    // rest lie one after another; the rest reaches the end of the ATR.
    const int hist = 2 + interface;
    require(hist + atr.histLength <= n);
    require(std::equal(data + hist, data + hist + atr.histLength, atr.histBytes.begin()));
    const int tck = hist + atr.histLength;
    const int rest = tck + (atr.TCK != -1 ? 1 : 0);
    if (atr.TCK != -1)
        require(data[tck] == atr.TCK);
    require(atr.restLength == 0 || rest + atr.restLength == n);
    return 0;
}
