#include "transactions/ShownText.h"

#include "geldkarte/Amount.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zentavo {
namespace {

constexpr size_t kSortTextWidth = 16;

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

// The same digits as significantDigits gives, rounded to the hundredths as
// twoDecimals rounds them, by long double arithmetic: a power of ten of at
// most 10^11 is exact, so the scaled value is off by less than 10^-9 and only
// an eleventh digit within 10^-6 of a half could round the other way. Then,
// and outside 0.01 to 10^8, it gives up (false) and the exact path decides.
bool quickHundredths(long double magnitude, uint64_t& hundredths)
{
    if (!(magnitude >= 0.01L && magnitude < 1e8L))
        return false;
    // The power of ten of the first digit (maybe one off), by comparison: a
    // logarithm costs more than the rest of the rounding.
    static constexpr long double kAbove[] = {1e-1L, 1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L};
    int exponent = -2;
    while (exponent < 7 && magnitude >= kAbove[exponent + 2])
        ++exponent;
    uint64_t power = 1;
    for (int i = exponent; i < 9; ++i)
        power *= 10;
    long double scaled = magnitude * (long double)power;
    if (scaled >= 1e10L) {
        scaled /= 10;
        ++exponent;
    } else if (scaled < 1e9L) {
        scaled *= 10;
        --exponent;
    }
    if (exponent < -2 || exponent > 7)
        return false;
    const long double whole = std::floor(scaled);
    const long double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5L) < 1e-6L)
        return false;
    uint64_t significant = uint64_t(whole) + (fraction > 0.5L ? 1 : 0);  // ten digits
    if (significant == 10000000000ULL) {
        significant = 1000000000ULL;
        ++exponent;
    }
    // significant * 10^(exponent - 9) is the value: its hundredths are
    // significant / 10^(7 - exponent), up by one when the next digit is 5 or more.
    uint64_t divisor = 1;
    for (int i = exponent; i < 7; ++i)
        divisor *= 10;
    hundredths = significant / divisor;
    if (divisor > 1 && significant % divisor >= divisor / 2)
        ++hundredths;
    return true;
}

// The fixed-point text of v with two decimals, rounded on its decimal digits.
std::string twoDecimals(long double v, char separator, bool quick = true)
{
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    const bool negative = std::signbit(v);
    const long double magnitude = std::fabs(v);

    // Digits from the units (or the highest place) down to the hundredths.
    std::string cents;
    uint64_t hundredths = 0;
    if (magnitude != 0 && quick && quickHundredths(magnitude, hundredths)) {
        cents = std::to_string(hundredths);
    } else if (magnitude != 0) {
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

std::string exactTwoDecimalText(long double value, char decimalSeparator)
{
    return twoDecimals(value, decimalSeparator, false);
}

std::string amountNumber(double value, const AmountView& view)
{
    // An amount that is the double of a whole number of cents, as every card
    // amount is, shown in its own currency: its cents are its text.
    if (view.card == view.shown && std::isfinite(value) && std::fabs(value) < 1e8) {
        const long long cents = std::llround(value * 100);
        if (amountFromCents(cents) == value) {
            const long long magnitude = cents < 0 ? -cents : cents;
            std::string text = cents < 0 ? "-" : "";
            text += std::to_string(magnitude / 100);
            text += view.decimalSeparator;
            text += char('0' + magnitude % 100 / 10);
            text += char('0' + magnitude % 10);
            return text;
        }
    }
    long double v = value;
    if (view.shown == Currency::DM && view.card == Currency::EUR)
        v = v * kDmPerEur;
    else if (view.shown == Currency::EUR && view.card == Currency::DM)
        v = v / kDmPerEur;
    return twoDecimals(v, view.decimalSeparator);
}

std::string amountText(double value, const AmountView& view)
{
    return amountNumber(value, view) + " " + currencyCode(view.shown);
}

std::string recordAmountText(const Transaction& r, const AmountView& view)
{
    return amountText(r.amount, view);
}

std::string recordBalanceText(const Transaction& r, const AmountView& view)
{
    return amountText(r.balance, view);
}

std::string recordAmountTextWithSign(const Transaction& r, const AmountView& view)
{
    return recordAmountText(r, view) + (r.negative ? "-" : "+");
}

std::string recordSignedAmountText(const Transaction& r, const AmountView& view)
{
    return (r.negative ? "-" : "+") + recordAmountText(r, view);
}

std::string recordBalanceSortText(const Transaction& r, const AmountView& view)
{
    std::string text = amountNumber(r.balance, view);
    if (text.size() < kSortTextWidth)
        text.insert(0, kSortTextWidth - text.size(), '0');
    return text;
}

}  // namespace zentavo
