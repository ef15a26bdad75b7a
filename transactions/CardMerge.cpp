/*
 * Rebuilds a transaction list from a card's load and debit logs and, when an archive name applies,
 * merges it with that card's archive file. appendCardEntry turns each usable log entry into a
 * record whose sort key places it among same-moment records. mergeCardTransactions clears the
 * list, appends the card entries, then, under the archive's file lock, loads the archive, sorts,
 * and writes the merged list back. Gaps in the balance chain are marked last.
 */
#include "transactions/CardMerge.h"

#include "transactions/Text.h"

#include <algorithm>

namespace zentavo {
namespace {

// Among records of one moment the card's own entries follow the archive's,
// loads before debits; the older log position (a higher p) comes first.
void appendCardEntry(TransactionList& list, const LogEntry& entry, TransactionKind kind, char suffix, int rank)
{
    // An entry with zero amount, balance and timestamp adds nothing and is skipped.
    if (!entry.valid || (entry.amount == 0 && entry.balance == 0 && entry.timestamp == 0))
        return;
    Transaction record(entry.timestamp);
    record.kind = kind;
    record.operation = cutCharacters(entry.operation);
    record.amount = entry.amount;
    record.balance = entry.balance;
    (kind == TransactionKind::Load ? record.loadTerminalId : record.debitTerminalId) = cutCharacters(entry.terminalId);
    // With three log slots, entry 0 gets rank 2 and entry 2 rank 0, so "…a0" sorts before "…a2".
    record.sortKey = timestampKey(entry.timestamp) + suffix + std::to_string(rank);
    list.append(std::move(record));
}

}  // namespace

std::string archiveBaseName(const PurseAccount& purseAccount)
{
    return cutCharacters(purseAccount.accountNumber + "_" + purseAccount.bankCode, 19);
}

ArchiveResult mergeCardTransactions(TransactionList& list, std::span<const LoadEntry> loads,
                                    std::span<const DebitEntry> debits, bool useArchive, const std::string& folder,
                                    const std::string& baseName, const ArchiveFormat& format,
                                    const std::atomic<bool>* cancelled)
{
    list.clear();
    list.forgetRejectedLines();
    // Longer spans are cut to the log size, so extra entries are ignored.
    const int loadCount = int(std::min<size_t>(loads.size(), kLoadLogEntries));
    for (int i = 0; i < loadCount; ++i)
        appendCardEntry(list, loads[size_t(i)], TransactionKind::Load, 'a', kLoadLogEntries - (i + 1));
    const int debitCount = int(std::min<size_t>(debits.size(), kDebitLogEntries));
    for (int i = 0; i < debitCount; ++i)
        appendCardEntry(list, debits[size_t(i)], TransactionKind::Debit, 'b', kDebitLogEntries - (i + 1));

    // Without an account the base name cannot tell cards apart, so such a
    // card keeps to its own entries.
    ArchiveResult result;
    if (!useArchive || !isArchiveBaseName(baseName)) {
        list.sort();
        list.markGaps();
        return result;
    }
    result.path = archivePath(folder, baseName);
    {
        // The lock lives until the end of this block, so read, sort and write happen under it.
        const FileLock lock(result.path, kArchiveLockWait);
        if (lock.busy())
            result.read = {FileError::Locked};
        else
            result.read = list.loadArchive(folder, baseName, format);
        list.sort();
        // A missing archive still gets written; an unreadable or locked one never does.
        if (!result.readFailed() && !(cancelled && *cancelled))
            result.write = list.saveArchive(folder, baseName, format, true);
    }
    list.markGaps();
    return result;
}

}  // namespace zentavo
