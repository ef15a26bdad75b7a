#include "geldkarte/Amount.h"

#include <cmath>
#include <cstdint>

namespace zentavo {
double amountFromCents(int64_t cents)
{
    // Both operands are exact and the division is correctly rounded, so this
    // is the double nearest to cents/100, the same one strtod gives for the text.
    return double(cents) / 100.0;
}

int64_t toCents(double amount)
{
    constexpr double kLimit = 1e15;
    if (!(amount > -kLimit))  // also NaN
        return int64_t(-kLimit);
    if (amount > kLimit)
        return int64_t(kLimit);
    return std::llround(amount * 100);
}

bool amountFromPackedDigits(const uint8_t* threeBytes, double& amount)
{
    int64_t cents = 0;
    for (int i = 0; i < 3; ++i) {
        const int high = threeBytes[i] >> 4, low = threeBytes[i] & 0x0F;
        if (high > 9 || low > 9)
            return false;
        cents = cents * 100 + high * 10 + low;
    }
    amount = amountFromCents(cents);
    return true;
}

}  // namespace zentavo
