#pragma once
// The transaction list: the card's loads and debits merged with the per-card
// archive file, in chronological order, with the places marked where the
// balance chain shows that transactions are missing.
//
// The list holds values: amounts in the card's currency, which the list
// knows. How they are shown is for transactions/ShownText.h to say.

#include "geldkarte/Amount.h"
#include "system/SafeFile.h"
#include "transactions/Transaction.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zentavo {

// Whether a base name may name an archive: ten digits, "_", eight digits (the
// purse account and the bank code). Anything else, such as the "_" of a card
// whose account could not be read, would mix several cards in one file.
bool isArchiveBaseName(std::string_view baseName);
// An archive holds one line per transaction a card ever showed: this is far
// beyond any card's life, so a file this large is not an archive.
constexpr std::size_t kMaxArchiveBytes = std::size_t(64) << 20;
// folder + baseName + ".txt"; folder with or without a trailing "/".
std::string archivePath(const std::string& folder, const std::string& baseName);

// Calls line(text, first) for each line of a file's text, split at CR LF, LF
// or CR; first for the file's first line.
template <typename Line>
void forEachLine(std::string_view text, Line line)
{
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        line(text.substr(start, i - start), start == 0);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        line(text.substr(start), start == 0);
}
// Calls line for each line of a file as forEachLine does for a whole text,
// reading the file a piece at a time (see readRegularFilePieces): a long
// archive is never held whole. A failure may come after some lines were given.
template <typename Line>
FileResult forEachFileLine(const std::string& path, std::size_t maxBytes, Line line)
{
    std::string rest;  // the piece's last line, not yet ended
    bool firstSeen = false;
    auto lines = [&](std::string_view text) {
        forEachLine(text, [&](std::string_view one, bool first) { line(one, first && !firstSeen); });
        firstSeen = true;
    };
    const FileResult read = readRegularFilePieces(path, maxBytes, [&](std::string_view piece) {
        rest += piece;
        // Up to the last line end that cannot be the CR of a CR LF split
        // between two pieces.
        std::size_t end = rest.find_last_of("\r\n");
        if (end != std::string::npos && end + 1 == rest.size() && rest[end] == '\r')
            end = end == 0 ? std::string::npos : rest.find_last_of("\r\n", end - 1);
        if (end == std::string::npos)
            return true;
        lines(std::string_view(rest).substr(0, end + 1));
        rest.erase(0, end + 1);
        return true;
    });
    if (read && !rest.empty())
        lines(rest);
    return read;
}
// One archive line read into record as the list reads it: the byte order
// mark an editor may put in front of the file's first line is dropped, and a
// line read only in part is kept whole in keptLine. False when the line is
// rejected (the record is then untouched, see parseArchiveLine).
bool readArchiveLine(std::string_view line, bool firstLine, const ArchiveFormat& format, Transaction& record);
// The hash of what sameTransaction compares: equal for the same transaction.
uint64_t transactionHash(const Transaction& record);

// The transactions of one card, oldest first once sorted. Whether a
// transaction is in the list is a hash look-up on what sameTransaction
// compares, not a scan.
class TransactionList {
public:
    TransactionList() = default;
    // A copy has an index of its own, and no test seam.
    TransactionList(const TransactionList& other);
    TransactionList& operator=(const TransactionList& other);
    // A move takes the index along: the records stay where they are.
    TransactionList(TransactionList&& other) noexcept = default;
    TransactionList& operator=(TransactionList&& other) noexcept = default;

    using const_iterator = std::vector<Transaction>::const_iterator;
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }
    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const Transaction& operator[](size_t i) const { return records_[i]; }

    void append(Transaction record);
    void clear();
    // Stable: ascending by sortKey, compared byte-wise as unsigned bytes (a
    // key before every longer key that begins with it); records of equal keys
    // keep their order.
    void sort();

    // The card's currency, which every amount of the list is in.
    void setCurrency(Currency currency) { currency_ = currency; }
    Currency currency() const { return currency_; }

    // Whether a record of the list is the sameTransaction as this one.
    bool contains(const Transaction& record) const;

    // Appends the archive's records that the list does not yet contain, in
    // file order. Lines that are rejected are remembered and written back
    // unchanged by saveArchive to the same file. Missing for an archive that
    // does not exist yet; any other error (a base name that is no archive
    // name, a file that cannot be read completely, is not a regular file or
    // is larger than kMaxArchiveBytes) adds nothing. Without keepText the
    // file is read a piece at a time and never held whole; saveArchive's
    // onlyWhenChanged then always writes.
    FileResult loadArchive(const std::string& folder, const std::string& baseName, const ArchiveFormat& format,
                           bool keepText = true);
    // Rewrites the archive from the list's loads and debits in list order,
    // then the rejected lines loadArchive found in this file. The new file
    // replaces the old one only once it is complete on disk: on any failure
    // the old file stays as it was. The list is never affected. With
    // onlyWhenChanged, an archive loadArchive read that would get exactly
    // its own bytes again is left alone.
    FileResult saveArchive(const std::string& folder, const std::string& baseName, const ArchiveFormat& format,
                           bool onlyWhenChanged = false);
    // Inserts gap entries where the balance chain breaks, sorts, and sets
    // negative on every record. Balances are compared in whole cents.
    void markGaps();

    // Forgets the archive lines loadArchive could not read.
    void forgetRejectedLines();
    // How many lines, not blank, loadArchive could not read.
    size_t rejectedLineCount() const { return rejectedLines_.size(); }

    // Test seam: called with the temporary file's path once it is complete and
    // flushed, just before it replaces the archive.
    std::function<void(const std::string& tempPath)> beforeArchiveReplaced;

private:
    // The positions of the records by what sameTransaction compares: open
    // addressing with linear probing over (hash, position) pairs, so a
    // look-up reads one run of adjacent slots and indexing allocates nothing.
    // A std::unordered_set of positions took twice as long to load a
    // 100,000-line archive (BM_LoadArchive in bench/archive_merge.cpp: 185 ms
    // against 97 ms here), most of it in its node-by-node look-ups.
    class Index {
    public:
        void clear();
        // Room for this many records; records are those indexed so far.
        void reserve(const std::vector<Transaction>& records, size_t count);
        // The position of a record the sameTransaction as r, or npos.
        size_t find(const std::vector<Transaction>& records, const Transaction& r, uint64_t hash) const;
        // Indexes position i unless a record the same as it is indexed already.
        bool insert(const std::vector<Transaction>& records, size_t i);
        static uint64_t hashOf(const Transaction& r);
        static constexpr size_t npos = size_t(-1);

    private:
        // Eight bytes: a long archive's index holds two million of them. The
        // hash's low bits pick the slot, its high half tells records apart.
        struct Slot {
            uint32_t check = 0;
            uint32_t position = kFree;
        };
        static constexpr uint32_t kFree = UINT32_MAX;
        static uint32_t checkOf(uint64_t hash) { return uint32_t(hash >> 32); }
        void grow(const std::vector<Transaction>& records);
        std::vector<Slot> slots_;
        size_t used_ = 0;
    };
    // The index holds positions: once the records moved it is made anew, when
    // it is next needed.
    void reindex() const;

    std::vector<Transaction> records_;
    mutable Index index_;
    mutable bool indexStale_ = false;
    Currency currency_ = Currency::EUR;
    std::string rejectedFrom_;  // the archive file the lines below came from
    std::vector<std::string> rejectedLines_;
    std::string loadedText_;  // that file's bytes as loadArchive read them
};

}  // namespace zentavo
