#include "transactions/TransactionList.h"

#include "geldkarte/Amount.h"
#include "transactions/RecordIndex.h"
#include "transactions/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace zentavo {
namespace {

constexpr double kOneSecond = 1.0 / 86400;
const char* const kGapOperation = "gelöschte Buchung(en)";

Transaction* asRecord(TListenElement* e)
{
    return dynamic_cast<Transaction*>(e);
}

// Every amount has two decimals, so whole cents compare exactly where doubles
// do not (57.80 - 1.20 is not the double 56.60). Amounts beyond any card's
// range are clamped so that sums of them cannot overflow.
int64_t toCents(double amount)
{
    constexpr double kLimit = 1e15;
    if (!(amount > -kLimit))  // also NaN
        return int64_t(-kLimit);
    if (amount > kLimit)
        return int64_t(kLimit);
    return std::llround(amount * 100);
}

// The balance before a record: a load raised it, anything else lowered it.
int64_t balanceBefore(const Transaction& r)
{
    const int64_t balance = toCents(r.Balance);
    const int64_t amount = toCents(r.Amount);
    return r.Kind == KindLoad ? balance - amount : balance + amount;
}

Transaction* makeGap(double timestamp, int64_t balanceCents, int64_t amountCents, const Transaction& flagsFrom)
{
    auto* gap = new Transaction(timestamp);
    gap->Kind = KindGap;
    gap->Operation = kGapOperation;
    gap->Balance = AmountFromCents(balanceCents);
    gap->Amount = AmountFromCents(amountCents);
    gap->ShowInDM = flagsFrom.ShowInDM;
    gap->StoredInDM = flagsFrom.StoredInDM;
    return gap;
}

// Splits a file into lines at CR LF, LF or CR.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

bool IsArchiveBaseName(std::string_view baseName)
{
    if (baseName.size() != 19 || baseName[10] != '_')
        return false;
    for (size_t i = 0; i < baseName.size(); ++i)
        if (i != 10 && (baseName[i] < '0' || baseName[i] > '9'))
            return false;
    return true;
}

std::string ArchivePath(const std::string& folder, const std::string& baseName)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + baseName + ".txt";
}

TransactionList::TransactionList(char decimalSeparator)
    : DecimalSeparator(decimalSeparator), index_(std::make_unique<RecordIndex>())
{
}

TransactionList::~TransactionList() = default;

void TransactionList::InsertFirst(TListenElement* element)
{
    if (!element)
        return;
    TListe::InsertFirst(element);
    if (Transaction* r = asRecord(element))
        index_->insert(r);
}

void TransactionList::Append(TListenElement* element)
{
    if (!element)
        return;
    TListe::Append(element);
    if (Transaction* r = asRecord(element))
        index_->insert(r);
}

void TransactionList::Unlink(TListenElement* element)
{
    if (!element)
        return;
    TListe::Unlink(element);
    if (const Transaction* r = asRecord(element))
        index_->erase(r);
}

void TransactionList::Clear()
{
    index_->clear();
    while (HasElements()) {
        TListenElement* e = Next;
        TListe::Unlink(e);  // with the cursor rules, past the emptied index
        delete e;
    }
}

void TransactionList::SetShowInDM(bool dm)
{
    ShowInDM = dm;
    for (TListenElement* e = Next; e != this; e = e->Next)
        static_cast<Transaction*>(e)->ShowInDM = dm;
}

void TransactionList::SetStoredInDM(bool dm)
{
    StoredInDM = dm;
    for (TListenElement* e = Next; e != this; e = e->Next)
        static_cast<Transaction*>(e)->StoredInDM = dm;
}

void TransactionList::ApplyCurrencyFlags()
{
    for (TListenElement* e = Next; e != this; e = e->Next) {
        auto* r = static_cast<Transaction*>(e);
        r->ShowInDM = ShowInDM;
        r->StoredInDM = StoredInDM;
    }
}

bool TransactionList::Contains(const Transaction& record) const
{
    return index_->contains(record);
}

void TransactionList::ForgetRejectedLines()
{
    rejectedFrom_.clear();
    rejectedLines_.clear();
    loadedText_.clear();
}

FileResult TransactionList::LoadArchive(const std::string& folder, const std::string& baseName)
{
    ForgetRejectedLines();
    if (!IsArchiveBaseName(baseName))
        return {FileError::Missing};
    const std::string path = ArchivePath(folder, baseName);
    std::string content;
    if (const FileResult read = readRegularFile(path, kMaxArchiveBytes, content); !read)
        return read;

    const std::vector<std::string_view> lines = splitLines(content);
    index_->reserve(lines.size());
    auto record = std::make_unique<Transaction>(0.0);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        std::string_view text = line;
        if (i == 0 && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);  // the byte order mark an editor may put in front
        const bool parsed = text.size() <= kTextCapacity
                                ? record->ParseArchiveLine(text, DecimalSeparator)
                                : record->ParseArchiveLine(CutCharacters(text), DecimalSeparator);
        if (parsed) {
            // One look-up both asks Contains and indexes the new record.
            if (index_->insertNew(record.get())) {
                TListe::Append(record.release());
                record = std::make_unique<Transaction>(0.0);
            }
            continue;  // a line already in the list is written back from the list
        }
        // Kept whole and unchanged: it may be damaged, or written by a later
        // version, and the user may still want it.
        if (!TrimBlanks(line).empty())
            rejectedLines_.emplace_back(line);
    }
    rejectedFrom_ = path;
    loadedText_ = std::move(content);
    return {};
}

FileResult TransactionList::SaveArchive(const std::string& folder, const std::string& baseName, bool onlyWhenChanged)
{
    if (!IsArchiveBaseName(baseName))
        return {FileError::Missing};
    const std::string path = ArchivePath(folder, baseName);
    std::string content;
    for (TListenElement* e = Next; e != this; e = e->Next) {
        const auto* r = static_cast<const Transaction*>(e);
        if (r->Kind != KindLoad && r->Kind != KindDebit)
            continue;  // gap entries are the program's guess, not the card's data
        content += r->FormatArchiveLine(DecimalSeparator);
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
    return replaceFile(path, content, BeforeArchiveReplaced);
}

void TransactionList::MarkGaps()
{
    if (!HasElements())
        return;

    // Before the earliest record: a balance that did not start at zero means
    // older transactions are missing.
    auto* first = static_cast<Transaction*>(Next);
    if (first->Kind != KindLoad || toCents(first->Amount) != toCents(first->Balance)) {
        const int64_t before = balanceBefore(*first);
        Transaction* gap = makeGap(first->Timestamp - kOneSecond, before, before, *first);
        gap->SortKey1 = TimestampKey(gap->Timestamp, DecimalSeparator);
        InsertFirst(gap);
    } else {
        first->Negative = false;
    }

    // Gap entries go to the front, so the walk below never meets them.
    const Transaction* previous = first;
    for (TListenElement* e = first->Next; e != this; e = e->Next) {
        const auto* current = static_cast<const Transaction*>(e);
        const int64_t expected = balanceBefore(*current);
        const int64_t previousBalance = toCents(previous->Balance);
        if (previousBalance != expected) {
            Transaction* gap = makeGap(current->Timestamp - kOneSecond, expected,
                                            std::abs(expected - previousBalance), *previous);
            gap->SortKey1 = TimestampKey(gap->Timestamp, DecimalSeparator) + "x";
            InsertFirst(gap);
            if (previous->Kind != current->Kind)
                break;  // later breaks in the chain stay unmarked
        }
        previous = current;
    }

    Sort();

    // The sign follows the direction of the balance, not the kind of record.
    auto* head = static_cast<Transaction*>(Next);
    head->Negative = head->Kind == KindLoad ? false : toCents(head->Amount) != toCents(head->Balance);
    for (TListenElement* e = head->Next; e != this; e = e->Next) {
        auto* r = static_cast<Transaction*>(e);
        r->Negative = toCents(r->Balance) < toCents(static_cast<Transaction*>(e->Prev)->Balance);
    }
}

}  // namespace zentavo
