#pragma once
// Amounts and their display text.
//
// A GeldKarte keeps its amounts in its own currency, DM or EUR. Stored amounts
// are never converted: conversion at the fixed rate happens only when text is
// made, so switching the display currency back and forth gives the same text.

#include <cstdint>
#include <string>

namespace zentavo {

// The fixed conversion rate, DM per EUR.
constexpr long double kDmPerEur = 1.95583L;

// The display text of an amount held in the card's currency (cardDM: DM,
// otherwise EUR), shown in DM when displayDM, otherwise in EUR: the number in
// fixed-point form with exactly two decimals, rounded half away from zero after
// first rounding it to ten significant digits, a leading "-" when negative, no
// thousands separator, then " DM" or " EUR". 12.34 on a DM card shown in EUR
// gives "6,31 EUR" with a comma as decimalSeparator. A value that rounds to
// zero shows without a sign; NaN and infinities show as "NAN", "INF", "-INF".
std::string formatAmountText(double value, bool cardDM, bool displayDM, char decimalSeparator);
// The same number without the currency: "6,31".
std::string formatAmountNumber(double value, bool cardDM, bool displayDM, char decimalSeparator);

// formatAmountText's number, worked out from the value's exact decimal
// expansion alone: the slow and plain reference that its quicker way is
// tested against.
std::string exactTwoDecimalText(long double value, char decimalSeparator);
// The amount of a whole number of hundredths: the double nearest to
// cents / 100, which is the double that its two-decimal text reads back to
// (1234 gives the same double as "12.34").
double amountFromCents(int64_t cents);

// The amount of six packed-decimal digits (three bytes, high nibble first):
// 00 12 34 gives 12.34. False, and amount untouched, when a nibble is above 9.
bool amountFromPackedDigits(const uint8_t* threeBytes, double& amount);

}  // namespace zentavo
