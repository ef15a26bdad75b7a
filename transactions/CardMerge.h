#pragma once
// Turns the card's logs into the transaction list, merged with the card's
// archive file. The main window calls this after every complete card reading
// and whenever the user switches the archive option.

#include "geldkarte/Records.h"
#include "transactions/TransactionList.h"

#include <atomic>
#include <chrono>
#include <span>
#include <string>

namespace zentavo {

// The archive file's base name: the purse account, "_", the bank code, at
// most 19 characters. Only a name of ten digits, "_", eight digits is used
// for an archive (isArchiveBaseName).
std::string archiveBaseName(const PurseAccount& purseAccount);

// What became of the card's archive in a merge.
struct ArchiveResult {
    std::string path;  // empty when no archive took part
    FileResult read;   // Missing for a new archive; any other error: nothing was written
    FileResult write;  // why the merged archive could not be written
    bool readFailed() const { return !read && read.error != FileError::Missing; }
    bool writeFailed() const { return !write; }
};

// Rebuilds the list: the card's valid log entries (entry i is card record
// i + 1; at most 3 loads and 15 debits are taken), then, with useArchive and
// an archive base name, the archive's other transactions from
// folder/baseName.txt; all in chronological order, the archive rewritten with
// every load and debit of the list (its amounts written as format says), and
// the gaps in the balance chain marked. The list keeps its currency: archive
// lines carry none, they are the card's.
//
// The archive's read, merge and write hold its lock, so a second program
// merging the same card waits and then merges on top of this one's result.
// An archive that exists but cannot be read completely is never written: the
// list then holds the card's entries alone. An archive that would get its own
// bytes again is not rewritten.
//
// Another program's lock is waited for at most kArchiveLockWait: then the
// archive counts as one that cannot be read (Locked). With cancelled set
// before the write (a read that ends by a timeout, a window that closes),
// nothing is written.
ArchiveResult mergeCardTransactions(TransactionList& list, std::span<const LoadEntry> loads,
                                    std::span<const DebitEntry> debits, bool useArchive, const std::string& folder,
                                    const std::string& baseName, const ArchiveFormat& format,
                                    const std::atomic<bool>* cancelled = nullptr);

constexpr std::chrono::milliseconds kArchiveLockWait{10000};

}  // namespace zentavo
