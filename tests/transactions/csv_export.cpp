// The transaction list as a CSV file, read back by Python's csv module as a
// spreadsheet program would read it.

#include "card_logs.h"
#include "python_csv.h"
#include "tests/testkit/testkit.h"
#include "transactions/CardMerge.h"
#include "transactions/CsvExport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zentavo {
namespace {

using testcard::CardLogs;
using Row = std::vector<std::string>;

// The archive file's base name. writeArchivedLoad puts the archived load in kBase + ".txt" under
// the test directory, and the merge is given the same directory and base, which is how the
// archived load reaches the list as its "Archiv" row.
const std::string kBase = "0012345678_76050101";
// Only this terminal gets a name from the lookup in csv(), so only the debit row has a
// Terminalname and every other row leaves it empty.
const char* kKiosk = "2800000004711023001";
const char* kBank = "7605010100000317";
// The terminal numbers as the file gives them: formulas whose text is the number.
const char* kKioskCell = "=\"2800000004711023001\"";
const char* kBankCell = "=\"7605010100000317\"";
// A name as a user may type it: a field separator, quotes and an umlaut.
const char* kAwkwardName = "Kiosk \"Am Markt\"; Süd";

// An archived load, a debit and a load on the card, and between those two a
// chain break: 32,85 went missing.
class CsvExport : public testing::Test {
protected:
    // The archive file has to exist before mergeCardTransactions runs, or the archived load would
    // not be the first row. The balances chain as 50,00 − 2,85 = 47,15, but the card's load of
    // 20,00 ends at 100,00 and so began at 80,00, which leaves 80,00 − 47,15 = 32,85 unexplained.
    // That is the gap row.
    void merge(bool cardDM)
    {
        testcard::writeArchivedLoad(dir.file(kBase + ".txt"), {2, 1, 2003, 10, 0, 0}, 5000, 5000, kBank);

        CardLogs card;
        card.debit(1, {8, 1, 2003, 12, 31, 7}, 285, 4715, kKiosk);
        card.load(1, {10, 1, 2003, 9, 0, 0}, 2000, 10000, kBank);
        // The list's currency is the one its stored amounts count in. csv() converts from it to
        // the display currency it is given.
        list.setCurrency(cardDM ? Currency::DM : Currency::EUR);
        mergeCardTransactions(list, card.loads, card.debits, true, dir.path(), kBase, {});
    }

    std::string csv(bool displayDM) const
    {
        return transactionsCsv(list, displayDM ? Currency::DM : Currency::EUR, [](const std::string& nr) {
            return nr == kKiosk ? std::string(kAwkwardName) : std::string();
        });
    }

    // Written in binary so that the "\r\n" line ends reach Python byte for byte. Each call
    // overwrites the same file in the fixture's directory.
    testcsv::Rows parsed(const std::string& bytes) const
    {
        const std::string path = dir.file("buchungen.csv");
        std::ofstream(path, std::ios::binary) << bytes;
        return testcsv::readWithPython(path);
    }

    testkit::TempDir dir;
    TransactionList list;
};

struct CurrencyCase {
    const char* name;
    bool cardDM, displayDM;
    const char* currency;
    // amount and balance of: archived load, debit, gap, load
    const char* numbers[4][2];
};

// Each number is converted on its own and rounded to cents, so converted rows need not add up. In
// the DM-card case 24,11 + 16,80 = 40,91, yet the gap row's balance shows 40,90. Likewise 2,85 ×
// 1.95583 = 5,574 shows as -5,57.
const CurrencyCase kCurrencyCases[] = {
    {"EUR card in EUR keeps the stored amounts",
     false,
     false,
     "EUR",
     {{"50,00", "50,00"}, {"-2,85", "47,15"}, {"32,85", "80,00"}, {"20,00", "100,00"}}},
    {"EUR card in DM multiplies by 1.95583",
     false,
     true,
     "DM",
     {{"97,79", "97,79"}, {"-5,57", "92,22"}, {"64,25", "156,47"}, {"39,12", "195,58"}}},
    {"DM card in EUR divides by 1.95583",
     true,
     false,
     "EUR",
     {{"25,56", "25,56"}, {"-1,46", "24,11"}, {"16,80", "40,90"}, {"10,23", "51,13"}}},
};

TEST_F(CsvExport, PythonReadsOneRowPerRecordInEveryCurrency)
{
    for (const CurrencyCase& c : kCurrencyCases) {
        SCOPED_TRACE(c.name);
        // Every round shares the fixture's list. Without clear, each merge would add its four
        // records to the previous round's.
        list.clear();
        merge(c.cardDM);
        const testcsv::Rows rows = parsed(csv(c.displayDM));
        // The head line plus four records: the archived load, the debit, the gap entry and the
        // card's load.
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[0],
                  (Row{"Vorgang", "Datum", "Zeit", "Betrag", "Kartenguthaben", "Währung", "Terminalnummer",
                       "Terminalname", "Herkunft"}));
        const auto& n = c.numbers;
        const std::string cur = c.currency;
        EXPECT_EQ(rows[1], (Row{"Laden", "02.01.2003", "10:00:00", n[0][0], n[0][1], cur, kBankCell, "", "Archiv"}));
        EXPECT_EQ(
            rows[2],
            (Row{"Abbuchen", "08.01.2003", "12:31:07", n[1][0], n[1][1], cur, kKioskCell, kAwkwardName, "Karte"}));
        // The gap row stands before the load whose balance broke the chain. It has no date, time
        // or terminal, and its amount is positive because the balance rose across it.
        EXPECT_EQ(rows[3], (Row{"gelöschte Buchung(en)", "", "", n[2][0], n[2][1], cur, "", "", "Lücke"}));
        EXPECT_EQ(rows[4], (Row{"Laden", "10.01.2003", "09:00:00", n[3][0], n[3][1], cur, kBankCell, "", "Karte"}));
    }
}

TEST_F(CsvExport, TheFileOpensInGermanSpreadsheets)
{
    merge(false);
    const std::string bytes = csv(false);
    // The byte-order mark takes three bytes, so the first newline comes after index 2 and bytes[i
    // - 1] below never reads before the start.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << "the byte-order mark tells the spreadsheet it is UTF-8";
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "the last line is ended too";
    size_t lines = 0;
    // Every newline must follow a carriage return. Five of them mean the head line and the four
    // records are each ended, the last one included.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            EXPECT_EQ(bytes[i - 1], '\r') << "at byte " << i;
            ++lines;
        }
    }
    EXPECT_EQ(lines, 5u);
    EXPECT_NE(bytes.find(";\"Kiosk \"\"Am Markt\"\"; Süd\";"), std::string::npos)
        << "quoted because of the separator, its quotes doubled";
    EXPECT_NE(bytes.find(";12:31:07;-2,85;47,15;EUR;"), std::string::npos) << "numbers stay unquoted";
}

TEST_F(CsvExport, AnEmptyListGivesTheHeadLineAlone)
{
    // Even with no records, and with DM display, the head line keeps all nine columns.
    const testcsv::Rows rows = parsed(csv(true));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].size(), 9u);
}

TEST_F(CsvExport, AnOperationWithALineBreakStaysInItsField)
{
    // Python's reader is opened with newline='', so a quoted "\r\n" has to come back inside the
    // first field. Two rows prove the line break did not start a third.
    Transaction r(testcard::when({1, 2, 2001, 12, 30, 0}));
    r.operation = "Laden\r\nam Automaten";
    r.amount = r.balance = testcard::eur(1000);
    r.loadTerminalId = kBank;
    list.append(r);
    const testcsv::Rows rows = parsed(csv(false));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "Laden\r\nam Automaten");
    EXPECT_EQ(rows[1][8], "Karte");
}

// A terminal name a stranger could have set up as a shop's name reaches a
// spreadsheet as text, never as a formula; amounts stay numbers.
TEST_F(CsvExport, ACellASpreadsheetWouldRunAsAFormulaIsText)
{
    const struct {
        const char* name;
        const char* cell;
    } cases[] = {
        {"equals sign", "=HYPERLINK(\"http://example.org\";\"Kiosk\")"},
        {"plus sign", "+49 Kiosk"},
        {"minus sign", "-2+3"},
        {"at sign", "@SUM(A1)"},
        {"tab", "\tKiosk"},
        {"carriage return", "\rKiosk"},
    };
    // One debit record. negative marks its amount for the minus sign, so it shows as -2,50.
    Transaction r(testcard::when({1, 2, 2001, 12, 30, 0}));
    r.kind = TransactionKind::Debit;
    r.operation = "Abbuchen";
    r.amount = testcard::eur(250);
    r.balance = testcard::eur(1000);
    r.negative = true;
    r.debitTerminalId = kKiosk;
    list.append(r);
    // Every case's text starts with a character a spreadsheet acts on. The lookup returns that
    // text for any terminal. The name column (index 7) must come back with a leading apostrophe,
    // while the amount column (index 3) must not, although it starts with a minus too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.cell;
        const testcsv::Rows rows =
            parsed(transactionsCsv(list, Currency::EUR, [&](const std::string&) { return name; }));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][7], "'" + name);
        EXPECT_EQ(rows[1][3], "-2,50") << "an amount is a number, sign and all";
    }
}

}  // namespace
}  // namespace zentavo
