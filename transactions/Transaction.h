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

// One transaction, a value: the list keeps copies.
class Transaction {
public:
    // A load with empty texts and amounts 0, at the current local time.
    Transaction();
    // The same at the given moment.
    explicit Transaction(double timestamp);

    bool showInDM = false;    // amounts are shown in DM, otherwise in EUR
    bool storedInDM = false;  // amount and balance are DM (the card's currency), otherwise EUR
    TransactionKind kind = TransactionKind::Load;
    bool negative = false;     // the balance went down with this record
    bool fromArchive = false;  // no longer on the card
    std::string operation;  // up to 255 characters
    double timestamp;       // days since 30.12.1899, time of day as fraction
    double amount = 0;      // card's currency; never negative for card entries
    double balance = 0;     // card balance after the transaction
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
    std::string formatArchiveLine(char decimalSeparator) const;
    // Fills the record from one archive line; amounts may use "," or "." (or
    // decimalSeparator), which only shapes the key. False when the line is
    // rejected (empty, wrong checksum, too few fields, a field that does not
    // convert, a date or time that does not exist); the record is then untouched.
    // A line read only in part is kept whole in keptLine.
    bool parseArchiveLine(std::string_view line, char decimalSeparator);
    // XOR of all bytes, in decimal ("0" for an empty text).
    static std::string lineChecksum(std::string_view text);

    // Same kind, amount, balance and timestamp (as stored doubles) and the same
    // terminal numbers; operation, flags and keys are not compared.
    bool sameTransaction(const Transaction& other) const;

    // In the display currency, e.g. "12,34 DM": DM shown as EUR is divided by
    // 1.95583, EUR shown as DM multiplied.
    std::string amountText(char decimalSeparator) const;
    std::string balanceText(char decimalSeparator) const;
    // amountText followed by "-" when negative, else "+".
    std::string amountTextWithSign(char decimalSeparator) const;
    // |amount|, negated when negative; in the card's currency.
    double signedAmount() const;
    // The shown balance without currency, "0" in front up to 16 characters,
    // so that the texts sort as the balances do.
    std::string balanceSortText(char decimalSeparator) const;
};

// The chronological key's time part: the timestamp rounded to ten significant
// digits (half away from zero) and written with exactly six decimals, digits
// past the tenth significant one as 0: 36892.5 gives "36892,500000".
std::string timestampKey(double timestamp, char decimalSeparator);

}  // namespace zentavo
