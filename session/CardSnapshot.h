#pragma once
// What one read of a card produced: every card file the program shows, the
// transactions merged with the card's archive, and how the read ended. Made
// once by the card session and never changed after; the window, the export,
// the clipboard, the CSV file and the printed overview all work from it.

#include "geldkarte/Amount.h"
#include "geldkarte/Records.h"
#include "transactions/ArchiveFolder.h"
#include "transactions/CardMerge.h"
#include "transactions/TransactionList.h"

#include <array>
#include <memory>
#include <string>

namespace zentavo {

// How a read of a card ended.
enum class ReadEnd {
    Complete,        // every file read, the transactions merged
    NoGeldKarte,     // a card without the purse application
    CardGone,        // an exchange got no answer: the card was pulled out, the reader went away
    CardRefused,     // the card answered a read with an error or a warning
    DataUnreadable,  // card data held digits that are no number
};

// The parts of a read, in the order the card is read. The status line names
// each one as it starts.
enum class ReadStep {
    SystemData,
    CardData,
    PurseData,
    LoadLog,
    DebitLog
};

struct CardSnapshot {
    // Set while the read goes on; a finished snapshot says how it ended.
    bool finished = false;
    ReadEnd end = ReadEnd::NoGeldKarte;
    std::string unreadableData;  // DataUnreadable: the message of the digits that are no number

    // The card answered as a GeldKarte: it has the purse application.
    bool isGeldKarte = false;

    // The system page: the card version, then the error log.
    bool versionRead = false;
    CardVersion version;
    bool errorLogRead = false;
    std::array<ErrorLogEntry, kErrorLogEntries> errorLog;

    // The card data page, once the purse's account and amounts are read.
    bool cardDataRead = false;
    PinCounter pinCounter;
    CardIdentity identity;
    PurseAccount purseAccount;
    PurseAmounts amounts;  // in the card's currency
    // When the balance was what amounts says (local time): the moment the
    // card gave it, or for an archived card its newest transaction's.
    double balanceAt = 0;
    Currency currency = Currency::DM;  // what the card keeps its amounts in

    // Both logs, read whole. Only then are there transactions.
    bool logsRead = false;
    std::array<LoadEntry, kLoadLogEntries> loadLog;
    std::array<DebitEntry, kDebitLogEntries> debitLog;

    // The logs merged with the archive (when the archive option is on), in
    // chronological order with the gaps marked. Stored in the card's currency.
    TransactionList transactions;
    bool usedArchive = false;
    ArchiveResult archive;  // what became of the card's archive in the merge

    // Made from the card's archive alone, the card in no reader: then only
    // the purse account, the balance (after the newest transaction), the
    // currency and the transactions are set, and archiveSummary tells what
    // else the archive knows.
    bool fromArchiveOnly = false;
    ArchiveSummary archiveSummary;

    bool complete() const { return finished && end == ReadEnd::Complete; }
};

using CardSnapshotPtr = std::shared_ptr<const CardSnapshot>;

}  // namespace zentavo
