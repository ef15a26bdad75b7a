#pragma once
// The transaction list: the card's loads and debits merged with the per-card
// archive file, in chronological order, with the places marked where the
// balance chain shows that transactions are missing.
//
// Texts that hold amounts or the chronological key use the user's decimal
// separator, which the program takes once from the locale and hands in here.

#include "system/SafeFile.h"
#include "transactions/TListe.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zentavo {

class RecordIndex;

constexpr uint8_t KindLoad = 0;
constexpr uint8_t KindDebit = 1;
constexpr uint8_t KindGap = 3;  // "gelöschte Buchung(en)": transactions the chain misses

// One transaction. SortKey1 holds the chronological key; SortKey2..4 stay
// empty, so the list sorts by time alone.
class Transaction : public TListenElement {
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
    const std::string& SortKeyText() const { return SortKey1; }
};

// The chronological key's time part: the timestamp rounded to ten significant
// digits (half away from zero) and written with exactly six decimals, digits
// past the tenth significant one as 0: 36892.5 gives "36892,500000".
std::string TimestampKey(double timestamp, char decimalSeparator);

// Whether a base name may name an archive: ten digits, "_", eight digits (the
// purse account and the bank code). Anything else, such as the "_" of a card
// whose account could not be read, would mix several cards in one file.
bool IsArchiveBaseName(std::string_view baseName);
// An archive holds one line per transaction a card ever showed: this is far
// beyond any card's life, so a file this large is not an archive.
constexpr std::size_t kMaxArchiveBytes = std::size_t(64) << 20;
// folder + baseName + ".txt"; folder with or without a trailing "/".
std::string ArchivePath(const std::string& folder, const std::string& baseName);

// Owns its records. The list indexes each record's transaction fields (those
// SameTransaction compares) when it is linked in: change them only while the
// record is not in a list.
class TransactionList : public TListe {
public:
    explicit TransactionList(char decimalSeparator = ',');
    ~TransactionList() override;

    void InsertFirst(TListenElement* element) override;
    void Append(TListenElement* element) override;
    void Unlink(TListenElement* element) override;

    // Clear without updating the index record by record.
    void Clear();

    // The walk, typed: every element of this list is a record.
    Transaction* Current() const { return static_cast<Transaction*>(Cursor); }
    Transaction* MoveNext() { return static_cast<Transaction*>(TListe::MoveNext()); }

    // Set the list's flag and the same flag on every record.
    void SetShowInDM(bool dm);
    void SetStoredInDM(bool dm);
    // Copies both list flags onto every record.
    void ApplyCurrencyFlags();

    // Whether a record of the list is the SameTransaction as this one; a hash
    // look-up, not a scan.
    bool Contains(const Transaction& record) const;

    // Appends the archive's records that the list does not yet contain, in
    // file order. Lines that are rejected are remembered and written back
    // unchanged by SaveArchive to the same file. Missing for an archive that
    // does not exist yet; any other error (a base name that is no archive
    // name, a file that cannot be read completely, is not a regular file or
    // is larger than kMaxArchiveBytes) adds nothing.
    FileResult LoadArchive(const std::string& folder, const std::string& baseName);
    // Rewrites the archive from the list's loads and debits in list order,
    // then the rejected lines LoadArchive found in this file. The new file
    // replaces the old one only once it is complete on disk: on any failure
    // the old file stays as it was. The list is never affected. With
    // onlyWhenChanged, an archive LoadArchive read that would get exactly
    // its own bytes again is left alone.
    FileResult SaveArchive(const std::string& folder, const std::string& baseName, bool onlyWhenChanged = false);
    // Inserts gap entries where the balance chain breaks, sorts, and sets
    // Negative on every record. Balances are compared in whole cents.
    void MarkGaps();

    // Forgets the archive lines LoadArchive could not read.
    void ForgetRejectedLines();

    bool ShowInDM = false;
    bool StoredInDM = false;
    const char DecimalSeparator;

    // Test seam: called with the temporary file's path once it is complete and
    // flushed, just before it replaces the archive.
    std::function<void(const std::string& tempPath)> BeforeArchiveReplaced;

private:
    std::unique_ptr<RecordIndex> index_;
    std::string rejectedFrom_;  // the archive file the lines below came from
    std::vector<std::string> rejectedLines_;
    std::string loadedText_;  // that file's bytes as LoadArchive read them
};

}  // namespace zentavo
