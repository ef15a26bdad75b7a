// Marking missing transactions: where the balance chain breaks, a gap entry
// "gelöschte Buchung(en)" stands for what the card and the archive lost.

#include "card_logs.h"
#include "transactions/ShownText.h"
#include "tests/testkit/testkit.h"
#include "transactions/CardMerge.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zentavo {
namespace {

using testcard::eur;
using testcard::when;

// One record for fill: its amount and balance in whole cents, its time as seconds past a fixed
// start.
struct Step {
    char kind;   // 'L' load, 'D' debit
    int second;  // seconds after 1.2.2001 12:00:00, which keeps the order
    int64_t amount, balance;
};

// Appends records in the given order without sorting, so markGaps walks them as listed. Timestamps
// count in days, hence the division by 86400, and each sortKey is derived from its timestamp.
void fill(TransactionList& list, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        Transaction r;
        r.kind = s.kind == 'L' ? TransactionKind::Load : TransactionKind::Debit;
        r.operation = s.kind == 'L' ? "Laden" : "Abbuchen";
        r.timestamp = when({1, 2, 2001, 12, 0, 0}) + s.second / 86400.0;
        r.amount = eur(s.amount);
        r.balance = eur(s.balance);
        r.sortKey = timestampKey(r.timestamp);
        list.append(r);
    }
}

// "G 30,00 30,00 +": kind, amount, balance, sign.
std::vector<std::string> rows(const TransactionList& list)
{
    std::vector<std::string> out;
    for (const Transaction& record : list) {
        const Transaction& r = record;
        // In these lists only gap entries are neither load nor debit, so they show as 'G'.
        const char kind = r.kind == TransactionKind::Load ? 'L' : r.kind == TransactionKind::Debit ? 'D' : 'G';
        // The same currency on both sides shows the stored amounts unconverted, with a comma as
        // decimal mark.
        const AmountView asKept{Currency::EUR, Currency::EUR, ','};
        const std::string amount = amountNumber(r.amount, asKept);
        const std::string balance = amountNumber(r.balance, asKept);
        out.push_back(std::string(1, kind) + " " + amount + " " + balance + " " + (r.negative ? "-" : "+"));
    }
    return out;
}

struct GapCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> marked;
};

// Trace of "two debits": after 40,00 a debit of 5,00 should leave 35,00 but leaves 30,00. A gap of
// 5,00 at 35,00 goes in, marked minus because the balance fell, and the same happens again at
// 25,00. In "a load and a debit" the gap of 10,00 follows the load, and the later mismatch (30,00
// − 5,00 is not 10,00) gets no gap.
const GapCase kGapCases[] = {
    {"an empty list stays empty", {}, {}},
    {"a first load that makes the whole balance needs no gap", {{'L', 0, 5000, 5000}}, {"L 50,00 50,00 +"}},
    {"a chain of ordinary amounts has no gap",
     {{'L', 0, 5780, 5780},
      {'D', 1, 120, 5660},
      {'D', 2, 10, 5650},
      {'D', 3, 30, 5620},
      {'L', 4, 70, 5690},
      {'D', 5, 5690, 0}},
     {"L 57,80 57,80 +", "D 1,20 56,60 -", "D 0,10 56,50 -", "D 0,30 56,20 -", "L 0,70 56,90 +", "D 56,90 0,00 -"}},
    {"a first debit gets a gap of the balance before it",
     {{'D', 0, 1250, 3750}},
     {"G 50,00 50,00 +", "D 12,50 37,50 -"}},
    {"a first load of 20,00 leaving 50,00 gets a gap of 30,00",
     {{'L', 0, 2000, 5000}},
     {"G 30,00 30,00 +", "L 20,00 50,00 +"}},
    {"a break between two debits is marked and the walk goes on",
     {{'L', 0, 5000, 5000}, {'D', 1, 1000, 4000}, {'D', 2, 500, 3000}, {'D', 3, 500, 2000}},
     {"L 50,00 50,00 +", "D 10,00 40,00 -", "G 5,00 35,00 -", "D 5,00 30,00 -", "G 5,00 25,00 -", "D 5,00 20,00 -"}},
    {"a break between a load and a debit stops the walk",
     {{'L', 0, 5000, 5000}, {'D', 1, 1000, 3000}, {'D', 2, 500, 1000}},
     {"L 50,00 50,00 +", "G 10,00 40,00 -", "D 10,00 30,00 -", "D 5,00 10,00 -"}},
    {"a gap that raised the balance shows as plus",
     {{'D', 0, 1000, 0}, {'D', 5, 500, 4500}},
     {"G 10,00 10,00 +", "D 10,00 0,00 -", "G 50,00 50,00 +", "D 5,00 45,00 -"}},
    {"a debit that leaves the balance unchanged is not negative",
     {{'L', 0, 5000, 5000}, {'D', 1, 0, 5000}},
     {"L 50,00 50,00 +", "D 0,00 50,00 +"}},
};

class GapMarks : public testing::TestWithParam<GapCase> { };

TEST_P(GapMarks, GapEntriesAndSigns)
{
    TransactionList list;
    fill(list, GetParam().steps);
    // A first record gets a gap when its balance does not follow from its own amount. A first
    // debit of 12,50 leaving 37,50 implies 50,00 before it.
    list.markGaps();
    EXPECT_EQ(rows(list), GetParam().marked);
}

INSTANTIATE_TEST_SUITE_P(Cases, GapMarks, testing::ValuesIn(kGapCases), testkit::CaseName{});

// Amounts as the card and the archive give them: doubles of whole cents.
// Their sums are not exact, so only a comparison in cents keeps the chain.
TEST(GapMarksChain, ALongChainOfCentAmountsHasNoGap)
{
    // A fixed seed, so every run walks the same chain.
    std::mt19937 random(57801);
    std::vector<Step> steps{{'L', 0, 20000, 20000}};
    int64_t balance = 20000;
    for (int i = 1; i < 2000; ++i) {
        // A debit only happens while the balance is at least 1000 cents. So random() % balance
        // never divides by zero, and no debit exceeds the balance, which keeps the chain from
        // going below zero.
        const bool load = balance < 1000 || random() % 5 == 0;
        const int64_t amount = load ? int64_t(random() % 20000) : int64_t(random() % balance);
        balance += load ? amount : -amount;
        steps.push_back({load ? 'L' : 'D', i, amount, balance});
    }
    TransactionList list;
    fill(list, steps);
    list.markGaps();
    size_t records = 0;
    for (const Transaction& r : list) {
        ASSERT_NE(r.kind, TransactionKind::Gap) << "phantom gap before record " << records;
        ++records;
    }
    // Besides having no gaps, the list neither lost nor added a record: exactly one per step.
    EXPECT_EQ(records, steps.size());
}

TEST(GapMarksEntry, AGapEntrySitsOneSecondBeforeTheRecord)
{
    TransactionList list;
    // DM here, so the amount text below is in the list's own currency.
    list.setCurrency(Currency::DM);
    // 50,00 plus 10,00 should give 60,00, but the second load ends at 70,00. So a gap of 10,00
    // goes in front of it, at index 1.
    fill(list, {{'L', 0, 5000, 5000}, {'L', 10, 1000, 7000}});
    list.markGaps();

    const Transaction* gap = &list[1];
    ASSERT_EQ(gap->kind, TransactionKind::Gap);
    EXPECT_EQ(gap->operation, "gelöschte Buchung(en)");
    const double secondLoad = when({1, 2, 2001, 12, 0, 10});
    EXPECT_EQ(gap->timestamp, secondLoad - 1.0 / 86400);
    // The "x" extends the timestamp key. In byte-wise order an extended key comes after the plain
    // key of a record at the same second.
    EXPECT_EQ(gap->sortKey, timestampKey(gap->timestamp) + "x");
    EXPECT_EQ(gap->loadTerminalId + gap->debitTerminalId, "");
    EXPECT_FALSE(gap->fromArchive);
    EXPECT_EQ(recordAmountText(*gap, AmountView{list.currency(), Currency::DM, ','}), "10,00 DM");
}

TEST(GapMarksEntry, GapEntriesNeverReachTheArchive)
{
    testkit::TempDir dir;
    testcard::CardLogs card;
    // Position 2 is the older record. Oldest first, 50,00 − 12,50 = 37,50 holds, then 37,50 −
    // 17,50 = 20,00 and 20,00 − 10,00 = 10,00, so 17,50 is the gap. The first debit also gets a
    // gap of 50,00, since nothing before it explains its starting balance.
    card.debit(2, {1, 2, 2001, 9, 0, 0}, 1250, 3750);
    card.debit(1, {2, 2, 2001, 9, 0, 0}, 1000, 1000);  // 17,50 missing between them
    TransactionList list;
    mergeCardTransactions(list, card.loads, card.debits, true, dir.path(), "0123456789_12345678", {});
    EXPECT_EQ(rows(list),
              (std::vector<std::string>{"G 50,00 50,00 +", "D 12,50 37,50 -", "G 17,50 20,00 -", "D 10,00 10,00 -"}));
    // The archive written by the merge holds only the two card debits, oldest first, with no line
    // for either gap entry.
    const std::string file = testkit::readFile(archivePath(dir.path(), "0123456789_12345678"));
    EXPECT_EQ(file,
              "15;1;01;02;2001;09;00;00;12,50;37,50;1234567890123456789;\r\n"
              "11;1;02;02;2001;09;00;00;10,00;10,00;1234567890123456789;\r\n");
}

}  // namespace
}  // namespace zentavo
