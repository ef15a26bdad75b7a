#pragma once
// The purse's history for finance programs (GnuCash, KMyMoney, HomeBank,
// home-banking programs): an OFX bank statement or a QIF file of the card's
// account, each load and debit a transaction of its own.
//
// Amounts are in the currency shown, converted as the transactions page and
// the CSV file convert them. Gap entries are no transactions: they are left
// out, and what they stand for goes into the opening balance where the
// format has one (QIF), so that a finance program's balance is the card's.

#include "transactions/CsvExport.h"
#include "transactions/TransactionList.h"

#include <functional>
#include <string>
#include <string_view>

namespace zentavo {

// What a statement is made of.
struct FinanceStatement {
    const TransactionList* transactions = nullptr;  // in the card's currency (the list's)
    Currency shown = Currency::EUR;
    std::string accountNumber;  // the purse account
    std::string bankCode;
    // The purse's balance (card's currency) and when it was the balance (a
    // timestamp, local time); not known when the read broke off before it.
    bool balanceKnown = true;
    double balance = 0;
    double balanceAt = 0;
    double writtenAt = 0;      // when the statement is made (a timestamp, local time)
    TerminalNameLookup names;  // may be empty: the terminal numbers are the payees then
};

// What identifies a load or a debit wherever it is met: on the card, in the
// archive, in the CSV file or in a later export after the card's logs
// rotated. The kind ("L" or "D"), the moment to the second and 8 hexadecimal
// digits of the amount, the balance after it (both in the card's currency)
// and the terminal number: "D20030319122814-5c1f03a2". Gap entries have none.
std::string transactionId(const Transaction& record);

// The OFX 2.1.1 statement (XML, UTF-8): the account, every load (CREDIT)
// and debit (DEBIT) with its moment, signed amount, identifier (FITID), the
// terminal's name or number as NAME (cut to the 32 characters the format
// allows, the whole name then in MEMO) and the kind as MEMO, then the
// balance with its moment (LEDGERBAL) when it is known. Given to put piece by piece; false as
// soon as put is.
bool writeOfxStatement(const FinanceStatement& statement, const std::function<bool(std::string_view)>& put);

// The QIF file (type Bank, UTF-8 as finance programs read it, no
// byte-order mark, which QIF has no place for): an account record with the
// balance and the opening balance on the day of the first transaction (when
// the balance is known), then
// each transaction with its date (dd.mm.yyyy), signed amount (decimal
// point), payee, the kind and time as memo ("Abbuchen 12:28:14") and the
// identifier as its number.
bool writeQifStatement(const FinanceStatement& statement, const std::function<bool(std::string_view)>& put);

}  // namespace zentavo
