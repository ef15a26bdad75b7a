#pragma once
// One transaction of a card: a load, a debit, or a gap in the balance chain
// where transactions are missing; and its line in the card's archive file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zentavo {

// What a transaction is; the archive writes loads as "0" and debits as "1".
enum class TransactionKind : uint8_t {
    Load = 0,
    Debit = 1,
    Gap = 3,  // "gelöschte Buchung(en)": transactions the chain misses
};

// How the archive file writes its amounts: with the decimal separator of the
// user whose program wrote it, so the files users already have stay as they
// are (tests/data/archive holds examples). Lines are read back with "," or
// "." (or that separator) alike.
struct ArchiveFormat {
    char decimalSeparator = ',';
};

// One transaction, a value: the list keeps copies. Amounts are in the card's
// currency, which the list knows.
class Transaction {
public:
    // A load with empty texts and amounts 0, at the current local time.
    Transaction();
    // The same at the given moment.
    explicit Transaction(double timestamp);

    TransactionKind kind = TransactionKind::Load;
    bool negative = false;        // the balance went down with this record
    bool fromArchive = false;     // no longer on the card
    std::string operation;        // up to 255 characters
    double timestamp;             // days since 30.12.1899, time of day as fraction
    double amount = 0;            // card's currency; never negative for card entries
    double balance = 0;           // card balance after the transaction
    std::string loadTerminalId;   // a load's terminal, up to 255 characters
    std::string debitTerminalId;  // a debit's terminal, up to 255 characters
    // The chronological key the list sorts by: the timestamp's key, and for
    // card entries and most gap entries a suffix (see timestampKey).
    std::string sortKey;
    // An archive line the program reads only in part (a kind other than load
    // or debit, shown as a debit; fields after the terminal number, which it
    // does not show): written back exactly as it stood, so that a later
    // version's line loses nothing. None for every other record (a list of
    // a long history holds a million records: each field counts).
    std::shared_ptr<const std::string> keptLine;

    // The archive line of a load or debit, without line end:
    // "54;0;01;02;2001;12;30;00;50,00;50,00;1234567890123456;" (or keptLine)
    std::string formatArchiveLine(const ArchiveFormat& format) const;
    // Fills the record from one archive line; amounts may use "," or "." (or
    // the format's separator). False when the line is rejected (empty, wrong
    // checksum, too few fields, a field that does not convert, a date or time
    // that does not exist); the record is then untouched. A line read only in
    // part is kept whole in keptLine.
    bool parseArchiveLine(std::string_view line, const ArchiveFormat& format);
    // XOR of all bytes, in decimal ("0" for an empty text).
    static std::string lineChecksum(std::string_view text);

    // Same kind, amount, balance and timestamp (as stored doubles) and the same
    // terminal numbers; operation, flags and keys are not compared.
    bool sameTransaction(const Transaction& other) const;

    // |amount|, negated when negative; in the card's currency.
    double signedAmount() const;
};

// The chronological key's time part: the timestamp rounded to ten significant
// digits (half away from zero) and written with exactly six decimals, digits
// past the tenth significant one as 0: 36892.5 gives "36892,500000". Always
// with a comma: the keys of one list only ever meet each other, and the
// separator sorts below every digit, as "." would.
std::string timestampKey(double timestamp);

}  // namespace zentavo
