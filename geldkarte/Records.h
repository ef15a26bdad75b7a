#pragma once
// The decoded records of a GeldKarte. Each starts with Valid, false while the
// slot holds nothing; an empty record has empty texts and zero numbers.
// Texts hold at most the capacity given beside them, counted in characters.

#include <string>

namespace zentavo {

// PIN attempt counter.
struct PinCounter {
    bool valid = false;
    std::string remaining;  // up to 3
    std::string total;      // up to 3
    bool absent = false;    // the card has no PIN counter file
};

// Identity record.
struct CardIdentity {
    bool valid = false;
    std::string shortBankCode;      // up to 6
    std::string cardNumber;         // up to 10
    std::string validUntil;         // up to 5, "mm.yy"
    std::string activatedOn;        // up to 8, "dd.mm.yy"
    std::string countryCode;        // up to 4
    std::string currency;           // up to 3, e.g. "EUR"
    std::string currencyQualifier;  // up to 6
};

// The card's three amounts, in units of its own currency.
struct PurseAmounts {
    double balance = 0;
    double maxBalance = 0;
    double maxTransaction = 0;
};

// Purse-account record.
struct PurseAccount {
    bool valid = false;
    std::string cardType;       // up to 20
    std::string bankCode;       // up to 8
    std::string accountNumber;  // up to 10
};

struct CardVersion {
    bool valid = false;
    std::string version;  // up to 16
};

// One entry of the card's error log.
struct ErrorLogEntry {
    bool valid = false;
    std::string command;     // up to 4
    std::string statusWord;  // up to 4
    std::string path;        // up to 12
};

// One entry of a transaction log. Amounts are in units of the card's own
// currency; timestamp counts days since 30 December 1899 (see Timestamp.h).
struct LogEntry {
    bool valid = false;
    std::string operation;  // up to 20: "Laden", "Abbuchen", ...
    double amount = 0;
    double balance = 0;  // card balance after the operation
    std::string terminalId;
    double timestamp = 0;
};

// The card keeps its last three loads and its last fifteen debits.
struct LoadEntry : LogEntry { };   // terminalId up to 16 digits
struct DebitEntry : LogEntry { };  // terminalId up to 20 digits

constexpr int kErrorLogEntries = 3;
constexpr int kLoadLogEntries = 3;
constexpr int kDebitLogEntries = 15;

}  // namespace zentavo
