#pragma once
// An archive line of a load older than everything on the test cards:
// 50,00 EUR on 02.01.2003, before the card's oldest debit. A merge that
// takes it in shows it; an archive that still holds it unchanged proves that
// no merge rewrote it.

#include "geldkarte/Timestamp.h"
#include "transactions/Transaction.h"

#include <string>

namespace testkit {

inline std::string archivedLoad()
{
    zentavo::Transaction load;
    load.timestamp = zentavo::makeTimestamp(2003, 1, 2, 10, 0, 0);
    load.kind = zentavo::TransactionKind::Load;
    load.operation = "Laden";
    load.amount = 50.0;
    load.balance = 50.0;
    load.loadTerminalId = "7605010100000317";
    return load.formatArchiveLine(',') + "\r\n";
}

}  // namespace testkit
