#pragma once
// The transaction list's index of its records by what SameTransaction
// compares, so that asking whether a transaction is already in the list does
// not scan the list.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentavo {

class Transaction;

// Open addressing with linear probing over (hash, record) pairs: a look-up
// touches one run of adjacent slots, and indexing a record allocates nothing.
class RecordIndex {
public:
    // Whether a record the SameTransaction as this one is indexed.
    bool contains(const Transaction& record) const;
    void insert(Transaction* record);
    // Indexes the record unless the same transaction is indexed already.
    bool insertNew(Transaction* record);
    void erase(const Transaction* record);
    void clear();
    // Room for this many more records without a rehash.
    void reserve(size_t moreRecords);

private:
    struct Slot {
        uint64_t hash = 0;
        const Transaction* record = nullptr;  // null: free; kErased: a record was erased here
    };
    static uint64_t hashOf(const Transaction& record);
    // The slot holding a record equal to this one, or the first free slot of its run.
    size_t find(const Transaction& record, uint64_t hash) const;
    void place(const Transaction* record, uint64_t hash);
    void makeRoomForOne();
    void rehash(size_t minimumSlots);

    std::vector<Slot> slots_;
    size_t records_ = 0;
    size_t occupied_ = 0;  // records and erased marks: what lengthens runs
};

}  // namespace zentavo
