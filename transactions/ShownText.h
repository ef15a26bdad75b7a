#pragma once
// How the program's values become the texts a user reads: amounts in the
// currency shown, with the user's decimal separator, and a record's cells.
// The pages, the export, the clipboard, the CSV file, the printed overview,
// the chart and the command line all go through here; the card object, the
// records, the lists and the snapshot hold values only.

#include "geldkarte/Amount.h"
#include "transactions/Transaction.h"

#include <string>

namespace zentavo {

// How amounts are shown: the currency they are kept in (the card's), the
// currency the user sees them in, and the user's decimal separator.
struct AmountView {
    Currency card = Currency::DM;
    Currency shown = Currency::DM;
    char decimalSeparator = ',';
};

// An amount as shown: converted at the fixed rate when the currencies
// differ, the number in fixed-point form with exactly two decimals, rounded
// half away from zero after first rounding it to ten significant digits, a
// leading "-" when negative, no thousands separator, then " DM" or " EUR".
// 12.34 on a DM card shown in EUR gives "6,31 EUR" with a comma as separator.
// A value that rounds to zero shows without a sign; NaN and infinities show
// as "NAN", "INF", "-INF".
std::string amountText(double amount, const AmountView& view);
// The same without the currency: "6,31".
std::string amountNumber(double amount, const AmountView& view);
// amountText's number, worked out from the value's exact decimal expansion
// alone: the slow and plain reference that its quicker way is tested against.
std::string exactTwoDecimalText(long double value, char decimalSeparator);

// A record's amount and balance as amountText shows them.
std::string recordAmountText(const Transaction& r, const AmountView& view);
std::string recordBalanceText(const Transaction& r, const AmountView& view);
// The amount with its sign behind it: "12,34 DM-" when the balance went down, else "+".
std::string recordAmountTextWithSign(const Transaction& r, const AmountView& view);
// The amount with its sign in front, as the transactions page shows it: "-12,34 EUR".
std::string recordSignedAmountText(const Transaction& r, const AmountView& view);
// The shown balance without currency, "0" in front up to 16 characters, so
// that the texts sort as the balances do.
std::string recordBalanceSortText(const Transaction& r, const AmountView& view);

}  // namespace zentavo
