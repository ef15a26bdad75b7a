#include "transactions/TransactionList.h"

#include "geldkarte/Amount.h"
#include "transactions/Text.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace zentavo {
namespace {

constexpr double kOneSecond = 1.0 / 86400;
const char* const kGapOperation = "gelöschte Buchung(en)";

// The balance before a record: a load raised it, anything else lowered it.
int64_t balanceBefore(const Transaction& r)
{
    const int64_t balance = toCents(r.balance);
    const int64_t amount = toCents(r.amount);
    return r.kind == TransactionKind::Load ? balance - amount : balance + amount;
}

Transaction makeGap(double timestamp, int64_t balanceCents, int64_t amountCents)
{
    Transaction gap(timestamp);
    gap.kind = TransactionKind::Gap;
    gap.operation = kGapOperation;
    gap.balance = amountFromCents(balanceCents);
    gap.amount = amountFromCents(amountCents);
    return gap;
}

uint64_t mix(uint64_t h, uint64_t v)
{
    return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// Equal doubles give equal bits, except that 0 and -0 are equal: fold them.
uint64_t bitsOf(double v)
{
    if (v == 0)
        v = 0;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace

bool readArchiveLine(std::string_view line, bool firstLine, const ArchiveFormat& format, Transaction& record)
{
    if (firstLine && line.starts_with("\xEF\xBB\xBF"))
        line.remove_prefix(3);  // the byte order mark an editor may put in front
    const bool parsed = line.size() <= kTextCapacity ? record.parseArchiveLine(line, format)
                                                     : record.parseArchiveLine(cutCharacters(line), format);
    if (parsed && record.keptLine && record.keptLine->size() != line.size())
        record.keptLine = std::make_shared<const std::string>(line);  // whole, also past the length a line is read to
    return parsed;
}

uint64_t transactionHash(const Transaction& r)
{
    uint64_t h = bitsOf(r.timestamp);
    h = mix(h, bitsOf(r.amount));
    h = mix(h, bitsOf(r.balance));
    h = mix(h, uint64_t(r.kind));
    h = mix(h, std::hash<std::string_view>()(r.loadTerminalId));
    h = mix(h, std::hash<std::string_view>()(r.debitTerminalId));
    // splitmix64's last step: every bit of the fields reaches the bits that
    // pick the slot.
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

bool isArchiveBaseName(std::string_view baseName)
{
    if (baseName.size() != 19 || baseName[10] != '_')
        return false;
    for (size_t i = 0; i < baseName.size(); ++i)
        if (i != 10 && (baseName[i] < '0' || baseName[i] > '9'))
            return false;
    return true;
}

std::string archivePath(const std::string& folder, const std::string& baseName)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + baseName + ".txt";
}

uint64_t TransactionList::Index::hashOf(const Transaction& r)
{
    return transactionHash(r);
}

void TransactionList::Index::clear()
{
    slots_ = {};  // its memory too: the index of a long archive is large
    used_ = 0;
}

void TransactionList::Index::reserve(const std::vector<Transaction>& records, size_t count)
{
    // At most half full: runs stay short.
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    if (size <= slots_.size())
        return;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& s : old) {
        if (s.position == kFree)
            continue;
        size_t at = size_t(hashOf(records[s.position])) & (slots_.size() - 1);
        while (slots_[at].position != kFree)
            at = (at + 1) & (slots_.size() - 1);
        slots_[at] = s;
    }
}

void TransactionList::Index::grow(const std::vector<Transaction>& records)
{
    reserve(records, std::max<size_t>(used_ + 1, 2 * used_));
}

size_t TransactionList::Index::find(const std::vector<Transaction>& records, const Transaction& r, uint64_t hash) const
{
    if (slots_.empty())
        return npos;
    for (size_t at = size_t(hash) & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
        const Slot& s = slots_[at];
        if (s.position == kFree)
            return npos;
        if (s.check == checkOf(hash) && records[s.position].sameTransaction(r))
            return s.position;
    }
}

bool TransactionList::Index::insert(const std::vector<Transaction>& records, size_t i)
{
    if (2 * (used_ + 1) > slots_.size())
        grow(records);
    const uint64_t hash = hashOf(records[i]);
    size_t at = size_t(hash) & (slots_.size() - 1);
    for (; slots_[at].position != kFree; at = (at + 1) & (slots_.size() - 1))
        if (slots_[at].check == checkOf(hash) && records[slots_[at].position].sameTransaction(records[i]))
            return false;
    slots_[at] = {checkOf(hash), uint32_t(i)};
    ++used_;
    return true;
}

TransactionList::TransactionList(const TransactionList& other)
    : records_(other.records_)
    , currency_(other.currency_)
    , rejectedFrom_(other.rejectedFrom_)
    , rejectedLines_(other.rejectedLines_)
    , loadedText_(other.loadedText_)
{
    indexStale_ = true;
}

TransactionList& TransactionList::operator=(const TransactionList& other)
{
    if (this == &other)
        return *this;
    records_ = other.records_;
    index_.clear();
    indexStale_ = true;
    currency_ = other.currency_;
    rejectedFrom_ = other.rejectedFrom_;
    rejectedLines_ = other.rejectedLines_;
    loadedText_ = other.loadedText_;
    return *this;
}

void TransactionList::reindex() const
{
    indexStale_ = false;
    index_.clear();
    index_.reserve(records_, records_.size());
    for (size_t i = 0; i < records_.size(); ++i)
        index_.insert(records_, i);
}

void TransactionList::append(Transaction record)
{
    records_.push_back(std::move(record));
    if (!indexStale_)
        index_.insert(records_, records_.size() - 1);
}

void TransactionList::clear()
{
    index_.clear();
    indexStale_ = false;
    records_.clear();
}

void TransactionList::sort()
{
    // The positions are sorted, and each record then moves once: a record
    // is large, a position small. std::string compares its bytes as unsigned
    // char, and a prefix first.
    std::vector<size_t> order(records_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return records_[a].sortKey < records_[b].sortKey; });
    // In place, one cycle of the permutation after another: a second vector
    // of records would double the memory of a long archive.
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        Transaction held = std::move(records_[start]);
        size_t at = start;
        while (order[at] != start) {
            const size_t from = order[at];
            records_[at] = std::move(records_[from]);
            order[at] = at;
            at = from;
        }
        records_[at] = std::move(held);
        order[at] = at;
    }
    indexStale_ = true;  // made anew when it is next asked
    index_.clear();
}

bool TransactionList::contains(const Transaction& record) const
{
    if (indexStale_)
        reindex();
    return index_.find(records_, record, Index::hashOf(record)) != Index::npos;
}

void TransactionList::forgetRejectedLines()
{
    rejectedFrom_.clear();
    rejectedLines_ = {};
    loadedText_ = {};  // its memory too: the text of a long archive is large
}

FileResult TransactionList::loadArchive(const std::string& folder, const std::string& baseName,
                                        const ArchiveFormat& format, bool keepText)
{
    forgetRejectedLines();
    if (!isArchiveBaseName(baseName))
        return {FileError::Missing};
    const std::string path = archivePath(folder, baseName);

    // Room for every line, and for the gap entries markGaps adds, so that
    // they do not move the whole list to a larger place. A text kept for
    // saveArchive is read once and its lines counted in memory; otherwise
    // the lines are counted in a first read (the second comes from memory)
    // and the file is never held whole.
    std::string text;
    size_t lines = 1;
    const FileResult counted = keepText
        ? readRegularFile(path, kMaxArchiveBytes, text)
        : readRegularFilePieces(path, kMaxArchiveBytes, [&lines](std::string_view piece) {
              lines += size_t(std::count(piece.begin(), piece.end(), '\n'));
              return true;
          });
    if (!counted)
        return counted;
    if (keepText)
        lines += size_t(std::count(text.begin(), text.end(), '\n'));
    if (indexStale_)
        reindex();
    records_.reserve(records_.size() + lines + lines / 32 + 16);
    index_.reserve(records_, records_.size() + lines);
    const size_t before = records_.size();
    auto parseLine = [this, &format](std::string_view line, bool first) {
        // Read straight into its place at the end of the list.
        Transaction& record = records_.emplace_back(0.0);
        const bool parsed = readArchiveLine(line, first, format, record);
        // One look-up both asks whether the list has it and indexes it; a
        // line already in the list is written back from the list, and a line
        // read only in part is written back as it stood even then.
        const bool added = parsed && index_.insert(records_, records_.size() - 1);
        if (parsed && !added && record.keptLine) {
            Transaction& same = records_[index_.find(records_, record, Index::hashOf(record))];
            if (!same.keptLine)
                same.keptLine = std::move(record.keptLine);
        }
        if (!added)
            records_.pop_back();
        // Kept whole and unchanged: it may be damaged, or written by a later
        // version, and the user may still want it.
        if (!parsed && !trimBlanks(line).empty())
            rejectedLines_.emplace_back(line);
    };
    FileResult read;
    if (keepText)
        forEachLine(text, parseLine);
    else
        read = forEachFileLine(path, kMaxArchiveBytes, parseLine);
    if (!read) {  // the file changed or broke while it was read: nothing of it counts
        records_.erase(records_.begin() + std::ptrdiff_t(before), records_.end());
        rejectedLines_.clear();
        index_.clear();
        indexStale_ = true;
        return read;
    }
    rejectedFrom_ = path;
    loadedText_ = std::move(text);
    return {};
}

FileResult TransactionList::saveArchive(const std::string& folder, const std::string& baseName,
                                        const ArchiveFormat& format, bool onlyWhenChanged)
{
    if (!isArchiveBaseName(baseName))
        return {FileError::Missing};
    const std::string path = archivePath(folder, baseName);
    std::string content;
    for (const Transaction& r : records_) {
        if (r.kind != TransactionKind::Load && r.kind != TransactionKind::Debit)
            continue;  // gap entries are the program's guess, not the card's data
        content += r.formatArchiveLine(format);
        content += "\r\n";
    }
    if (path == rejectedFrom_) {
        for (const std::string& line : rejectedLines_) {
            content += line;
            content += "\r\n";
        }
    }
    if (onlyWhenChanged && path == rejectedFrom_ && content == loadedText_)
        return {};
    return replaceFile(path, content, beforeArchiveReplaced);
}

void TransactionList::markGaps()
{
    if (records_.empty())
        return;

    // Gap entries are made in the order the chain breaks are found.
    std::vector<Transaction> gaps;

    // Before the earliest record: a balance that did not start at zero means
    // older transactions are missing.
    Transaction& first = records_.front();
    if (first.kind != TransactionKind::Load || toCents(first.amount) != toCents(first.balance)) {
        const int64_t before = balanceBefore(first);
        Transaction gap = makeGap(first.timestamp - kOneSecond, before, before);
        gap.sortKey = timestampKey(gap.timestamp);
        gaps.push_back(std::move(gap));
    } else {
        first.negative = false;
    }

    for (size_t i = 1; i < records_.size(); ++i) {
        const Transaction& previous = records_[i - 1];
        const Transaction& current = records_[i];
        const int64_t expected = balanceBefore(current);
        const int64_t previousBalance = toCents(previous.balance);
        if (previousBalance == expected)
            continue;
        Transaction gap = makeGap(current.timestamp - kOneSecond, expected, std::abs(expected - previousBalance));
        gap.sortKey = timestampKey(gap.timestamp) + "x";
        gaps.push_back(std::move(gap));
        if (previous.kind != current.kind)
            break;  // later breaks in the chain stay unmarked
    }

    // The records are in order: the gaps join them in one pass, each before
    // the records of an equal key, and among themselves the last found first.
    std::reverse(gaps.begin(), gaps.end());
    std::stable_sort(gaps.begin(), gaps.end(),
                     [](const Transaction& a, const Transaction& b) { return a.sortKey < b.sortKey; });
    // Merged in place from the back (the list grows by the few gaps only):
    // a record goes after every gap of a key not above its own.
    size_t record = records_.size();
    size_t gap = gaps.size();
    records_.resize(records_.size() + gaps.size(), Transaction(0.0));
    for (size_t at = records_.size(); gap > 0;) {
        if (record > 0 && !(records_[record - 1].sortKey < gaps[gap - 1].sortKey))
            records_[--at] = std::move(records_[--record]);
        else
            records_[--at] = std::move(gaps[--gap]);
    }
    indexStale_ = true;

    // The sign follows the direction of the balance, not the kind of record.
    Transaction& head = records_.front();
    head.negative = head.kind == TransactionKind::Load ? false : toCents(head.amount) != toCents(head.balance);
    for (size_t i = 1; i < records_.size(); ++i)
        records_[i].negative = toCents(records_[i].balance) < toCents(records_[i - 1].balance);
}

}  // namespace zentavo
