// The purse's history as an OFX statement and a QIF file, read back by the
// libraries finance programs import them with: what each gives a finance
// program must be what the card holds, in every currency shown.

#include "tests/finance/finance_clients.h"
#include "tests/testkit/testkit.h"
#include "tests/transactions/card_logs.h"
#include "transactions/CardMerge.h"
#include "transactions/FinanceExport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ctime>
#include <fstream>
#include <set>

namespace zentavo {
namespace {

using testcard::CardLogs;
using testfinance::Booking;
using testfinance::Statement;

const std::string kBase = "0012345678_76050101";
const char* kKiosk = "2800000004711023001";
const char* kBank = "7605010100000317";
const char* kStation = "2800000003011450210";
// Names as users type them: a field separator, quotes, an umlaut and the
// characters XML escapes; one longer than OFX's 32 characters for a payee.
const char* kKioskName = "Kiosk \"Am Markt\"; Süd & <Co>";
const char* kStationName = "Tankstelle Müller an der Bundesstraße 27";
const char* kStationNameCut = "Tankstelle Müller an der Bundess";

// An archived load; on the card a debit and a load, between them a break in
// the chain (32,85 went missing), and a debit late on a summer evening at a
// terminal with a long name.
class FinanceExport : public testing::Test {
protected:
    void merge(bool cardDM)
    {
        list.clear();
        std::filesystem::remove(dir.file(kBase + ".txt"));
        testcard::writeArchivedLoad(dir.file(kBase + ".txt"), {2, 1, 2003, 10, 0, 0}, 5000, 5000, kBank);

        CardLogs card;
        card.debit(2, {8, 1, 2003, 12, 31, 7}, 285, 4715, kKiosk);
        card.load(1, {10, 1, 2003, 9, 0, 0}, 2000, 10000, kBank);
        card.debit(1, {14, 7, 2003, 23, 30, 0}, 100, 9900, kStation);
        list.setCurrency(cardDM ? Currency::DM : Currency::EUR);
        mergeCardTransactions(list, card.loads, card.debits, true, dir.path(), kBase, {});
    }

    FinanceStatement statement(bool shownDM) const
    {
        FinanceStatement s;
        s.transactions = &list;
        s.shown = shownDM ? Currency::DM : Currency::EUR;
        s.accountNumber = "0012345678";
        s.bankCode = "76050101";
        s.balance = testcard::eur(9900);
        s.balanceAt = testcard::when({20, 7, 2003, 8, 15, 0});
        s.writtenAt = testcard::when({13, 12, 2026, 12, 0, 0});
        s.names = [](const std::string& nr) {
            return nr == kKiosk ? std::string(kKioskName) : nr == kStation ? std::string(kStationName) : std::string();
        };
        return s;
    }

    std::string write(const std::string& name, const FinanceStatement& s, bool ofx) const
    {
        std::ofstream out(dir.file(name), std::ios::binary);
        auto put = [&out](std::string_view piece) {
            out << piece;
            return true;
        };
        EXPECT_TRUE(ofx ? writeOfxStatement(s, put) : writeQifStatement(s, put));
        return dir.file(name);
    }

    testfinance::GermanTime germanTime;
    testkit::TempDir dir;
    TransactionList list;
};

struct CurrencyCase {
    const char* name;
    bool cardDM, shownDM;
    const char* ofxCurrency;
    // archived load, debit, load, late debit; the balance; the opening balance
    const char* amounts[4];
    const char* balance;
    const char* opening;
};

const CurrencyCase kCurrencyCases[] = {
    {"EUR card in EUR", false, false, "EUR", {"50.00", "-2.85", "20.00", "-1.00"}, "99.00", "32.85"},
    {"EUR card in DM", false, true, "DEM", {"97.79", "-5.57", "39.12", "-1.96"}, "193.63", "64.25"},
    {"DM card in EUR", true, false, "EUR", {"25.56", "-1.46", "10.23", "-0.51"}, "50.62", "16.80"},
};

TEST_F(FinanceExport, EveryClientReadsTheCardsTransactionsInEveryCurrency)
{
    const std::string shim = ZENTAVO_HOME_SHIM;
    std::set<std::string> ids;
    for (const CurrencyCase& c : kCurrencyCases) {
        SCOPED_TRACE(c.name);
        merge(c.cardDM);
        const FinanceStatement s = statement(c.shownDM);
        const std::string ofx = write("karte.ofx", s, true);
        const std::string qif = write("karte.qif", s, false);

        // date, time, amount, payee, memo; the identifiers are compared apart
        const Booking expected[4] = {
            {"02.01.2003", "10:00:00", c.amounts[0], kBank, "Laden", ""},
            {"08.01.2003", "12:31:07", c.amounts[1], kKioskName, "Abbuchen", ""},
            {"10.01.2003", "09:00:00", c.amounts[2], kBank, "Laden", ""},
            {"14.07.2003", "23:30:00", c.amounts[3], kStationNameCut, "Abbuchen: " + std::string(kStationName), ""},
        };

        const Statement dumped = testfinance::readWithOfxdump(ofx);
        EXPECT_EQ(dumped.problems, "");
        EXPECT_EQ(dumped.bankCode, "76050101");
        EXPECT_EQ(dumped.accountNumber, "0012345678");
        EXPECT_EQ(dumped.currency, c.ofxCurrency);
        EXPECT_EQ(dumped.balance, c.balance);
        EXPECT_EQ(dumped.balanceDate, "20.07.2003");
        ASSERT_EQ(dumped.bookings.size(), 4u) << "the gap is no transaction";
        for (size_t i = 0; i < 4; ++i) {
            Booking b = dumped.bookings[i];
            EXPECT_FALSE(b.id.empty());
            ids.insert(b.id);
            b.id.clear();
            EXPECT_EQ(b, expected[i]) << "libofx, transaction " << i;
        }

        testkit::TempDir aqFolder;
        const Statement imported = testfinance::readWithAqBanking(ofx, aqFolder.path(), shim);
        EXPECT_EQ(imported.problems, "");
        EXPECT_EQ(imported.bankCode, "76050101");
        EXPECT_EQ(imported.accountNumber, "0012345678");
        EXPECT_EQ(imported.balance, c.balance);
        EXPECT_EQ(imported.balanceDate, "20.07.2003");
        ASSERT_EQ(imported.bookings.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            Booking want = expected[i];
            want.time.clear();  // AqBanking keeps the day
            want.id = dumped.bookings[i].id;
            EXPECT_EQ(imported.bookings[i], want) << "AqBanking, transaction " << i;
        }

        const Statement parsed = testfinance::readWithFinanceQif(qif);
        EXPECT_EQ(parsed.problems, "");
        EXPECT_EQ(parsed.accountNumber, "0012345678");
        EXPECT_EQ(parsed.bankCode, "76050101");
        EXPECT_EQ(parsed.balance, c.balance);
        EXPECT_EQ(parsed.balanceDate, "20.07.2003");
        EXPECT_EQ(parsed.openingBalance, c.opening) << "the gap's amount, so that the sum ends at the balance";
        ASSERT_EQ(parsed.bookings.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            Booking want = expected[i];
            want.payee = i == 3 ? kStationName : want.payee;  // QIF has no limit
            want.memo = (i % 2 ? "Abbuchen " : "Laden ") + want.time;
            want.time.clear();
            want.id = dumped.bookings[i].id;
            EXPECT_EQ(parsed.bookings[i], want) << "Finance::QIF, transaction " << i;
        }
    }
    EXPECT_EQ(ids.size(), 4u) << "each transaction has one identifier, whatever the currency shown";
}

// A transaction keeps its identifier when the card's logs rotated and it is
// only in the archive any more; no two have the same one.
TEST_F(FinanceExport, AnIdentifierStaysWithItsTransactionWhenItLeavesTheCard)
{
    merge(false);
    std::map<double, std::string> first;
    for (const Transaction& r : list)
        if (r.kind != TransactionKind::Gap)
            first[r.timestamp] = transactionId(r);
    ASSERT_EQ(first.size(), 4u);

    // The next read: a new debit pushed the oldest debit off the card.
    CardLogs rotated;
    rotated.debit(1, {20, 7, 2003, 8, 0, 0}, 400, 9500, kKiosk);
    rotated.debit(2, {14, 7, 2003, 23, 30, 0}, 100, 9900, kStation);
    rotated.load(1, {10, 1, 2003, 9, 0, 0}, 2000, 10000, kBank);
    TransactionList later;
    later.setCurrency(Currency::EUR);
    mergeCardTransactions(later, rotated.loads, rotated.debits, true, dir.path(), kBase, {});

    std::set<std::string> ids;
    size_t fromArchive = 0;
    for (const Transaction& r : later) {
        if (r.kind == TransactionKind::Gap) {
            EXPECT_EQ(transactionId(r), "");
            continue;
        }
        const std::string id = transactionId(r);
        EXPECT_TRUE(ids.insert(id).second) << id;
        fromArchive += r.fromArchive;
        if (first.count(r.timestamp)) {
            EXPECT_EQ(id, first[r.timestamp]) << dateText(r.timestamp) << (r.fromArchive ? " from the archive" : "");
        }
    }
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(fromArchive, 2u) << "the archived load and the debit gone from the card";
}

}  // namespace
}  // namespace zentavo
