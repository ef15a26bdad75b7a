#pragma once
// Amounts as the card keeps them.
//
// A GeldKarte keeps its amounts in its own currency, DM or EUR. Stored amounts
// are never converted: conversion at the fixed rate happens only when text is
// made (transactions/ShownText.h), so switching the currency shown back and
// forth gives the same text.

#include <cstdint>

namespace zentavo {

// The currencies a GeldKarte keeps its amounts in.
enum class Currency : uint8_t {
    DM,
    EUR
};

// "DM" or "EUR", as the pages, the files and the settings name them.
inline const char* currencyCode(Currency currency)
{
    return currency == Currency::DM ? "DM" : "EUR";
}

// The fixed conversion rate, DM per EUR.
constexpr long double kDmPerEur = 1.95583L;

// The amount of a whole number of hundredths: the double nearest to
// cents / 100, which is the double that its two-decimal text reads back to
// (1234 gives the same double as "12.34").
double amountFromCents(int64_t cents);
// The whole number of hundredths an amount stands for, rounded: every amount
// has two decimals, so cents compare exactly where doubles do not (57.80 -
// 1.20 is not the double 56.60). Amounts beyond any card's range (and NaN)
// are clamped, so that sums of them cannot overflow.
int64_t toCents(double amount);

// The amount of six packed-decimal digits (three bytes, high nibble first):
// 00 12 34 gives 12.34. False, and amount untouched, when a nibble is above 9.
bool amountFromPackedDigits(const uint8_t* threeBytes, double& amount);

}  // namespace zentavo
