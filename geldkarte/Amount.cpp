#include "geldkarte/Amount.h"

#include <cstdint>

namespace zentavo {
double amountFromCents(int64_t cents)
{
    // Both operands are exact and the division is correctly rounded, so this
    // is the double nearest to cents/100, the same one strtod gives for the text.
    return double(cents) / 100.0;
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
