#pragma once
// The archives of every card ever read, as the data folder holds them: one
// file "<account>_<bank code>.txt" per card. Only ever read here: nothing in
// this file writes an archive.

#include "system/SafeFile.h"
#include "transactions/TransactionList.h"

#include <string>
#include <vector>

namespace zentavo {

// What one archive holds.
struct ArchiveSummary {
    std::string baseName;  // "1234567890_12345678"
    std::string accountNumber;
    std::string bankCode;
    std::string path;
    // Anything but ok: the archive cannot be opened (unreadable, not a
    // regular file, larger than kMaxArchiveBytes, gone), or it has lines and
    // none of them could be read (NoLineReadable).
    FileResult read;
    size_t transactions = 0;     // loads and debits
    size_t unreadableLines = 0;  // lines, not blank, that could not be read
    // Of the oldest and the newest transaction; 0 when there is none.
    double firstTimestamp = 0;
    double lastTimestamp = 0;
    double lastBalance = 0;  // after the newest transaction, in the card's currency
    bool readable() const { return read.ok(); }
};

// Reads the archive folder/baseName.txt into list: its loads and debits in
// chronological order, the gaps in the balance chain marked. The list keeps
// its currency; set it before. Nothing is written.
ArchiveSummary readArchive(const std::string& folder, const std::string& baseName, const ArchiveFormat& format,
                           TransactionList& list);

// What readArchive's summary says of the archive, read line by line without
// building the list: its time and memory stay small for any archive.
ArchiveSummary summarizeArchive(const std::string& folder, const std::string& baseName, const ArchiveFormat& format);

// Every file of the folder named like an archive, readable or not, the
// newest last transaction first; archives without transactions and
// unreadable ones after them, by name. Each is summarized, not read whole.
std::vector<ArchiveSummary> findArchives(const std::string& folder, const ArchiveFormat& format);

// Whether the folder holds at least one file named like an archive.
bool holdsArchives(const std::string& folder);

// Whether path is (or a link leads to) one of the data folder's own files, a
// card archive or the settings file "zvm.ini": an export must never write
// over them.
bool isDataFolderFile(const std::string& dataFolder, const std::string& path);

}  // namespace zentavo
