#pragma once
// The decoded records of a GeldKarte. Each starts with Valid, false while the
// slot holds nothing; an empty record has empty texts and zero numbers.
// Texts hold at most the capacity given beside them, counted in characters.

#include <string>

namespace zentavo {

// PIN attempt counter.
struct PinCounter {
    bool Valid = false;
    std::string Remaining;  // up to 3
    std::string Total;      // up to 3
    bool Absent = false;    // the card has no PIN counter file
};

// Identity record.
struct CardIdentity {
    bool Valid = false;
    std::string ShortBankCode;      // up to 6
    std::string CardNumber;         // up to 10
    std::string ValidUntil;         // up to 5, "mm.yy"
    std::string ActivatedOn;        // up to 8, "dd.mm.yy"
    std::string CountryCode;        // up to 4
    std::string Currency;           // up to 3, e.g. "EUR"
    std::string CurrencyQualifier;  // up to 6
};

// Purse-account record.
struct PurseAccount {
    bool Valid = false;
    std::string CardType;       // up to 20
    std::string BankCode;       // up to 8
    std::string AccountNumber;  // up to 10
};

struct CardVersion {
    bool Valid = false;
    std::string Version;  // up to 16
};

// One entry of the card's error log.
struct ErrorLogEntry {
    bool Valid = false;
    std::string Command;     // up to 4
    std::string StatusWord;  // up to 4
    std::string Path;        // up to 12
};

// One entry of a transaction log. Amounts are in units of the card's own
// currency; Timestamp counts days since 30 December 1899 (see Timestamp.h).
struct LogEntry {
    bool Valid = false;
    std::string Operation;  // up to 20: "Laden", "Abbuchen", ...
    double Amount = 0;
    double Balance = 0;  // card balance after the operation
    std::string TerminalId;
    double Timestamp = 0;
};

// The card keeps its last three loads and its last fifteen debits.
struct LoadEntry : LogEntry {};        // TerminalId up to 16 digits
struct DebitEntry : LogEntry {};  // TerminalId up to 20 digits

constexpr int kErrorLogEntries = 3;
constexpr int kLoadLogEntries = 3;
constexpr int kDebitLogEntries = 15;

}  // namespace zentavo
