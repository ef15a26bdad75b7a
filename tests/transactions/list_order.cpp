// The order of the transaction list: a stable sort on the chronological key,
// compared byte by byte, and the order records keep until it is sorted.

#include "transactions/TransactionList.h"

#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace zentavo {
namespace {

// A record that carries its name in its operation and the given key.
Transaction item(const std::string& name, const std::string& key = "")
{
    // Every record has timestamp zero, so records differ only in name and key, and only the key
    // can order them.
    Transaction r(0.0);
    r.operation = name;
    r.sortKey = key;
    return r;
}

// Names in list order, joined by single spaces. An empty list gives "".
std::string names(const TransactionList& list)
{
    std::string out;
    for (const Transaction& r : list)
        out += (out.empty() ? "" : " ") + r.operation;
    return out;
}

// --- the order before sorting --------------------------------------------------

struct AppendCase {
    const char* name;
    std::vector<std::string> items;
    std::string order;
};

// None of these cases sets a key, and the list is never sorted, so append order is all that is
// seen.
const AppendCase kAppendCases[] = {
    {"an empty list holds nothing", {}, ""},
    {"one record", {"a"}, "a"},
    {"records stay in the order they came", {"c", "a", "b"}, "c a b"},
    {"the same transaction twice is held twice", {"a", "a"}, "a a"},
};

class ListAppend : public testing::TestWithParam<AppendCase> { };

TEST_P(ListAppend, RecordsKeepTheOrderTheyCameInUntilSorted)
{
    const AppendCase& c = GetParam();
    TransactionList list;
    for (const auto& n : c.items)
        list.append(item(n));
    EXPECT_EQ(names(list), c.order);
    EXPECT_EQ(list.size(), c.items.size());
    EXPECT_EQ(list.empty(), c.items.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ListAppend, testing::ValuesIn(kAppendCases), testkit::CaseName{});

TEST(ListContents, ClearEmptiesTheListForTheNextCard)
{
    TransactionList list;
    list.append(item("a", "1"));
    list.append(item("b", "2"));
    list.clear();
    EXPECT_TRUE(list.empty());
    // A cleared list finds nothing, not even a record identical to one appended before clear.
    EXPECT_FALSE(list.contains(item("a", "1")));
    list.append(item("c", "3"));
    EXPECT_EQ(names(list), "c");
}

TEST(ListContents, ACopyIsAListOfItsOwn)
{
    TransactionList list;
    list.append(item("a", "2"));
    // Appending to the original after the copy leaves the copy with one record. Sorting the copy
    // leaves the original unsorted: its "a b" order goes against the keys "2" and "1".
    TransactionList copy = list;
    list.append(item("b", "1"));
    copy.sort();
    EXPECT_EQ(names(copy), "a");
    EXPECT_EQ(names(list), "a b");
}

// --- the order ---------------------------------------------------------------

struct SortCase {
    const char* name;
    // each item: name, key
    std::vector<std::pair<std::string, std::string>> items;
    std::string order;
};

// "10" sorts before "9" because '1' is below '9' at the first byte. A key that is a prefix of
// another comes first, so "Tb1" precedes "Tb10" and "Tb14", and both precede "Tb2" since '1' <
// '2'. The byte 0xC3, read unsigned, is above 'z'; read as a signed char it would be negative and
// sort first.
const SortCase kSortCases[] = {
    {"an empty list stays empty", {}, ""},
    {"one element stays", {{"a", "z"}}, "a"},
    {"equal keys keep their insertion order", {{"a", "k"}, {"b", "k"}, {"c", "j"}, {"d", "k"}}, "c a b d"},
    {"keys compare byte-wise so 10 comes before 9", {{"nine", "9"}, {"ten", "10"}}, "ten nine"},
    {"a key comes before its extensions",
     {{"b0", "36892,500000b0"}, {"a1", "36892,500000a1"}, {"plain", "36892,500000"}},
     "plain a1 b0"},
    {"suffix numbers compare as text so 10 to 14 sit between 1 and 2",
     {{"b2", "Tb2"}, {"b14", "Tb14"}, {"b1", "Tb1"}, {"b10", "Tb10"}},
     "b1 b10 b14 b2"},
    {"bytes compare unsigned so umlauts come after ASCII", {{"umlaut", "\xC3\xA4"}, {"z", "z"}}, "z umlaut"},
    {"only the key decides, whatever else differs", {{"a", "1"}, {"b", "1"}, {"c", "0"}, {"d", "1"}}, "c a b d"},
    {"an empty key comes first", {{"a", "1"}, {"b", ""}}, "b a"},
};

class ListSort : public testing::TestWithParam<SortCase> { };

TEST_P(ListSort, SortGivesTheByteWiseStableOrder)
{
    const SortCase& c = GetParam();
    TransactionList list;
    for (const auto& [name, key] : c.items)
        list.append(item(name, key));
    list.sort();
    EXPECT_EQ(names(list), c.order);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListSort, testing::ValuesIn(kSortCases), testkit::CaseName{});

TEST(ListSortAgain, SortingASortedListChangesNothing)
{
    TransactionList list;
    // Two records get key "b". The second sort must keep both where the first put them.
    for (const char* n : {"d", "b", "a", "c", "b"})
        list.append(item(std::string(n) + "1", n));
    list.sort();
    const std::string once = names(list);
    list.sort();
    EXPECT_EQ(names(list), once);
    EXPECT_EQ(once, "a1 b1 b1 c1 d1");
}

// The order is defined by picking, again and again, the first element whose
// key is smallest. Many ties and shared prefixes make any instability or a
// signed byte comparison show.
TEST(ListSortAgain, MatchesRepeatedlyPickingTheFirstSmallestElement)
{
    std::mt19937 random(20010201);
    // 0x7F is the largest byte that stays positive as a signed char, and 0xE4 is negative as one.
    // With both in the alphabet, a signed comparison would order them the other way.
    const std::string alphabet = std::string("019a") + char(0xE4) + char(0x7F);
    auto randomKey = [&] {
        std::string k;
        // Keys are 0 to 3 bytes long, so empty keys and keys that are prefixes of others occur
        // often.
        for (int n = int(random() % 4); n > 0; --n)
            k += alphabet[random() % alphabet.size()];
        return k;
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<std::pair<std::string, std::string>> reference;
        TransactionList list;
        for (int i = 0; i < 200; ++i) {
            reference.emplace_back(std::to_string(i), randomKey());
            list.append(item(reference.back().first, reference.back().second));
        }
        std::string expected;
        // Each pass takes the first smallest key left and removes it. best moves only on a
        // strictly smaller key, which keeps the earliest among equals: the stable order.
        while (!reference.empty()) {
            size_t best = 0;
            for (size_t i = 1; i < reference.size(); ++i) {
                const std::string& a = reference[i].second;
                const std::string& b = reference[best].second;
                // memcmp semantics spelled out: unsigned bytes, prefix first
                if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                    }))
                    best = i;
            }
            expected += (expected.empty() ? "" : " ") + reference[best].first;
            reference.erase(reference.begin() + long(best));
        }
        list.sort();
        ASSERT_EQ(names(list), expected) << "round " << round;
    }
}

}  // namespace
}  // namespace zentavo
