// The files for finance programs as a script writes them from a real card
// (the real pcscd, the virtual reader, the simulated card), read back by
// libofx, AqBanking and Perl's Finance::QIF, and compared with the CSV file
// of the same read, which holds what the pages show.

#include "tests/finance/finance_clients.h"
#include "tests/testkit/testkit.h"
#include "tests/transactions/python_csv.h"
#include "tests/ui/program_run.h"
#include "commandline/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

using namespace zentavo::ui;
using testfinance::Booking;
using testfinance::Statement;
using testkit::SimCard;

namespace {

using FinanceFiles = testprogram::ProgramRun;

// A terminal name as a user may give it: quotes, a separator, an umlaut, and
// what XML escapes.
const char* kNames = "[FORM]\r\ndm = 0\r\n[Names]\r\n2800000004711023001 = Kiosk \"Am Markt\"; Süd & Co\r\n";

// "-2,85" as both formats write it.
std::string withPoint(std::string amount)
{
    for (char& c : amount)
        if (c == ',')
            c = '.';
    return amount;
}

int64_t cents(const std::string& amount)
{
    return std::llround(std::stod(amount) * 100);
}

// The transactions as the CSV file of the same read gives them: date, time,
// amount, the terminal's name (else its number) and the kind; gaps left out.
std::vector<Booking> csvBookings(const std::string& csvPath)
{
    std::vector<Booking> bookings;
    const testcsv::Rows rows = testcsv::readWithPython(csvPath);
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        if (r.size() != 9 || r[8] == "Lücke")
            continue;
        std::string number = r[6];  // ="2800000004711023001"
        if (number.rfind("=\"", 0) == 0)
            number = number.substr(2, number.size() - 3);
        bookings.push_back({r[1], r[2], withPoint(r[3]), r[7].empty() ? number : r[7], r[0], ""});
    }
    return bookings;
}

class ClientsRead : public FinanceFiles {
protected:
    void SetUp() override
    {
        FinanceFiles::SetUp();
        std::ofstream(dir.file("zvm.ini"), std::ios::binary) << kNames;
        env.insert("TZ", testfinance::kGermanTime);
    }

    testfinance::GermanTime germanTime;  // for the clients, which run with the test's environment

    // The card read once for each writer, as a script would call it.
    void writeAll(const QStringList& extra = {})
    {
        for (const char* option : {"--export-ofx", "--export-qif", "--export-csv"}) {
            const QString target = file(std::string("karte.") + (option + 9));
            const testprogram::Outcome r = zentavo(QStringList{QString::fromLatin1(option), target} + extra);
            ASSERT_EQ(r.exitCode, ExitOk) << option << ": " << r.err.toStdString();
        }
    }

    // What libofx, AqBanking and Finance::QIF read is what the CSV file
    // holds, with the balance and account given; the identifiers agree.
    void expectClientsRead(const std::vector<Booking>& expected, const std::string& account, const std::string& balance,
                           const std::string& currency)
    {
        const Statement ofx = testfinance::readWithOfxdump(dir.file("karte.ofx"));
        EXPECT_EQ(ofx.problems, "");
        EXPECT_EQ(ofx.bankCode + " " + ofx.accountNumber + " " + ofx.currency, account + " " + currency);
        EXPECT_EQ(ofx.balance, balance);
        ASSERT_EQ(ofx.bookings.size(), expected.size());
        std::set<std::string> ids;
        for (size_t i = 0; i < expected.size(); ++i) {
            Booking b = ofx.bookings[i];
            EXPECT_TRUE(ids.insert(b.id).second) << "one identifier each: " << b.id;
            b.id.clear();
            EXPECT_EQ(b, expected[i]) << "libofx, transaction " << i;
        }

        testkit::TempDir aqFolder;
        const Statement aq = testfinance::readWithAqBanking(dir.file("karte.ofx"), aqFolder.path(), ZENTAVO_HOME_SHIM);
        EXPECT_EQ(aq.problems, "");
        EXPECT_EQ(aq.bankCode + " " + aq.accountNumber, account);
        EXPECT_EQ(aq.balance, balance);
        ASSERT_EQ(aq.bookings.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            Booking want = expected[i];
            want.time.clear();
            want.id = ofx.bookings[i].id;
            EXPECT_EQ(aq.bookings[i], want) << "AqBanking, transaction " << i;
        }

        const Statement qif = testfinance::readWithFinanceQif(dir.file("karte.qif"));
        EXPECT_EQ(qif.problems, "");
        EXPECT_EQ(qif.bankCode + " " + qif.accountNumber, account);
        EXPECT_EQ(qif.balance, balance);
        ASSERT_EQ(qif.bookings.size(), expected.size());
        int64_t sum = cents(qif.openingBalance);
        for (size_t i = 0; i < expected.size(); ++i) {
            Booking want = expected[i];
            want.memo += " " + want.time;
            want.time.clear();
            want.id = ofx.bookings[i].id;
            EXPECT_EQ(qif.bookings[i], want) << "Finance::QIF, transaction " << i;
            sum += cents(qif.bookings[i].amount);
        }
        EXPECT_EQ(sum, cents(balance)) << "opening balance and transactions end at the card's balance";
    }
};

struct CardCase {
    const char* name;
    const char* profile;
    QStringList options;
    const char* account;   // bank code and account number
    const char* currency;  // as OFX names it
    const char* balance;   // the card's, as shown
    size_t transactions;
};

TEST_F(ClientsRead, TheCardsTransactionsAsTheCsvFileShowsThem)
{
    const CardCase cases[] = {
        {"the demo card, in euros", "geldkarte-eur.card", {}, "76050101 0012345678", "EUR", "135.45", 18},
        {"the demo card shown in DM",
         "geldkarte-eur.card",
         {"--show", "DM"},
         "76050101 0012345678",
         "DEM",
         "264.92",
         18},
        {"a DM card", "geldkarte-dm.card", {"--show", "DM"}, "37050198 0004711815", "DEM", "126.00", 9},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimCard card(c.profile);
        ASSERT_TRUE(card.waitPresent());
        writeAll(c.options);
        const std::vector<Booking> expected = csvBookings(dir.file("karte.csv"));
        ASSERT_EQ(expected.size(), c.transactions);
        expectClientsRead(expected, c.account, c.balance, c.currency);
    }
}

// The finance programs' files fail, and are written, as every other file.
TEST_F(FinanceFiles, WrittenAsSafelyAsEveryOtherFile)
{
    const std::string settings = testkit::readFile(dir.file("zvm.ini"));
    {
        SimCard card("geldkarte-eur.card");
        ASSERT_TRUE(card.waitPresent());
        testprogram::Outcome r = zentavo({"--export-qif", file("zvm.ini")});
        EXPECT_EQ(r.exitCode, ExitNotWritten) << "the program's own file";
        EXPECT_EQ(testkit::readFile(dir.file("zvm.ini")), settings);
        r = zentavo({"--export-ofx", file("fehlt/auszug.ofx")});
        EXPECT_EQ(r.exitCode, ExitNotWritten) << "a folder that is not there";
        r = zentavo({"--export-ofx", file("a.ofx"), "--export-qif", file("a.qif")});
        EXPECT_EQ(r.exitCode, ExitUsage);
        EXPECT_TRUE(r.err.contains("gehen nur einzeln")) << r.err.toStdString();
        r = zentavo({"--export-qif", "-"});
        EXPECT_EQ(r.exitCode, ExitOk);
        EXPECT_TRUE(r.out.startsWith("!Account\nNGeldKarte 0012345678\n")) << r.out.left(80).toStdString();
    }
    // A read that broke off after the balance, before the logs: what was
    // read, the balance and no transaction, and the exit code says so.
    SimCard card("geldkarte-eur.card", 0, {"--drop-after", "14"});
    ASSERT_TRUE(card.waitPresent());
    EXPECT_EQ(zentavo({"--export-ofx", file("abgebrochen.ofx")}).exitCode, ExitReadBroken);
    const Statement ofx = testfinance::readWithOfxdump(dir.file("abgebrochen.ofx"));
    EXPECT_EQ(ofx.balance, "135.45");
    EXPECT_TRUE(ofx.bookings.empty());
}

// The demo card after its next use: a debit of 5,00 EUR pushed the oldest
// debit (08.01.2003) off the card.
std::string laterDemoCard(const std::string& folder)
{
    std::istringstream in(testkit::readFile(ZENTAVO_SOURCE_DIR "/tests/data/cards/geldkarte-eur.card"));
    std::string out, lastDebit;
    bool debits = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("record 01 35 45", 0) == 0)
            line = "record 01 30 45  02 00 00  02 00 00  00 00 00";
        if (line.rfind("ef 0105", 0) == 0) {
            debits = true;
            out += line + "\n";
            out += "record 51  02 01  28 00 00 00 04 71 10 23 00 1F  00 00 33 60  00 05 00  00 00 00  01 30 45  00 "
                   "00  20 03 03 21 12 10 00  00 00\n";
            continue;
        }
        if (debits && line.rfind("record 51", 0) == 0) {
            if (!lastDebit.empty())
                out += lastDebit + "\n";
            lastDebit = line;  // the oldest is left out
            continue;
        }
        out += line + "\n";
    }
    const std::string path = folder + "/geldkarte-eur-later.card";
    std::ofstream(path) << out;
    return path;
}

std::map<std::string, Booking> byId(const Statement& s)
{
    std::map<std::string, Booking> bookings;
    for (const Booking& b : s.bookings)
        bookings[b.id] = b;
    return bookings;
}

TEST_F(ClientsRead, EveryTransactionKeepsItsIdentifierAfterTheLogsRotated)
{
    {
        SimCard card("geldkarte-eur.card");
        ASSERT_TRUE(card.waitPresent());
        ASSERT_EQ(zentavo({"--export-ofx", file("vorher.ofx")}).exitCode, ExitOk);
    }
    {
        SimCard card(laterDemoCard(dir.path()));
        ASSERT_TRUE(card.waitPresent());
        ASSERT_EQ(zentavo({"--export-ofx", file("nachher.ofx")}).exitCode, ExitOk);
        ASSERT_EQ(zentavo({"--export-csv", file("karte.csv")}).exitCode, ExitOk);
    }
    // With the card in no reader: from the archive alone.
    ASSERT_EQ(zentavo({"--archive", "0012345678_76050101", "--export-ofx", file("archiv.ofx")}).exitCode, ExitOk);

    const Statement before = testfinance::readWithOfxdump(dir.file("vorher.ofx"));
    const Statement after = testfinance::readWithOfxdump(dir.file("nachher.ofx"));
    const Statement archived = testfinance::readWithOfxdump(dir.file("archiv.ofx"));
    ASSERT_EQ(before.bookings.size(), 18u);
    ASSERT_EQ(after.bookings.size(), 19u) << "the archive keeps the debit gone from the card";
    EXPECT_EQ(after.balance, "130.45");
    const std::map<std::string, Booking> later = byId(after);
    ASSERT_EQ(later.size(), 19u);
    for (const Booking& b : before.bookings) {
        ASSERT_TRUE(later.count(b.id)) << b;
        EXPECT_EQ(later.at(b.id), b) << "the same transaction under its identifier";
    }
    EXPECT_EQ(before.bookings.front().date, "08.01.2003") << "the debit the card no longer holds";
    EXPECT_EQ(after.bookings.back().amount, "-5.00") << "the new debit";
    EXPECT_EQ(byId(archived), later) << "from the archive, the identifiers are the card's";
    EXPECT_EQ(after.bookings.size(), csvBookings(dir.file("karte.csv")).size());
}

}  // namespace
