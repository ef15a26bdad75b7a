#include "transactions/RecordIndex.h"

#include "transactions/TransactionList.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string_view>

namespace zentavo {
namespace {

// A marker distinct from every record and from null.
const Transaction* const kErased = reinterpret_cast<const Transaction*>(&kErased);

uint64_t mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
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

// The final step of splitmix64: every input bit reaches every output bit,
// so the low bits that pick the slot are well spread.
uint64_t avalanche(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

}  // namespace

uint64_t RecordIndex::hashOf(const Transaction& r)
{
    uint64_t h = bitsOf(r.Timestamp);
    h = mix(h, bitsOf(r.Amount));
    h = mix(h, bitsOf(r.Balance));
    h = mix(h, r.Kind);
    h = mix(h, std::hash<std::string_view>()(r.LoadTerminalId));
    h = mix(h, std::hash<std::string_view>()(r.DebitTerminalId));
    return avalanche(h);
}

size_t RecordIndex::find(const Transaction& record, uint64_t hash) const
{
    const size_t mask = slots_.size() - 1;
    size_t firstErased = SIZE_MAX;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.record)
            return firstErased != SIZE_MAX ? firstErased : i;
        if (s.record == kErased) {
            if (firstErased == SIZE_MAX)
                firstErased = i;
        } else if (s.hash == hash && s.record->SameTransaction(record)) {
            return i;
        }
    }
}

bool RecordIndex::contains(const Transaction& record) const
{
    if (slots_.empty())
        return false;
    const Slot& s = slots_[find(record, hashOf(record))];
    return s.record && s.record != kErased;
}

void RecordIndex::makeRoomForOne()
{
    // At most half the slots taken keeps the runs short; a rehash also drops
    // the erased marks, so a list that churns does not grow the table.
    if ((occupied_ + 1) * 2 > slots_.size())
        rehash((records_ + 1) * 4);
}

void RecordIndex::place(const Transaction* record, uint64_t hash)
{
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].record && slots_[i].record != kErased)
        i = (i + 1) & mask;
    if (!slots_[i].record)
        ++occupied_;
    ++records_;
    slots_[i] = {hash, record};
}

void RecordIndex::insert(Transaction* record)
{
    makeRoomForOne();
    place(record, hashOf(*record));
}

bool RecordIndex::insertNew(Transaction* record)
{
    makeRoomForOne();
    const uint64_t hash = hashOf(*record);
    const size_t i = find(*record, hash);
    Slot& s = slots_[i];
    if (s.record && s.record != kErased)
        return false;
    if (!s.record)
        ++occupied_;
    ++records_;
    s = {hash, record};
    return true;
}

void RecordIndex::erase(const Transaction* record)
{
    if (slots_.empty())
        return;
    const size_t mask = slots_.size() - 1;
    const uint64_t hash = hashOf(*record);
    for (size_t i = hash & mask; slots_[i].record; i = (i + 1) & mask) {
        if (slots_[i].record == record) {
            slots_[i].record = kErased;
            --records_;
            return;
        }
    }
    // Its fields changed while it was in the list: find it by address, so
    // the index never keeps a record that is gone.
    for (Slot& s : slots_) {
        if (s.record == record) {
            s.record = kErased;
            --records_;
        }
    }
}

void RecordIndex::clear()
{
    slots_.assign(slots_.size(), Slot{});
    records_ = 0;
    occupied_ = 0;
}

void RecordIndex::reserve(size_t moreRecords)
{
    if ((occupied_ + moreRecords) * 2 > slots_.size())
        rehash((records_ + moreRecords) * 2);
}

void RecordIndex::rehash(size_t minimumSlots)
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::bit_ceil(std::max<size_t>(minimumSlots, 16)), Slot{});
    records_ = 0;
    occupied_ = 0;
    for (const Slot& s : old)
        if (s.record && s.record != kErased)
            place(s.record, s.hash);
}

}  // namespace zentavo
