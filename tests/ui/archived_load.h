#pragma once
// An archive line of a load older than everything on the test cards:
// 50,00 EUR on 02.01.2003, before the card's oldest debit. A merge that
// takes it in shows it; an archive that still holds it unchanged proves that
// no merge rewrote it.

#include "geldkarte/Amount.h"
#include "geldkarte/Timestamp.h"
#include "transactions/Transaction.h"

#include <cstdint>
#include <string>

namespace testkit {

// One archive line: a load or a debit at 10:00 of the day, amounts in
// hundredths, at terminal.
inline std::string archiveLine(int year, int month, int day, zentavo::TransactionKind kind, int64_t amountCents,
                               int64_t balanceCents, const std::string& terminal)
{
    zentavo::Transaction r;
    r.timestamp = zentavo::makeTimestamp(year, month, day, 10, 0, 0);
    r.kind = kind;
    r.amount = zentavo::amountFromCents(amountCents);
    r.balance = zentavo::amountFromCents(balanceCents);
    (kind == zentavo::TransactionKind::Load ? r.loadTerminalId : r.debitTerminalId) = terminal;
    return r.formatArchiveLine({','}) + "\r\n";
}

inline std::string archivedLoad()
{
    zentavo::Transaction load;
    load.timestamp = zentavo::makeTimestamp(2003, 1, 2, 10, 0, 0);
    load.kind = zentavo::TransactionKind::Load;
    load.operation = "Laden";
    load.amount = 50.0;
    load.balance = 50.0;
    load.loadTerminalId = "7605010100000317";
    return load.formatArchiveLine({','}) + "\r\n";
}

}  // namespace testkit
