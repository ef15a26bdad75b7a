#pragma once
// Card log entries as the card decoder delivers them, for the merge tests.

#include "geldkarte/Amount.h"
#include "geldkarte/Records.h"
#include "geldkarte/Timestamp.h"
#include "transactions/Transaction.h"

#include <array>
#include <fstream>
#include <string>

namespace zentavo::testcard {

// An amount as the card decodes it: the double of a whole number of cents.
inline double eur(int64_t cents)
{
    return amountFromCents(cents);
}

struct Moment {
    int day, month, year, hour, minute, second;
};

inline double when(Moment m)
{
    return makeTimestamp(m.year, m.month, m.day, m.hour, m.minute, m.second);
}

template <typename Entry>
Entry entry(const char* operation, Moment m, int64_t amountCents, int64_t balanceCents, const char* terminal)
{
    Entry e;
    e.valid = true;
    e.operation = operation;
    e.timestamp = when(m);
    e.amount = eur(amountCents);
    e.balance = eur(balanceCents);
    e.terminalId = terminal;
    return e;
}

// The card's two logs; position 1 (index 0) is the newest record.
struct CardLogs {
    std::array<LoadEntry, kLoadLogEntries> loads{};
    std::array<DebitEntry, kDebitLogEntries> debits{};

    CardLogs& load(int position, Moment m, int64_t amount, int64_t balance, const char* terminal = "1234567890123456",
                   const char* operation = "Laden")
    {
        loads[size_t(position - 1)] = entry<LoadEntry>(operation, m, amount, balance, terminal);
        return *this;
    }
    CardLogs& debit(int position, Moment m, int64_t amount, int64_t balance,
                    const char* terminal = "1234567890123456789", const char* operation = "Abbuchen")
    {
        debits[size_t(position - 1)] = entry<DebitEntry>(operation, m, amount, balance, terminal);
        return *this;
    }
};

// A card's archive file holding one load from before the card's logs, as
// the program writes it: a card whose history begins in its archive.
inline void writeArchivedLoad(const std::string& path, Moment m, int64_t amountCents, int64_t balanceCents,
                              const char* terminal)
{
    Transaction archived;
    archived.timestamp = when(m);
    archived.kind = TransactionKind::Load;
    archived.amount = eur(amountCents);
    archived.balance = eur(balanceCents);
    archived.loadTerminalId = terminal;
    std::ofstream(path, std::ios::binary) << archived.formatArchiveLine({','}) << "\r\n";
}

}  // namespace zentavo::testcard
