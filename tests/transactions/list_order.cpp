// The linked list: the cursor walk with removals, and the order Sort gives.

#include "transactions/TListe.h"

#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zentavo {
namespace {

struct Item : TListenElement {
    Item(std::string name, std::string key1 = "", std::string key2 = "", std::string key3 = "",
         std::string key4 = "", int* freed = nullptr)
        : name(std::move(name)), freed(freed)
    {
        SortKey1 = std::move(key1);
        SortKey2 = std::move(key2);
        SortKey3 = std::move(key3);
        SortKey4 = std::move(key4);
    }
    ~Item() override
    {
        if (freed)
            ++*freed;
    }
    std::string name;
    int* freed;
};

Item* item(TListenElement* e)
{
    return static_cast<Item*>(e);
}

// Names front to back, checking both link directions on the way.
std::string names(const TListe& list)
{
    std::string out;
    const TListenElement* prev = &list;
    for (const TListenElement* e = list.Next; e != &list; e = e->Next) {
        EXPECT_EQ(e->Prev, prev) << "broken back link before " << static_cast<const Item*>(e)->name;
        out += (out.empty() ? "" : " ") + static_cast<const Item*>(e)->name;
        prev = e;
    }
    EXPECT_EQ(list.Prev, prev);
    return out;
}

void fill(TListe& list, const std::vector<std::string>& items)
{
    for (const auto& n : items)
        list.Append(new Item(n, n));
}

// --- the walk ----------------------------------------------------------------

struct WalkCase {
    const char* name;
    std::vector<std::string> items;
    std::string removed;  // names removed when the walk reaches them
    std::string visited;  // every element the walk visits, in order
    std::string left;
};

const WalkCase kWalkCases[] = {
    {"removing every element visits each once", {"a", "b", "c"}, "a b c", "a b c", ""},
    {"removing the first element continues with the second", {"a", "b", "c"}, "a", "a b c", "b c"},
    {"removing the last element ends the walk", {"a", "b", "c"}, "c", "a b c", "a b"},
    {"removing a middle element continues after it", {"a", "b", "c", "d"}, "b c", "a b c d", "a d"},
};

class ListWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(ListWalk, RemovingTheCurrentElementDuringAWalkVisitsEveryElementOnce)
{
    const WalkCase& c = GetParam();
    for (const bool viaDelete : {true, false}) {
        SCOPED_TRACE(viaDelete ? "Delete" : "Unlink");
        TListe list;
        fill(list, c.items);
        std::string visited;
        for (list.MoveFirst(); list.HasCurrent(); list.MoveNext()) {
            Item* current = item(list.Current());
            visited += (visited.empty() ? "" : " ") + current->name;
            if ((" " + c.removed + " ").find(" " + current->name + " ") == std::string::npos)
                continue;
            if (viaDelete) {
                list.Delete(current);
            } else {
                list.Unlink(current);
                EXPECT_EQ(current->Next, current);
                EXPECT_EQ(current->Prev, current);
                delete current;
            }
        }
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(names(list), c.left);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ListWalk, testing::ValuesIn(kWalkCases), testkit::CaseName{});

TEST(ListWalkSteps, UnlinkingTheFirstElementPutsTheCursorOnTheHead)
{
    TListe list;
    fill(list, {"a", "b"});
    list.MoveFirst();
    TListenElement* a = list.Current();
    list.Unlink(a);
    EXPECT_FALSE(list.HasCurrent());
    EXPECT_EQ(item(list.MoveNext())->name, "b");
    EXPECT_EQ(list.MoveNext(), nullptr);
    delete a;
}

TEST(ListWalkSteps, InsertingMovesNoCursorAndNullElementsAreIgnored)
{
    TListe list;
    fill(list, {"b"});
    list.MoveFirst();
    list.InsertFirst(new Item("a"));
    list.Append(new Item("c"));
    list.InsertFirst(nullptr);
    list.Append(nullptr);
    list.Unlink(nullptr);
    list.Delete(nullptr);
    EXPECT_EQ(item(list.Current())->name, "b");
    EXPECT_EQ(names(list), "a b c");
}

TEST(ListWalkSteps, ClearAndTheDestructorFreeEveryElement)
{
    int freed = 0;
    {
        TListe list;
        for (int i = 0; i < 3; ++i)
            list.Append(new Item("x", "", "", "", "", &freed));
        list.Clear();
        EXPECT_EQ(freed, 3);
        EXPECT_FALSE(list.HasElements());
        EXPECT_FALSE(list.HasCurrent());
        for (int i = 0; i < 2; ++i)
            list.Append(new Item("x", "", "", "", "", &freed));
    }
    EXPECT_EQ(freed, 5);
}

TEST(ListWalkSteps, IsEmptyMovesTheSortCursorButNeverTheCursor)
{
    TListe list;
    EXPECT_TRUE(list.IsEmpty());
    fill(list, {"a", "b"});
    list.MoveFirst();
    list.MoveNext();
    EXPECT_FALSE(list.IsEmpty());
    EXPECT_EQ(item(list.SortCursor)->name, "a");
    EXPECT_EQ(item(list.Current())->name, "b");
}

// --- the order ---------------------------------------------------------------

struct SortCase {
    const char* name;
    // each item: name, then keys 1..4
    std::vector<std::vector<std::string>> items;
    std::string order;
};

const SortCase kSortCases[] = {
    {"an empty list stays empty", {}, ""},
    {"one element stays", {{"a", "z"}}, "a"},
    {"equal keys keep their insertion order",
     {{"a", "k", "k"}, {"b", "k", "k"}, {"c", "j"}, {"d", "k", "k"}}, "c a b d"},
    {"keys compare byte-wise so 10 comes before 9", {{"nine", "9"}, {"ten", "10"}}, "ten nine"},
    {"a key comes before its extensions",
     {{"b0", "36892,500000b0"}, {"a1", "36892,500000a1"}, {"plain", "36892,500000"}}, "plain a1 b0"},
    {"suffix numbers compare as text so 10 to 14 sit between 1 and 2",
     {{"b2", "Tb2"}, {"b14", "Tb14"}, {"b1", "Tb1"}, {"b10", "Tb10"}}, "b1 b10 b14 b2"},
    {"bytes compare unsigned so umlauts come after ASCII", {{"umlaut", "\xC3\xA4"}, {"z", "z"}}, "z umlaut"},
    {"later keys decide only between equal earlier keys",
     {{"a", "1", "b", "", "x"}, {"b", "1", "a", "z"}, {"c", "1", "a", "", "z"}, {"d", "0", "z"}}, "d c b a"},
    {"the fourth key breaks the last tie", {{"a", "1", "1", "1", "2"}, {"b", "1", "1", "1", "1"}}, "b a"},
};

class ListSort : public testing::TestWithParam<SortCase> {};

TEST_P(ListSort, SortGivesTheByteWiseStableOrder)
{
    const SortCase& c = GetParam();
    TListe list;
    for (const auto& it : c.items) {
        auto key = [&](size_t i) { return i < it.size() ? it[i] : std::string(); };
        list.Append(new Item(it[0], key(1), key(2), key(3), key(4)));
    }
    list.Sort();
    EXPECT_EQ(names(list), c.order);
    EXPECT_EQ(list.SortCursor, &list);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListSort, testing::ValuesIn(kSortCases), testkit::CaseName{});

TEST(ListSortCursor, TheCursorStaysOnItsElementThroughSort)
{
    TListe list;
    fill(list, {"d", "b", "a", "c"});
    list.MoveFirst();
    list.MoveNext();  // on "b"
    list.Sort();
    EXPECT_EQ(item(list.Current())->name, "b");
    EXPECT_EQ(item(list.MoveNext())->name, "c");

    while (list.HasCurrent())
        list.MoveNext();
    list.Sort();
    EXPECT_FALSE(list.HasCurrent()) << "a walk past the end stays past the end";

    TListe single;
    fill(single, {"only"});
    single.MoveFirst();
    single.Sort();
    EXPECT_EQ(item(single.Current())->name, "only");
}

// The order is defined by picking, again and again, the first element whose
// keys are smallest. Many ties and shared prefixes make any instability or a
// signed byte comparison show.
TEST(ListSortCursor, MatchesRepeatedlyPickingTheFirstSmallestElement)
{
    std::mt19937 random(20010201);
    const std::string alphabet = std::string("019a") + char(0xE4) + char(0x7F);
    auto randomKey = [&] {
        std::string k;
        for (int n = int(random() % 4); n > 0; --n)
            k += alphabet[random() % alphabet.size()];
        return k;
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<Item*> reference;
        TListe list;
        for (int i = 0; i < 200; ++i) {
            auto* e = new Item(std::to_string(i), randomKey(), randomKey(), randomKey(), randomKey());
            reference.push_back(e);
            list.Append(e);
        }
        std::string expected;
        while (!reference.empty()) {
            size_t best = 0;
            for (size_t i = 1; i < reference.size(); ++i) {
                const Item* a = reference[i];
                const Item* b = reference[best];
                const std::string ka[] = {a->SortKey1, a->SortKey2, a->SortKey3, a->SortKey4};
                const std::string kb[] = {b->SortKey1, b->SortKey2, b->SortKey3, b->SortKey4};
                for (int k = 0; k < 4; ++k) {
                    if (ka[k] == kb[k])
                        continue;
                    // memcmp semantics spelled out: unsigned bytes, prefix first
                    const bool smaller = std::lexicographical_compare(
                        ka[k].begin(), ka[k].end(), kb[k].begin(), kb[k].end(),
                        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
                    if (smaller)
                        best = i;
                    break;
                }
            }
            expected += (expected.empty() ? "" : " ") + reference[best]->name;
            reference.erase(reference.begin() + long(best));
        }
        list.Sort();
        ASSERT_EQ(names(list), expected) << "round " << round;
    }
}

}  // namespace
}  // namespace zentavo
