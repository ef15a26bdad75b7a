// One archive line: its layout and checksum, what the reader accepts and
// rejects, the chronological key, and the texts a record shows.

#include "card_logs.h"
#include "transactions/ShownText.h"
#include "transactions/TransactionList.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

namespace zentavo {
namespace {

using testcard::eur;
using testcard::when;

// Test names come from case names, with every character that is not a letter or digit made '_'.
std::string caseName(const char* text)
{
    std::string n = text;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
}

// A line whose checksum is right, whatever its body holds.
std::string withChecksum(const std::string& body)
{
    // The checksum is computed from the body itself, so a line built this way can fail only on
    // what its body holds.
    return Transaction::lineChecksum(body) + ";" + body;
}

// Builds a transaction with amount and balance given in cents. The terminal number goes to the
// load terminal for a load and to the debit terminal for any other kind.
std::unique_ptr<Transaction> record(TransactionKind kind, double timestamp, int64_t amount, int64_t balance,
                                    const char* terminal)
{
    auto r = std::make_unique<Transaction>();
    r->kind = kind;
    r->timestamp = timestamp;
    r->amount = eur(amount);
    r->balance = eur(balance);
    (kind == TransactionKind::Load ? r->loadTerminalId : r->debitTerminalId) = terminal;
    return r;
}

// --- writing ---------------------------------------------------------------

TEST(ArchiveLineFormat, TheTwoExampleLinesComeOutByteForByte)
{
    // A line is checksum;kind;day;month;year;hour;minute;second;amount;balance;terminal; with kind
    // 0 for a load and 1 for a debit, two-digit date and time fields, and a final semicolon.
    const auto load = record(TransactionKind::Load, when({1, 2, 2001, 12, 30, 0}), 5000, 5000, "1234567890123456");
    const auto debit = record(TransactionKind::Debit, when({3, 2, 2001, 9, 15, 7}), 1250, 3750, "1234567890123456789");
    EXPECT_EQ(load->formatArchiveLine({','}), "54;0;01;02;2001;12;30;00;50,00;50,00;1234567890123456;");
    EXPECT_EQ(debit->formatArchiveLine({','}), "14;1;03;02;2001;09;15;07;12,50;37,50;1234567890123456789;");
    // The checksum stays 14 under a point. ',' (0x2C) and '.' (0x2E) differ by 0x02 in XOR, and
    // both amount and balance change their mark, so the two changes cancel.
    EXPECT_EQ(debit->formatArchiveLine({'.'}), "14;1;03;02;2001;09;15;07;12.50;37.50;1234567890123456789;");
}

TEST(ArchiveLineFormat, ChecksumIsTheXorOfAllBytesInDecimal)
{
    // An empty body gives 0, and a byte XORed with itself cancels. 0xFF XOR 0x01 is 0xFE, which is
    // 254.
    EXPECT_EQ(Transaction::lineChecksum(""), "0");
    EXPECT_EQ(Transaction::lineChecksum("A"), "65");
    EXPECT_EQ(Transaction::lineChecksum("AA"), "0");
    EXPECT_EQ(Transaction::lineChecksum("\xFF\x01"), "254") << "bytes count unsigned";
}

struct RoundTripCase {
    const char* name;
    TransactionKind kind;
    double timestamp;
    int64_t amount, balance;
    const char* terminal;
};

// The cases span the ends of what a line holds: one cent with a zero balance, a leap day,
// six-digit amounts and eight-digit balances in cents, an empty terminal, and a timestamp made
// with zero day, month and year.
const RoundTripCase kRoundTrips[] = {
    {"a load", TransactionKind::Load, when({1, 2, 2001, 12, 30, 0}), 5000, 5000, "1234567890123456"},
    {"a debit of one cent", TransactionKind::Debit, when({31, 12, 2001, 23, 59, 59}), 1, 0, "1234567890123456789"},
    {"a leap day", TransactionKind::Debit, when({29, 2, 2000, 0, 0, 0}), 9999, 20001, "5"},
    {"large amounts", TransactionKind::Load, when({15, 3, 2001, 14, 22, 5}), 999999, 99999999, "1"},
    {"a time without date", TransactionKind::Load, when({0, 0, 0, 14, 22, 5}), 100, 100, ""},
};

class ArchiveLineRoundTrip : public testing::TestWithParam<RoundTripCase> { };

TEST_P(ArchiveLineRoundTrip, ALineWrittenReadsBackAsTheSameTransaction)
{
    const RoundTripCase& c = GetParam();
    const auto original = record(c.kind, c.timestamp, c.amount, c.balance, c.terminal);
    // Each separator is written, read back with default options, compared by sameTransaction and
    // written again, which must reproduce the line byte for byte.
    for (const char separator : {',', '.'}) {
        const std::string line = original->formatArchiveLine({separator});
        Transaction read;
        ASSERT_TRUE(read.parseArchiveLine(line, {})) << line;
        EXPECT_TRUE(read.sameTransaction(*original)) << line;
        EXPECT_EQ(read.formatArchiveLine({separator}), line);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveLineRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return caseName(info.param.name); });

// --- reading -----------------------------------------------------------------

const std::string kLoadBody = "0;01;02;2001;12;30;00;50,00;50,00;1234567890123456;";

struct RejectCase {
    const char* name;
    std::string line;
};

// The first cases fail on the line itself or its checksum. 054 written with a leading zero is
// refused though its value is right, and 0; fails though 0 is the checksum of its empty rest. The
// withChecksum cases carry a correct checksum and fail on one field: impossible dates and times,
// fields that are not wholly a number, a thousands separator, and amounts that are infinite, too
// large for a card, or beyond a double.
const RejectCase kRejected[] = {
    {"an empty line", ""},
    {"blanks only", " \t \r"},
    {"a line without semicolon", "54"},
    {"a wrong checksum", "55;" + kLoadBody},
    {"a checksum with a leading zero", "054;" + kLoadBody},
    {"an edited body", "54;0;01;02;2001;12;30;00;60,00;50,00;1234567890123456;"},
    {"zero of an empty rest", "0;"},
    {"too few fields", withChecksum("0;01;02;2001;12;30;00;50,00;50,00")},
    {"31 February", withChecksum("0;31;02;2001;12;30;00;50,00;50,00;1;")},
    {"29 February of a common year", withChecksum("0;29;02;2001;12;30;00;50,00;50,00;1;")},
    {"month 13", withChecksum("0;01;13;2001;12;30;00;50,00;50,00;1;")},
    {"year 0", withChecksum("0;01;01;0000;12;30;00;50,00;50,00;1;")},
    {"hour 24", withChecksum("0;01;02;2001;24;00;00;50,00;50,00;1;")},
    {"minute 60", withChecksum("0;01;02;2001;12;60;00;50,00;50,00;1;")},
    {"second 60", withChecksum("0;01;02;2001;12;30;60;50,00;50,00;1;")},
    {"a negative hour", withChecksum("0;01;02;2001;-1;30;00;50,00;50,00;1;")},
    {"a day that is no number", withChecksum("0;1x;02;2001;12;30;00;50,00;50,00;1;")},
    {"an empty date field", withChecksum("0;;02;2001;12;30;00;50,00;50,00;1;")},
    {"an amount that is no number", withChecksum("0;01;02;2001;12;30;00;50,0x;50,00;1;")},
    {"an amount with a thousands separator", withChecksum("0;01;02;2001;12;30;00;1.050,00;50,00;1;")},
    {"an empty balance", withChecksum("0;01;02;2001;12;30;00;50,00;;1;")},
    {"an amount that is infinite", withChecksum("0;01;02;2001;12;30;00;inf;50,00;1;")},
    {"an amount no card can hold", withChecksum("0;01;02;2001;12;30;00;1e300;50,00;1;")},
    {"an amount beyond any double", withChecksum("0;01;02;2001;12;30;00;1e999;50,00;1;")},
};

class ArchiveLineRejected : public testing::TestWithParam<RejectCase> { };

// The record starts with values a parse would overwrite, so any field written before the rejection
// would show. fromArchive must stay false too.
TEST_P(ArchiveLineRejected, TheLineIsRejectedAndTheRecordUntouched)
{
    const auto r = record(TransactionKind::Debit, 1.5, 7, 8, "keep");
    ASSERT_FALSE(r->parseArchiveLine(GetParam().line, {})) << GetParam().line;
    EXPECT_EQ(r->kind, TransactionKind::Debit);
    EXPECT_EQ(r->timestamp, 1.5);
    EXPECT_EQ(r->amount, eur(7));
    EXPECT_EQ(r->debitTerminalId, "keep");
    EXPECT_FALSE(r->fromArchive);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveLineRejected, testing::ValuesIn(kRejected),
                         [](const auto& info) { return caseName(info.param.name); });

// A line that must parse, the decimal mark passed to the reader, and the fields it must produce,
// with amounts in cents.
struct AcceptCase {
    const char* name;
    std::string line;
    char separator;
    TransactionKind kind;
    double timestamp;
    int64_t amount, balance;
    const char* terminal;
};

// The reader is lenient where no data is lost. It takes either decimal mark under either
// separator, and blanks or a trailing \r around the line and each field. Any kind but 0 is a
// debit. It also takes a missing final semicolon, extra fields, an empty terminal, and exponents
// such as 5e1 or 5,0E+1. 12,5 reads as 1250 cents.
const AcceptCase kAccepted[] = {
    {"the example load", "54;" + kLoadBody, ',', TransactionKind::Load, when({1, 2, 2001, 12, 30, 0}), 5000, 5000,
     "1234567890123456"},
    {"a line written with points under a comma", "54;0;01;02;2001;12;30;00;50.00;50.00;1234567890123456;", ',',
     TransactionKind::Load, when({1, 2, 2001, 12, 30, 0}), 5000, 5000, "1234567890123456"},
    {"a line written with commas under a point", "54;" + kLoadBody, '.', TransactionKind::Load,
     when({1, 2, 2001, 12, 30, 0}), 5000, 5000, "1234567890123456"},
    {"blanks around the line and its fields", "  " + withChecksum("1 ; 3;2; 2001 ;9;15;7; 12,5 ;37,50;  77 ;") + " \r",
     ',', TransactionKind::Debit, when({3, 2, 2001, 9, 15, 7}), 1250, 3750, "77"},
    {"any kind but 0 is a debit", withChecksum("2;03;02;2001;09;15;07;12,50;37,50;77;"), ',', TransactionKind::Debit,
     when({3, 2, 2001, 9, 15, 7}), 1250, 3750, "77"},
    {"ten fields without the final semicolon", withChecksum("0;01;02;2001;12;30;00;50,00;50,00;77"), ',',
     TransactionKind::Load, when({1, 2, 2001, 12, 30, 0}), 5000, 5000, "77"},
    {"fields after the terminal are ignored", withChecksum("0;01;02;2001;12;30;00;50,00;50,00;77;x;y;"), ',',
     TransactionKind::Load, when({1, 2, 2001, 12, 30, 0}), 5000, 5000, "77"},
    {"an empty terminal number", withChecksum("1;29;02;2000;00;00;00;0,01;0;;"), ',', TransactionKind::Debit,
     when({29, 2, 2000, 0, 0, 0}), 1, 0, ""},
    {"an exponent", withChecksum("0;01;02;2001;12;30;00;5e1;5,0E+1;77;"), ',', TransactionKind::Load,
     when({1, 2, 2001, 12, 30, 0}), 5000, 5000, "77"},
};

class ArchiveLineAccepted : public testing::TestWithParam<AcceptCase> { };

TEST_P(ArchiveLineAccepted, TheLineFillsTheRecordAsAnArchivedTransaction)
{
    const AcceptCase& c = GetParam();
    Transaction r;
    ASSERT_TRUE(r.parseArchiveLine(c.line, {c.separator})) << c.line;
    EXPECT_EQ(r.kind, c.kind);
    // The operation text follows the kind: Laden for a load, Abbuchen for a debit.
    EXPECT_EQ(r.operation, c.kind == TransactionKind::Load ? "Laden" : "Abbuchen");
    EXPECT_EQ(r.timestamp, c.timestamp);
    EXPECT_EQ(r.amount, eur(c.amount));
    EXPECT_EQ(r.balance, eur(c.balance));
    // The terminal number lands only in the field of the record's kind, and the other terminal
    // field stays empty.
    EXPECT_EQ(c.kind == TransactionKind::Load ? r.loadTerminalId : r.debitTerminalId, c.terminal);
    EXPECT_EQ(c.kind == TransactionKind::Load ? r.debitTerminalId : r.loadTerminalId, "");
    EXPECT_EQ(r.sortKey, timestampKey(c.timestamp)) << "archive records carry no suffix";
    // negative follows the kind, so every archived debit carries the minus.
    EXPECT_EQ(r.negative, c.kind == TransactionKind::Debit);
    EXPECT_TRUE(r.fromArchive);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveLineAccepted, testing::ValuesIn(kAccepted),
                         [](const auto& info) { return caseName(info.param.name); });

// --- the chronological key ---------------------------------------------------

struct KeyCase {
    const char* name;
    double timestamp;
    const char* key;
};

const KeyCase kKeys[] = {
    {"noon of 1 January 2001", when({1, 1, 2001, 12, 0, 0}), "36892,500000"},
    {"ten significant digits then zeros", when({15, 3, 2001, 14, 22, 5}), "36965,598670"},
    {"an exact half at the eleventh digit rounds up", 36892.0 + 1.0 / 64, "36892,015630"},
    {"rounding carries into a new digit", 9999.9999999999, "10000,000000"},
    {"small values keep six decimals", 1.0 / 86400, "0,000012"},
    {"zero", 0.0, "0,000000"},
    {"before 30 December 1899", -1.0 / 86400, "-0,000012"},
};

class ChronologicalKey : public testing::TestWithParam<KeyCase> { };

TEST_P(ChronologicalKey, KeyText)
{
    EXPECT_EQ(timestampKey(GetParam().timestamp), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChronologicalKey, testing::ValuesIn(kKeys),
                         [](const auto& info) { return caseName(info.param.name); });

// --- texts -------------------------------------------------------------------

constexpr Currency DM = Currency::DM;
constexpr Currency EUR = Currency::EUR;

// Expected texts of one record (amount, amount with sign, balance, balance for sorting) and
// signedAmount in the card's currency.
struct TextCase {
    const char* name;
    Currency card, shown;
    int64_t amount, balance;
    bool negative;
    const char* amountText;
    const char* withSign;
    const char* balanceText;
    const char* balanceSort;
    double signedAmount;
};

// A balance of 50,00 DM is 25.5646 EUR, so 25,56 EUR. The sort text pads the balance with zeros to
// sixteen characters, comma and decimals included. The sign suffix and signedAmount follow
// negative, and signedAmount stays in the card's currency: -12.34 for a DM card shown in EUR.
const TextCase kTexts[] = {
    {"DM shown in DM", DM, DM, 1234, 5000, false, "12,34 DM", "12,34 DM+", "50,00 DM", "0000000000050,00", 12.34},
    {"DM shown in EUR", DM, EUR, 1234, 5000, true, "6,31 EUR", "6,31 EUR-", "25,56 EUR", "0000000000025,56", -12.34},
    {"EUR shown in DM", EUR, DM, 10000, 999999, false, "195,58 DM", "195,58 DM+", "19558,28 DM", "0000000019558,28",
     100.00},
    {"EUR shown in EUR", EUR, EUR, 1, 0, true, "0,01 EUR", "0,01 EUR-", "0,00 EUR", "0000000000000,00", -0.01},
};

class RecordTexts : public testing::TestWithParam<TextCase> { };

TEST_P(RecordTexts, AmountBalanceAndSortTexts)
{
    const TextCase& c = GetParam();
    const auto r = record(TransactionKind::Debit, 0, c.amount, c.balance, "");
    // Every record here is a debit, and negative is set on its own, so the sign in the texts comes
    // from this flag alone.
    r->negative = c.negative;
    const AmountView view{c.card, c.shown, ','};
    EXPECT_EQ(recordAmountText(*r, view), c.amountText);
    EXPECT_EQ(recordAmountTextWithSign(*r, view), c.withSign);
    EXPECT_EQ(recordBalanceText(*r, view), c.balanceText);
    EXPECT_EQ(recordBalanceSortText(*r, view), c.balanceSort);
    EXPECT_EQ(r->signedAmount(), c.signedAmount);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordTexts, testing::ValuesIn(kTexts),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(RecordTextsEdge, SortTextsLongerThanSixteenStayWhole)
{
    const auto r = record(TransactionKind::Load, 0, 0, 0, "");
    // The balance is set directly, not through eur(). Its text has two decimals and nineteen
    // characters, so the sixteen-character padding must not cut it.
    r->balance = 1e15;
    EXPECT_EQ(recordBalanceSortText(*r, AmountView{Currency::DM, Currency::DM, ','}), "1000000000000000,00");
}

}  // namespace
}  // namespace zentavo
