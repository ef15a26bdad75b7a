#pragma once
// The transaction list as a CSV file for spreadsheet programs: one row per
// record, oldest first, in the form German spreadsheets open directly
// (";" between fields, decimal comma, UTF-8 with a byte-order mark, CR LF).

#include "transactions/TransactionList.h"

#include <functional>
#include <string>
#include <string_view>

namespace zentavo {

// The user's name for a terminal number, or the empty text.
using TerminalNameLookup = std::function<std::string(const std::string& terminalNumber)>;

// The bytes of the CSV file: the byte-order mark, the head line
//   Vorgang;Datum;Zeit;Betrag;Kartenguthaben;Währung;Terminalnummer;Terminalname;Herkunft
// and one line per record in list order. Amounts and balances are shown in
// the currency shown, converted as the transactions page does,
// with two decimals, a decimal comma and no currency; an amount that lowered
// the balance starts with "-". Herkunft is "Karte", "Archiv" or "Lücke" (a
// gap entry, which has no date, time or terminal). A terminal number of
// digits is written as the formula ="<digits>", so that a spreadsheet keeps it
// as text with every digit instead of a number of 15. A field holding ";", a
// quote or a line break is put in quotes, its quotes doubled. Every line,
// the last one included, ends in CR LF. names may be empty: no names then.
std::string transactionsCsv(const TransactionList& list, Currency shown, const TerminalNameLookup& names);
// The same bytes given to put piece by piece (about a megabyte each), so that
// a long history's CSV need not be held whole; false as soon as put is.
bool writeTransactionsCsv(const TransactionList& list, Currency shown, const TerminalNameLookup& names,
                          const std::function<bool(std::string_view)>& put);

}  // namespace zentavo
