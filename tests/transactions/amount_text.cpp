// Amount texts: conversion at the fixed rate, rounding on decimal digits, and
// the doubles that packed-decimal amounts from the card become.

#include "geldkarte/Amount.h"
#include "transactions/ShownText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace zentavo {
namespace {

constexpr Currency DM = Currency::DM;
constexpr Currency EUR = Currency::EUR;

// One case of amountText: value is in the card's currency, shown is the currency written,
// separator is the decimal mark, and text is the full expected result.
struct AmountCase {
    const char* name;
    double value;
    Currency card;
    Currency shown;
    char separator;
    const char* text;
};

// Conversions follow the fixed rate of 1.95583 DM per euro. 12.34 DM / 1.95583 = 6.3093 gives 6,31
// EUR, and 0.01 DM is 0.00511 EUR, so 0,01. Rounding works on ten significant decimal digits, not
// on the binary value. So 1.005, stored just below 1.005, still gives 1,01. 0.0049999999996
// becomes 0.005000000000 and then 0,01, and 123456789.125 keeps 123456789.1, so 123456789,10.
const AmountCase kAmountCases[] = {
    // clang-format off
    // name                                                value             card shown sep  text
    {"DM card shown in EUR",                               12.34,            DM,  EUR, ',', "6,31 EUR"},
    {"EUR card shown in DM",                               100.00,           EUR, DM,  ',', "195,58 DM"},
    {"just over half a cent rounds up",                    0.01,             DM,  EUR, ',', "0,01 EUR"},
    {"no thousands separator",                             9999.99,          EUR, DM,  ',', "19558,28 DM"},
    {"zero on a DM card",                                  0.0,              DM,  DM,  ',', "0,00 DM"},
    {"zero on an EUR card",                                0.0,              EUR, EUR, ',', "0,00 EUR"},
    {"one euro in DM",                                     1.0,              EUR, DM,  ',', "1,96 DM"},
    {"the card's own currency is not converted",           12.34,            DM,  DM,  ',', "12,34 DM"},
    {"the separator is the caller's",                      12.34,            EUR, EUR, '.', "12.34 EUR"},
    {"a half cent written as 1.005 rounds up",             1.005,            DM,  DM,  ',', "1,01 DM"},
    {"a half cent written as 2.675 rounds up",             2.675,            EUR, EUR, ',', "2,68 EUR"},
    {"an exact binary half rounds away from zero",         0.125,            EUR, EUR, ',', "0,13 EUR"},
    {"a negative half rounds away from zero",              -0.125,           EUR, EUR, ',', "-0,13 EUR"},
    {"a negative amount keeps its sign",                   -12.34,           DM,  EUR, ',', "-6,31 EUR"},
    {"a negative amount that rounds to zero has no sign",  -0.001,           EUR, EUR, ',', "0,00 EUR"},
    {"the eleventh digit rounds before the third decimal", 0.0049999999996,  EUR, EUR, ',', "0,01 EUR"},
    {"ten significant digits leave no cents",              123456789.125,    EUR, EUR, ',', "123456789,10 EUR"},
    {"rounding to ten digits carries into a new digit",    99999999.995,     EUR, EUR, ',', "100000000,00 EUR"},
    {"a large amount is written in full",                  12345678901234.0, EUR, EUR, ',', "12345678900000,00 EUR"},
    {"an amount below a tenth of a cent shows zero",       0.0004,           EUR, EUR, ',', "0,00 EUR"},
    // clang-format on
};

// gtest prints this for a failing parameter, so failures show the case name instead of the
// struct's raw bytes.
void PrintTo(const AmountCase& c, std::ostream* os)
{
    *os << c.name;
}

class AmountTextCase : public testing::TestWithParam<AmountCase> { };

TEST_P(AmountTextCase, IsWrittenWithTwoDecimalsAndSuffix)
{
    const AmountCase& c = GetParam();
    EXPECT_EQ(amountText(c.value, AmountView{c.card, c.shown, c.separator}), c.text);
}

// Test names take the case name with every non-alphanumeric character made '_', so "DM card shown
// in EUR" becomes DM_card_shown_in_EUR.
INSTANTIATE_TEST_SUITE_P(Cases, AmountTextCase, testing::ValuesIn(kAmountCases),
                         [](const testing::TestParamInfo<AmountCase>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// Writes cents as plain decimal text with a point, for example 5 as "0.05" and 123456 as
// "1234.56". The tests pass only non-negative cents.
std::string centsText(int64_t cents)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return buf;
}

// Every cent count up to 9999.99 must give exactly the double that strtod reads from its text,
// that is, the double nearest that decimal.
TEST(amountFromCents, IsTheDoubleItsTwoDecimalTextReadsBackTo)
{
    for (int64_t cents = 0; cents <= 999999; ++cents) {
        const std::string text = centsText(cents);
        ASSERT_EQ(amountFromCents(cents), std::strtod(text.c_str(), nullptr)) << text;
    }
}

// Stepping by 7 still covers every final cent digit. The point, always three characters from the
// text's end, becomes the comma that amountText writes.
TEST(amountFromCents, ShowsExactlyItsOwnDigitsInTheCardsCurrency)
{
    for (int64_t cents = 0; cents <= 999999; cents += 7) {
        std::string expected = centsText(cents);
        expected[expected.size() - 3] = ',';
        ASSERT_EQ(amountText(amountFromCents(cents), AmountView{EUR, EUR, ','}), expected + " EUR");
    }
}

// The texts are worked out the quick way where no rounding question is near,
// the exact way otherwise: both must always agree. Random amounts of a card,
// converted both ways, and random values of every size in the range the
// quick way takes, with and without a half cent at the end.
TEST(amountText, TheQuickWayAgreesWithTheExactExpansion)
{
    // A fixed seed keeps the 200000 draws the same on every run, so a failure can be repeated.
    std::mt19937_64 random(20261213);
    // Drops the currency suffix after the last blank, leaving only the number that
    // exactTwoDecimalText also writes.
    auto numberOf = [](const std::string& text) { return text.substr(0, text.rfind(' ')); };
    for (int i = 0; i < 200000; ++i) {
        // Draws below 10^10 cents and divides them by 1, 1000 or 100000 in turn, so amounts of up
        // to ten, seven and five digits are all common. Odd rounds flip the sign below.
        const int64_t cents = int64_t(random() % 10000000000ULL) / (i % 3 == 0 ? 1 : i % 3 == 1 ? 1000 : 100000);
        const double amount = amountFromCents(i % 2 ? cents : -cents);
        for (const auto& [card, shown] : {std::pair{EUR, DM}, std::pair{DM, EUR}, std::pair{EUR, EUR}}) {
            // The reference converts in long double and hands that value to the exact expansion;
            // the quick way must match it for all three currency pairs.
            long double converted = amount;
            if (shown == DM && card == EUR)
                converted = converted * kDmPerEur;
            else if (shown == EUR && card == DM)
                converted = converted / kDmPerEur;
            ASSERT_EQ(numberOf(amountText(amount, AmountView{card, shown, ','})), exactTwoDecimalText(converted, ','))
                << cents;
        }
        // A 53-bit fraction in [0,1) is scaled by 2 to a power from -8 to 31, so values run from
        // under 1/256 to about 2^31.
        const double anySize = std::ldexp(double(random() >> 11) / double(1ULL << 53), int(random() % 40) - 8);
        // The midpoint between the two cents around anySize, rebuilt in double, puts each draw
        // right at a rounding question.
        const double halfCent = (std::floor(anySize * 100) + 0.5) / 100;
        for (double v : {anySize, halfCent})
            ASSERT_EQ(numberOf(amountText(v, AmountView{EUR, EUR, ','})), exactTwoDecimalText(v, ','))
                << std::hexfloat << v;
    }
}

// Three bytes of packed decimal digits, whether they are readable, and the decimal text the amount
// must equal (null where unreadable).
struct PackedCase {
    const char* name;
    uint8_t bytes[3];
    bool readable;
    const char* text;  // what the amount reads back from
};

// Six digits are cents: 00 12 34 is 1234 cents, so 12.34, and 99 99 99 is the largest, 9999.99.
// Any nibble above 9 makes the bytes unreadable.
TEST(amountFromPackedDigits, ReadsSixDigitsAsHundredths)
{
    const PackedCase cases[] = {
        {"twelve thirty-four", {0x00, 0x12, 0x34}, true, "12.34"},
        {"all zero", {0x00, 0x00, 0x00}, true, "0"},
        {"the largest amount", {0x99, 0x99, 0x99}, true, "9999.99"},
        {"one cent", {0x00, 0x00, 0x01}, true, "0.01"},
        {"an F nibble", {0x12, 0x3F, 0x45}, false, nullptr},
        {"an A in the high nibble", {0xA0, 0x00, 0x00}, false, nullptr},
    };
    for (const PackedCase& c : cases) {
        // Starting at -1 lets the test see that a rejected read leaves the output alone.
        double amount = -1;
        EXPECT_EQ(amountFromPackedDigits(c.bytes, amount), c.readable) << c.name;
        if (c.readable)
            EXPECT_EQ(amount, std::strtod(c.text, nullptr)) << c.name;
        else
            EXPECT_EQ(amount, -1) << c.name << ": left untouched";
    }
}

}  // namespace
}  // namespace zentavo
