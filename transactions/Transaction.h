#pragma once
// One transaction of a card: a load, a debit, or a gap in the balance chain
// where transactions are missing; and its line in the card's archive file.

#include <cstdint>
#include <string>
#include <string_view>

namespace zentavo {

constexpr uint8_t KindLoad = 0;
constexpr uint8_t KindDebit = 1;
constexpr uint8_t KindGap = 3;  // "gelöschte Buchung(en)": transactions the chain misses

// One transaction, a value: the list keeps copies.
class Transaction {
public:
    // Kind load, empty texts, amounts 0, Timestamp the current local time.
    Transaction();
    // The same at the given moment.
    explicit Transaction(double timestamp);

    bool ShowInDM = false;    // amounts are shown in DM, otherwise in EUR
    bool StoredInDM = false;  // Amount and Balance are DM (the card's currency), otherwise EUR
    uint8_t Kind = KindLoad;
    std::string Operation;  // up to 255 characters
    double Timestamp;       // days since 30.12.1899, time of day as fraction
    double Amount = 0;      // card's currency; never negative for card entries
    double Balance = 0;     // card balance after the transaction
    std::string LoadTerminalId;   // a load's terminal, up to 255 characters
    std::string DebitTerminalId;  // a debit's terminal, up to 255 characters
    bool Negative = false;        // the balance went down with this record
    bool FromArchive = false;     // no longer on the card
    // The chronological key the list sorts by: the timestamp's key, and for
    // card entries and most gap entries a suffix (see TimestampKey).
    std::string SortKey;

    // The archive line of a load or debit, without line end:
    // "54;0;01;02;2001;12;30;00;50,00;50,00;1234567890123456;"
    std::string FormatArchiveLine(char decimalSeparator) const;
    // Fills the record from one archive line; amounts may use "," or "." (or
    // decimalSeparator), which only shapes the key. False when the line is
    // rejected (empty, wrong checksum, too few fields, a field that does not
    // convert, a date or time that does not exist); the record is then untouched.
    bool ParseArchiveLine(std::string_view line, char decimalSeparator);
    // XOR of all bytes, in decimal ("0" for an empty text).
    static std::string LineChecksum(std::string_view text);

    // Same kind, amount, balance and timestamp (as stored doubles) and the same
    // terminal numbers; operation, flags and keys are not compared.
    bool SameTransaction(const Transaction& other) const;

    // In the display currency, e.g. "12,34 DM": DM shown as EUR is divided by
    // 1.95583, EUR shown as DM multiplied.
    std::string AmountText(char decimalSeparator) const;
    std::string BalanceText(char decimalSeparator) const;
    // AmountText followed by "-" when Negative, else "+".
    std::string AmountTextWithSign(char decimalSeparator) const;
    // |Amount|, negated when Negative; in the card's currency.
    double SignedAmount() const;
    // The shown balance without currency, "0" in front up to 16 characters,
    // so that the texts sort as the balances do.
    std::string BalanceSortText(char decimalSeparator) const;
    const std::string& SortKeyText() const { return SortKey; }
};

// The chronological key's time part: the timestamp rounded to ten significant
// digits (half away from zero) and written with exactly six decimals, digits
// past the tenth significant one as 0: 36892.5 gives "36892,500000".
std::string TimestampKey(double timestamp, char decimalSeparator);

}  // namespace zentavo
