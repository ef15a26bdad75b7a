#include "geldkarte/Amount.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zentavo {
namespace {

constexpr int kSignificantDigits = 10;

// Enough decimal digits that a long double between 0.001 and 2^64 comes out
// exactly, so the rounding below sees the true value and not printf's
// own rounding of it. Anything smaller shows as 0.00 whatever its digits.
constexpr int kExactDigits = 101;

// Adds one to a string of decimal digits; a carry out of the top adds a digit.
void incrementDigits(std::string& digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// |v| as digits rounded half away from zero to ten significant digits;
// exponent is the power of ten of the first digit.
std::string significantDigits(long double magnitude, int& exponent)
{
    char buf[kExactDigits + 32];
    std::snprintf(buf, sizeof buf, "%.*Le", kExactDigits - 1, magnitude);
    std::string all;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            all += *p;
    exponent = *p == 'e' ? std::atoi(p + 1) : 0;

    std::string sig = all.substr(0, kSignificantDigits);
    if (all.size() > size_t(kSignificantDigits) && all[kSignificantDigits] >= '5') {
        incrementDigits(sig);
        if (sig.size() > size_t(kSignificantDigits)) {  // 9999999999.5 became 1000000000 x 10
            sig.pop_back();
            ++exponent;
        }
    }
    return sig;
}

// The fixed-point text of v with two decimals, rounded on its decimal digits.
std::string twoDecimals(long double v, char separator)
{
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    const bool negative = std::signbit(v);
    const long double magnitude = std::fabs(v);

    // Digits from the units (or the highest place) down to the hundredths.
    std::string cents;
    if (magnitude != 0) {
        int exponent = 0;
        const std::string sig = significantDigits(magnitude, exponent);
        auto digitAt = [&](int place) {
            const int i = exponent - place;
            return i >= 0 && i < int(sig.size()) ? sig[size_t(i)] : '0';
        };
        for (int place = exponent > 0 ? exponent : 0; place >= -2; --place)
            cents += digitAt(place);
        if (digitAt(-3) >= '5')
            incrementDigits(cents);
    }
    if (cents.size() < 3)
        cents.insert(0, 3 - cents.size(), '0');

    std::string units = cents.substr(0, cents.size() - 2);
    const size_t firstNonZero = units.find_first_not_of('0');
    units = firstNonZero == std::string::npos ? "0" : units.substr(firstNonZero);
    const bool zero = units == "0" && cents.compare(cents.size() - 2, 2, "00") == 0;

    std::string text = negative && !zero ? "-" : "";
    text += units;
    text += separator;
    text += cents.substr(cents.size() - 2);
    return text;
}

}  // namespace

std::string formatAmountText(double value, bool cardDM, bool displayDM, char decimalSeparator)
{
    long double v = value;
    if (displayDM && !cardDM)
        v = v * kDmPerEur;
    else if (!displayDM && cardDM)
        v = v / kDmPerEur;
    return twoDecimals(v, decimalSeparator) + (displayDM ? " DM" : " EUR");
}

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

PurseAmounts::PurseAmounts(bool displayDM, bool cardDM, char decimalSeparator)
    : displayDM(displayDM), cardDM(cardDM), decimalSeparator(decimalSeparator)
{
}

}  // namespace zentavo
