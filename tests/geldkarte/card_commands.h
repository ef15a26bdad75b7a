#pragma once
// The commands a complete card read sends, written out from the GeldKarte
// command table, and the read itself in the order the main window uses.

#include "geldkarte/GeldKarte.h"

#include <sstream>
#include <string>
#include <vector>

namespace zentavo::test {

inline const std::string kSelectMf = "00A4000C";
inline const std::string kSelectPurseNewer = "00A4040C09D27600002545500200";
inline const std::string kSelectPurseOlder = "00A4040C09D27600002545500100";

// The complete EUR card (geldkarte-eur.card), read by a fresh GeldKarte.
inline std::vector<std::string> newerCardCommands()
{
    return {
        kSelectPurseNewer,                                                // Open; the master file counts as selected
        kSelectMf,         "00A4020C020017", "00B2010408",                // card version
        "00A4020C020004",  "00B201040A",     "00B202040A", "00B203040A",  // error log
        "00A4020C020016",  "00B2010402",                                  // PIN counter
        kSelectPurseNewer, "00B201BC18",                                  // identity, 24 bytes
        "00B201CC1B",                                                     // purse account
        "00B201C40C",                                                     // amounts
        "00B201E421",      "00B202E421",     "00B203E421",                // load log
        "00B201EC25",      "00B202EC25",     "00B203EC25", "00B204EC25", "00B205EC25",  // debit log
        "00B206EC25",      "00B207EC25",     "00B208EC25", "00B209EC25", "00B20AEC25",
        "00B20BEC25",      "00B20CEC25",     "00B20DEC25", "00B20EEC25", "00B20FEC25",
    };
}

// The older DM card (geldkarte-dm.card), read by a fresh GeldKarte: every
// purse file costs both purse SELECTs, because the refused newer name leaves
// the selection unknown. Its error log ends at record 2, its debit log at 8.
inline std::vector<std::string> olderCardCommands()
{
    return {
        kSelectPurseNewer, kSelectPurseOlder,                                            // Open
        kSelectMf,         "00A4020C020017",  "00B2010408",                              // card version
        "00A4020C020004",  "00B201040A",      "00B202040A",                              // error log: one entry
        "00A4020C020016",  "00B2010402",                                                 // PIN counter
        kSelectPurseNewer, kSelectPurseOlder, "00B201BC16",                              // identity, 22 bytes
        kSelectPurseNewer, kSelectPurseOlder, "00B201CC1B",                              // purse account
        kSelectPurseNewer, kSelectPurseOlder, "00B201C409",                              // amounts, 9 bytes
        kSelectPurseNewer, kSelectPurseOlder, "00B201E421", "00B202E421", "00B203E421",  // load log
        kSelectPurseNewer, kSelectPurseOlder,                                            // debit log: seven entries
        "00B201EC25",      "00B202EC25",      "00B203EC25", "00B204EC25", "00B205EC25",
        "00B206EC25",      "00B207EC25",      "00B208EC25",
    };
}

// Everything the card holds, in the order of the reading cycle.
struct CardContents {
    CardVersion version;
    std::array<ErrorLogEntry, kErrorLogEntries> errorLog;
    PinCounter pin;
    CardIdentity identity;
    PurseAccount purseAccount;
    PurseAmounts amounts;
    std::array<LoadEntry, kLoadLogEntries> loads;
    std::array<DebitEntry, kDebitLogEntries> debits;
    CardFailure failure = CardFailure::None;  // the first file that was not read whole
};

// Reads every file, also past a failure (which failure notes).
inline CardContents readWholeCard(GeldKarte& card)
{
    CardContents c;
    auto take = [&c](auto file) {
        if (c.failure == CardFailure::None)
            c.failure = file.failure;
        return file.value;
    };
    c.version = take(card.readVersion());
    c.errorLog = take(card.readErrorLog());
    c.pin = take(card.readPinCounter());
    c.identity = take(card.readIdentity());
    c.purseAccount = take(card.readPurseAccount());
    c.amounts = take(card.readAmounts());
    c.loads = take(card.readLoadLog());
    c.debits = take(card.readDebitLog());
    return c;
}

// Every decoded field as text, so two reads of a card compare as a whole.
inline std::string describe(const CardContents& c)
{
    std::ostringstream s;
    s.precision(17);
    s << "version " << c.version.valid << ' ' << c.version.version << '\n';
    for (const auto& e : c.errorLog)
        s << "error " << e.valid << ' ' << e.command << ' ' << e.statusWord << ' ' << e.path << '\n';
    s << "pin " << c.pin.valid << ' ' << c.pin.total << ' ' << c.pin.remaining << ' ' << c.pin.absent << '\n';
    const CardIdentity& i = c.identity;
    s << "identity " << i.valid << ' ' << i.shortBankCode << ' ' << i.cardNumber << ' ' << i.validUntil << ' '
      << i.activatedOn << ' ' << i.countryCode << ' ' << i.currency << ' ' << i.currencyQualifier << '\n';
    const PurseAccount& b = c.purseAccount;
    s << "account " << b.valid << ' ' << b.cardType << ' ' << b.bankCode << ' ' << b.accountNumber << '\n';
    s << "amounts " << c.amounts.balance << ' ' << c.amounts.maxBalance << ' ' << c.amounts.maxTransaction << '\n';
    auto entry = [&](const char* kind, const LogEntry& e) {
        s << kind << ' ' << e.valid << ' ' << e.operation << ' ' << e.amount << ' ' << e.balance << ' ' << e.terminalId
          << ' ' << e.timestamp << '\n';
    };
    for (const auto& e : c.loads)
        entry("load", e);
    for (const auto& e : c.debits)
        entry("debit", e);
    return s.str();
}

}  // namespace zentavo::test
