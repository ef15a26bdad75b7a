#pragma once
// A transaction as a row of the transactions page shows it, cell by cell;
// and the row as a line of the export and the clipboard.

#include "transactions/ShownText.h"
#include "transactions/Transaction.h"

#include <string>
#include <string_view>

namespace zentavo {

// "dd.mm.yyyy - hh:nn:ss"; empty for a gap entry, whose moment only places it.
std::string rowDateTime(const Transaction& r);
// The terminal of a load or a debit; empty for a gap entry.
std::string_view rowTerminalNumber(const Transaction& r);

// Appends the row's line (operation, date and time, amount with its sign in
// front, balance, terminal number and terminalName joined by ";", the first
// 255 characters) in UTF-8, its amounts as view shows them. False, with out untouched, when the terminal number holds bytes beyond
// ASCII: what such bytes show as is for the caller's text type to say.
bool appendRowLine(std::string& out, const Transaction& r, const AmountView& view, std::string_view terminalName);

}  // namespace zentavo
