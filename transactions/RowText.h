#pragma once
// A transaction as a row of the transactions page shows it, cell by cell, in
// the currency the record shows; and the row as a line of the export and the
// clipboard.

#include "transactions/Transaction.h"

#include <string>
#include <string_view>

namespace zentavo {

// "dd.mm.yyyy - hh:nn:ss"; empty for a gap entry, whose moment only places it.
std::string rowDateTime(const Transaction& r);
// The amount with its sign in front, e.g. "-12,34 EUR".
std::string rowAmount(const Transaction& r, char decimalSeparator);
// The terminal of a load or a debit; empty for a gap entry.
std::string_view rowTerminalNumber(const Transaction& r);

// Appends the row's line (operation, date and time, amount, balance,
// terminal number and terminalName joined by ";", the first 255 characters)
// in UTF-8. False, with out untouched, when the terminal number holds bytes
// beyond ASCII: what such bytes show as is for the caller's text type to say.
bool appendRowLine(std::string& out, const Transaction& r, char decimalSeparator, std::string_view terminalName);

}  // namespace zentavo
