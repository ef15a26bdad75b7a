#include "transactions/buclist.h"

#include "geldkarte/Amount.h"
#include "transactions/ArchiveFile.h"
#include "transactions/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <unordered_map>

namespace zentavo {
namespace {

constexpr double kOneSecond = 1.0 / 86400;
const char* const kGapOperation = "gelöschte Buchung(en)";

// What SameTransaction compares. Doubles compare with ==, so 0 and -0 are the
// same amount, and std::hash gives both the same hash.
struct TransactionKey {
    uint8_t kind;
    double amount;
    double balance;
    double timestamp;
    std::string loadTerminalId;
    std::string debitTerminalId;

    explicit TransactionKey(const TBuchungsElement& r)
        : kind(r.Kind), amount(r.Amount), balance(r.Balance), timestamp(r.Timestamp),
          loadTerminalId(r.LoadTerminalId), debitTerminalId(r.DebitTerminalId)
    {
    }
    bool operator==(const TransactionKey&) const = default;
};

struct TransactionKeyHash {
    size_t operator()(const TransactionKey& k) const
    {
        size_t h = std::hash<double>()(k.timestamp);
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<double>()(k.amount));
        mix(std::hash<double>()(k.balance));
        mix(k.kind);
        mix(std::hash<std::string>()(k.loadTerminalId));
        mix(std::hash<std::string>()(k.debitTerminalId));
        return h;
    }
};

TBuchungsElement* asRecord(TListenElement* e)
{
    return dynamic_cast<TBuchungsElement*>(e);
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
int64_t balanceBefore(const TBuchungsElement& r)
{
    const int64_t balance = toCents(r.Balance);
    const int64_t amount = toCents(r.Amount);
    return r.Kind == KindLoad ? balance - amount : balance + amount;
}

TBuchungsElement* makeGap(double timestamp, int64_t balanceCents, int64_t amountCents, const TBuchungsElement& flagsFrom)
{
    auto* gap = new TBuchungsElement;
    gap->Kind = KindGap;
    gap->Operation = kGapOperation;
    gap->Timestamp = timestamp;
    gap->Balance = AmountFromCents(balanceCents);
    gap->Amount = AmountFromCents(amountCents);
    gap->ShowInDM = flagsFrom.ShowInDM;
    gap->StoredInDM = flagsFrom.StoredInDM;
    return gap;
}

// Splits a file into lines at CR LF, LF or CR. A UTF-8 byte order mark that an
// editor put in front is not part of the first line.
std::vector<std::string_view> splitLines(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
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

struct TBuchungsliste::Index {
    std::unordered_map<TransactionKey, int, TransactionKeyHash> count;

    void add(TListenElement* e)
    {
        if (const TBuchungsElement* r = asRecord(e))
            ++count[TransactionKey(*r)];
    }
    void remove(TListenElement* e)
    {
        const TBuchungsElement* r = asRecord(e);
        if (!r)
            return;
        const auto it = count.find(TransactionKey(*r));
        if (it != count.end() && --it->second == 0)
            count.erase(it);
    }
};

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

TBuchungsliste::TBuchungsliste(char decimalSeparator)
    : DecimalSeparator(decimalSeparator), index_(std::make_unique<Index>())
{
}

TBuchungsliste::~TBuchungsliste() = default;

void TBuchungsliste::InsertFirst(TListenElement* element)
{
    if (!element)
        return;
    TListe::InsertFirst(element);
    index_->add(element);
}

void TBuchungsliste::Append(TListenElement* element)
{
    if (!element)
        return;
    TListe::Append(element);
    index_->add(element);
}

void TBuchungsliste::Unlink(TListenElement* element)
{
    if (!element)
        return;
    TListe::Unlink(element);
    index_->remove(element);
}

void TBuchungsliste::SetShowInDM(bool dm)
{
    ShowInDM = dm;
    for (TListenElement* e = Next; e != this; e = e->Next)
        static_cast<TBuchungsElement*>(e)->ShowInDM = dm;
}

void TBuchungsliste::SetStoredInDM(bool dm)
{
    StoredInDM = dm;
    for (TListenElement* e = Next; e != this; e = e->Next)
        static_cast<TBuchungsElement*>(e)->StoredInDM = dm;
}

void TBuchungsliste::ApplyCurrencyFlags()
{
    for (TListenElement* e = Next; e != this; e = e->Next) {
        auto* r = static_cast<TBuchungsElement*>(e);
        r->ShowInDM = ShowInDM;
        r->StoredInDM = StoredInDM;
    }
}

bool TBuchungsliste::Contains(const TBuchungsElement& record) const
{
    return index_->count.find(TransactionKey(record)) != index_->count.end();
}

void TBuchungsliste::ForgetRejectedLines()
{
    rejectedFrom_.clear();
    rejectedLines_.clear();
}

bool TBuchungsliste::LoadArchive(const std::string& folder, const std::string& baseName)
{
    ForgetRejectedLines();
    if (!IsArchiveBaseName(baseName))
        return false;
    const std::string path = ArchivePath(folder, baseName);
    std::string content;
    if (!ReadWholeFile(path, content))
        return false;

    const std::vector<std::string_view> lines = splitLines(content);
    index_->count.reserve(index_->count.size() + lines.size());
    auto record = std::make_unique<TBuchungsElement>();
    for (const std::string_view line : lines) {
        if (record->ParseArchiveLine(CutCharacters(line), DecimalSeparator)) {
            if (!Contains(*record)) {
                Append(record.release());
                record = std::make_unique<TBuchungsElement>();
            }
            continue;  // a line already in the list is written back from the list
        }
        // Kept whole and unchanged: it may be damaged, or written by a later
        // version, and the user may still want it.
        if (!TrimBlanks(line).empty())
            rejectedLines_.emplace_back(line);
    }
    rejectedFrom_ = path;
    return true;
}

bool TBuchungsliste::SaveArchive(const std::string& folder, const std::string& baseName)
{
    if (!IsArchiveBaseName(baseName))
        return false;
    const std::string path = ArchivePath(folder, baseName);
    std::string content;
    for (TListenElement* e = Next; e != this; e = e->Next) {
        const auto* r = static_cast<const TBuchungsElement*>(e);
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
    return ReplaceFile(path, content, BeforeArchiveReplaced);
}

void TBuchungsliste::MarkGaps()
{
    if (!HasElements())
        return;

    // Before the earliest record: a balance that did not start at zero means
    // older transactions are missing.
    auto* first = static_cast<TBuchungsElement*>(Next);
    if (first->Kind != KindLoad || toCents(first->Amount) != toCents(first->Balance)) {
        const int64_t before = balanceBefore(*first);
        TBuchungsElement* gap = makeGap(first->Timestamp - kOneSecond, before, before, *first);
        gap->SortKey1 = TimestampKey(gap->Timestamp, DecimalSeparator);
        InsertFirst(gap);
    } else {
        first->Negative = false;
    }

    // Gap entries go to the front, so the walk below never meets them.
    const TBuchungsElement* previous = first;
    for (TListenElement* e = first->Next; e != this; e = e->Next) {
        const auto* current = static_cast<const TBuchungsElement*>(e);
        const int64_t expected = balanceBefore(*current);
        const int64_t previousBalance = toCents(previous->Balance);
        if (previousBalance != expected) {
            TBuchungsElement* gap = makeGap(current->Timestamp - kOneSecond, expected,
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
    auto* head = static_cast<TBuchungsElement*>(Next);
    head->Negative = head->Kind == KindLoad ? false : toCents(head->Amount) != toCents(head->Balance);
    for (TListenElement* e = head->Next; e != this; e = e->Next) {
        auto* r = static_cast<TBuchungsElement*>(e);
        r->Negative = toCents(r->Balance) < toCents(static_cast<TBuchungsElement*>(e->Prev)->Balance);
    }
}

}  // namespace zentavo
