// How card records become typed data: field positions, "ungültig", operation
// codes, terminal numbers, timestamps and the conversion error.

#include "geldkarte/CardDataError.h"
#include "geldkarte/RecordDecoder.h"

#include "SimCard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zentavo {
namespace {

// Turns hex text, with or without spaces, into bytes through the simulator's parser, so the
// records below can be written in groups matching their fields.
Bytes hex(const std::string& text)
{
    return sim::parseHex(text);
}

// A record whose digits are all numbers, decoded.
template <typename T>
T decodedWhole(Decoded<T> decoded)
{
    // Decoding must succeed without a CardDataError; error is dereferenced only in the failure
    // message, which gtest evaluates only when the expectation fails.
    EXPECT_TRUE(decoded.ok()) << decoded.error->text();
    return decoded.value;
}

// These wrappers are for records whose digits are all decimal, where any conversion error is
// itself a test failure.
PurseAmounts amounts(const Bytes& record)
{
    return decodedWhole(decodeAmounts(record));
}

LoadEntry loadEntry(const Bytes& record, int recordNumber)
{
    return decodedWhole(decodeLoadEntry(record, recordNumber));
}

DebitEntry debitEntry(const Bytes& record, bool olderApplication, int recordNumber)
{
    return decodedWhole(decodeDebitEntry(record, olderApplication, recordNumber));
}

// The record with the bytes from 1-based position p on replaced.
Bytes patched(const std::string& record, int p, const std::string& bytes)
{
    // Positions are 1-based like the layout comments, so p = 5 overwrites from r[4] on; the patch
    // must fit inside the record, since std::copy checks no bounds.
    Bytes r = hex(record);
    const Bytes b = hex(bytes);
    std::copy(b.begin(), b.end(), r.begin() + (p - 1));
    return r;
}

Bytes firstBytes(const std::string& record, size_t n)
{
    // resize would pad with zero bytes if n were larger; every call here shortens the record to
    // test fields past its end.
    Bytes r = hex(record);
    r.resize(n);
    return r;
}

// Records laid out as on the cards in tests/data/cards.
const std::string kIdentity = "67 760501 4711081522 05 0412 020121 0280 455552 01 100001";
// The older 22-byte record keeps the same positions, so it still reaches the qualifier at byte 21.
const std::string kIdentityOlder = "67 370501 5909120437 08 0212 991004 0280 44454D 01 00";
// Card type at byte 1, bank code bytes 2 to 5, account number bytes 6 to 10; the rest is not
// checked here.
const std::string kPurseAccount = "00 76050101 0012345678 0000000000000000000000000000000000";
//                                code seq    amount balance        terminal (8)             date     time
const std::string kLoad = "11 000040 003000 013980 000000 7605010100000317 000000 20010315 142205 0000";
//                              code seq  terminal (10)           hseq     amount        balance      date     time
const std::string kDebitNewer = "51 0200 2800000004711023001F 00003355 000285 000000 013545 0000 20030319 122814 0000";
//                              code seq    amount terminal (10)          hseq             balance date     time
const std::string kDebitOlder = "51 00000057 001000 2800000005512308846F 0000000000001041 012600 20010406 184722 00";

// --- Field decoders ----------------------------------------------------------

TEST(FieldDecoders, ReadTheirBytesOrSayUngueltig)
{
    struct Case {
        const char* name;
        // Takes the record, a 1-based position and a byte count, and returns text, or "ungültig"
        // when the bytes lie outside the record or are not digits of the decoder's kind.
        std::string (*decoder)(const Bytes&, int, int);
        const char* record;
        int p, n;
        const char* text;
    };
    // numberField reads big-endian without a 64-bit limit: 01 00 is 256 and nine bytes reach 2^64
    // = 18446744073709551616. bcdField rejects any nibble above 9, and position 0 lies before the
    // record.
    const Case cases[] = {
        {"number of one byte", numberField, "FF 0A", 1, 1, "255"},
        {"number of zero", numberField, "00 00", 1, 2, "0"},
        {"big-endian number", numberField, "01 00", 1, 2, "256"},
        {"number wider than 64 bits", numberField, "01 00 00 00 00 00 00 00 00", 1, 9, "18446744073709551616"},
        {"number beyond the record", numberField, "03", 2, 1, "ungültig"},
        {"packed digits", bcdField, "02 80", 1, 2, "0280"},
        {"packed digits with an F nibble", bcdField, "47 1F", 1, 2, "ungültig"},
        {"packed digits with an A nibble", bcdField, "A0", 1, 1, "ungültig"},
        {"packed digits beyond the record", bcdField, "12 34", 2, 2, "ungültig"},
        {"hexadecimal digits in upper case", hexField, "3F 00 ab", 1, 3, "3F00AB"},
        {"hexadecimal beyond the record", hexField, "3F", 1, 2, "ungültig"},
        {"text", textField, "45 55 52", 1, 3, "EUR"},
        {"text keeps letter case", textField, "65 55 72", 1, 3, "eUr"},
        {"text in Windows-1252", textField, "80 FC", 1, 2, "€ü"},
        {"text beyond the record", textField, "45 55", 1, 3, "ungültig"},
        {"position before the record", hexField, "45 55", 0, 1, "ungültig"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.decoder(hex(c.record), c.p, c.n), c.text) << c.name;
}

TEST(FieldDecoders, CutAtTheCapacityInCharacters)
{
    struct Case {
        const char* text;
        size_t capacity;
        const char* cut;
    };
    // The capacity counts characters, not bytes, so "ü" never gets split: "ungültig" at 4 is
    // "ungü". An invalid field inside a formatted date is cut the same way, giving "21.ungül".
    const Case cases[] = {
        {"ungültig", 3, "ung"},
        {"ungültig", 4, "ungü"},
        {"ungültig", 5, "ungül"},
        {"ungültig", 8, "ungültig"},
        {"21.ungültig.02", 8, "21.ungül"},
        {"Rückbuchen", 2, "Rü"},
        {"EUR", 3, "EUR"},
        {"", 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cutToCapacity(c.text, c.capacity), c.cut) << c.text << " at " << c.capacity;
}

// --- Identity and purse account ---------------------------------------------

TEST(IdentityRecord, DecodesEachFieldFromItsPosition)
{
    struct Case {
        const char* name;
        Bytes record;
        const char *bank, *number, *validUntil, *activated, *country, *currency, *qualifier;
    };
    // A field whose bytes are missing or no digits becomes "ungültig" cut to that field's width
    // (bank code 6, validity 5, activation 8, country 4, currency 3, qualifier 6) and leaves the
    // other fields alone.
    const Case cases[] = {
        {"newer 24-byte record", hex(kIdentity), "760501", "4711081522", "12.04", "21.01.02", "0280", "EUR", "01"},
        {"older 22-byte record", hex(kIdentityOlder), "370501", "5909120437", "12.02", "04.10.99", "0280", "DEM", "01"},
        {"card number with an F nibble", patched(kIdentity, 7, "0F"), "760501", "ungültig", "12.04", "21.01.02", "0280",
         "EUR", "01"},
        {"validity month not a number", patched(kIdentity, 12, "1F"), "760501", "4711081522", "ungül", "21.01.02",
         "0280", "EUR", "01"},
        {"activation month not a number", patched(kIdentity, 14, "F1"), "760501", "4711081522", "12.04", "21.ungül",
         "0280", "EUR", "01"},
        {"record ending after the validity", firstBytes(kIdentity, 12), "760501", "4711081522", "12.04", "ungültig",
         "ungü", "ung", "ungült"},
        {"record ending inside the currency", firstBytes(kIdentity, 19), "760501", "4711081522", "12.04", "21.01.02",
         "0280", "ung", "ungült"},
        {"empty record", Bytes{}, "ungült", "ungültig", "ungül", "ungültig", "ungü", "ung", "ungült"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CardIdentity id = decodeIdentity(c.record);
        // The identity counts as valid even for an empty record; only its fields show what could
        // not be read.
        EXPECT_TRUE(id.valid);
        EXPECT_EQ(id.shortBankCode, c.bank);
        EXPECT_EQ(id.cardNumber, c.number);
        EXPECT_EQ(id.validUntil, c.validUntil);
        EXPECT_EQ(id.activatedOn, c.activated);
        EXPECT_EQ(id.countryCode, c.country);
        EXPECT_EQ(id.currency, c.currency);
        EXPECT_EQ(id.currencyQualifier, c.qualifier);
    }
}

TEST(PurseAccountRecord, NamesTheCardTypeAndStillDecodesTheAccount)
{
    struct Case {
        const char* name;
        Bytes record;
        const char *type, *bank, *account;
    };
    // Byte 1 00 names an account-bound card, FF a value card, any other value "ungültig"; the bank
    // code and account are decoded either way.
    const Case cases[] = {
        {"account-bound card", hex(kPurseAccount), "Börsenkarte", "76050101", "0012345678"},
        {"value card", patched(kPurseAccount, 1, "FF"), "Wertkarte", "76050101", "0012345678"},
        {"unknown card type", patched(kPurseAccount, 1, "01"), "ungültig", "76050101", "0012345678"},
        {"account with an F nibble", patched(kPurseAccount, 10, "7F"), "Börsenkarte", "76050101", "ungültig"},
        {"record ending inside the account", firstBytes(kPurseAccount, 8), "Börsenkarte", "76050101", "ungültig"},
        {"empty record", Bytes{}, "ungültig", "ungültig", "ungültig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PurseAccount b = decodePurseAccount(c.record);
        EXPECT_EQ(b.cardType, c.type);
        EXPECT_EQ(b.bankCode, c.bank);
        EXPECT_EQ(b.accountNumber, c.account);
    }
}

TEST(MasterFileRecords, DecodePinCounterVersionAndErrorLog)
{
    const PinCounter pin = decodePinCounter(hex("03 02"));
    EXPECT_EQ(pin.total, "3");
    EXPECT_EQ(pin.remaining, "2");
    // A one-byte record has no remaining count, so that field is "ungültig" cut to three
    // characters.
    EXPECT_EQ(decodePinCounter(hex("03")).remaining, "ung");

    // The version is all eight bytes as upper-case hex; seven bytes make the whole field
    // "ungültig", not a shorter string.
    EXPECT_EQ(decodeVersion(hex("02 12 00 05 00 31 44 af")).version, "02120005003144AF");
    EXPECT_EQ(decodeVersion(hex("02 12 00 05 00 31 44")).version, "ungültig");

    // Command in bytes 1 to 2, status word 3 to 4, path 5 to 10; a three-byte record keeps the
    // command and loses the two later fields.
    const ErrorLogEntry e = decodeErrorEntry(hex("00 20 63 C2 3F 00 00 16 00 00"));
    EXPECT_EQ(e.command, "0020");
    EXPECT_EQ(e.statusWord, "63C2");
    EXPECT_EQ(e.path, "3F0000160000");
    const ErrorLogEntry shortEntry = decodeErrorEntry(hex("00 20 63"));
    EXPECT_EQ(shortEntry.command, "0020");
    EXPECT_EQ(shortEntry.statusWord, "ungü");
    EXPECT_EQ(shortEntry.path, "ungültig");
}

TEST(AmountRecord, ReadsThreeAmountsAndZeroWhereTheRecordEnds)
{
    // Each amount is three bytes of packed cents: 99 99 99 gives 9999.99. Only the first three
    // groups are checked.
    const PurseAmounts full = amounts(hex("013545 020000 999999 000000"));
    EXPECT_EQ(full.balance, 135.45);
    EXPECT_EQ(full.maxBalance, 200.0);
    EXPECT_EQ(full.maxTransaction, 9999.99);
    const PurseAmounts older = amounts(hex("000000 040000 040000"));
    EXPECT_EQ(older.balance, 0.0);
    EXPECT_EQ(older.maxTransaction, 400.0);
    // The maximum balance is cut after two bytes and reads as 0, not as a partial number and not
    // as an error.
    const PurseAmounts cut = amounts(hex("013545 0200"));
    EXPECT_EQ(cut.balance, 135.45);
    EXPECT_EQ(cut.maxBalance, 0.0) << "an amount the record does not hold reads as 0";
    EXPECT_EQ(cut.maxTransaction, 0.0);
}

// --- Logs ------------------------------------------------------------------

TEST(LogRecords, OperationCodesNameTheOperationOrLeaveTheEntryEmpty)
{
    struct Case {
        uint8_t code;
        const char* load;   // nullptr: not a load code
        const char* debit;  // nullptr: not a debit code
    };
    // Each code goes into byte 1 of all three sample records. Load codes count only for the load
    // log, debit codes only for the debit logs; any other code gives an empty operation and an
    // invalid entry.
    const Case cases[] = {
        // clang-format off
        {0x11, "Laden", nullptr},         {0x13, "Laden", nullptr},         {0x15, "Laden", nullptr},
        {0x17, "Laden", nullptr},         {0x91, "Laden", nullptr},         {0x93, "Laden", nullptr},
        {0x95, "Laden", nullptr},         {0x97, "Laden", nullptr},         {0x10, "Ladefehler", nullptr},
        {0x12, "Ladefehler", nullptr},    {0x14, "Ladefehler", nullptr},    {0x16, "Ladefehler", nullptr},
        {0x31, "Entladen", nullptr},      {0x35, "Entladen", nullptr},      {0xB1, "Entladen", nullptr},
        {0x30, "Entladefehler", nullptr}, {0x34, "Entladefehler", nullptr}, {0x51, nullptr, "Abbuchen"},
        {0xC1, nullptr, "Abbuchen"},      {0xD1, nullptr, "Abbuchen"},      {0x50, nullptr, "A-Fehler"},
        {0x71, nullptr, "Rückbuchen"},    {0xF1, nullptr, "Rückbuchen"},    {0x70, nullptr, "R-Fehler"},
        {0x00, nullptr, nullptr},         {0x18, nullptr, nullptr},         {0x33, nullptr, nullptr},
        {0x52, nullptr, nullptr},         {0xFF, nullptr, nullptr},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << std::hex << int(c.code));
        Bytes load = hex(kLoad), newer = hex(kDebitNewer), older = hex(kDebitOlder);
        load[0] = newer[0] = older[0] = c.code;
        const LoadEntry l = loadEntry(load, 1);
        EXPECT_EQ(l.operation, c.load ? c.load : "");
        EXPECT_EQ(l.valid, c.load != nullptr);
        // The same code must name the same debit operation in both debit layouts.
        for (const DebitEntry& d : {debitEntry(newer, false, 1), debitEntry(older, true, 1)}) {
            EXPECT_EQ(d.operation, c.debit ? c.debit : "");
            EXPECT_EQ(d.valid, c.debit != nullptr);
        }
        if (!c.load) {  // nothing at all is decoded from an entry with an unknown code
            EXPECT_TRUE(l.terminalId.empty() && l.amount == 0 && l.balance == 0 && l.timestamp == 0);
        }
    }
}

TEST(LogRecords, FieldsComeFromTheirLayout)
{
    // Load layout: amount bytes 5 to 7, balance 8 to 10, terminal 14 to 21 as sixteen digits, date
    // 25 to 28, time 29 to 31; 00 30 00 gives 30.00 and 01 39 80 gives 139.80.
    const LoadEntry load = loadEntry(hex(kLoad), 1);
    EXPECT_EQ(load.amount, 30.0);
    EXPECT_EQ(load.balance, 139.80);
    EXPECT_EQ(load.terminalId, "7605010100000317");

    // Newer debit layout: terminal bytes 4 to 13, amount 18 to 20, balance 24 to 26, date 29 to
    // 32, time 33 to 35.
    const DebitEntry newer = debitEntry(hex(kDebitNewer), false, 1);
    EXPECT_EQ(newer.amount, 2.85);
    EXPECT_EQ(newer.balance, 135.45);
    EXPECT_EQ(newer.terminalId, "2800000004711023001");

    const DebitEntry older = debitEntry(hex(kDebitOlder), true, 1);
    EXPECT_EQ(older.amount, 10.0);
    EXPECT_EQ(older.balance, 126.0);
    EXPECT_EQ(older.terminalId, "2800000005512308846");

    // A record far longer than asked for decodes the same.
    Bytes longRecord = hex(kLoad);
    // Padding with FF up to 254 bytes shows that bytes past the layout are ignored; only the fixed
    // positions are read.
    longRecord.resize(254, 0xFF);
    const LoadEntry fromLong = loadEntry(longRecord, 1);
    EXPECT_EQ(fromLong.terminalId, load.terminalId);
    EXPECT_EQ(fromLong.timestamp, load.timestamp);
}

TEST(LogRecords, ValidMeansMoneyMovedOnlyWhereTheLayoutSaysSo)
{
    // Amount bytes 5 to 7 all zero: a load of 0.00 moves no money and is invalid.
    EXPECT_FALSE(loadEntry(patched(kLoad, 5, "000000"), 1).valid) << "a load of nothing";
    EXPECT_FALSE(debitEntry(patched(kDebitNewer, 18, "000000"), false, 1).valid)
        << "newer debit with amount bytes 18 to 20 all zero";
    EXPECT_TRUE(debitEntry(patched(kDebitNewer, 18, "000001"), false, 1).valid);
    // In the older layout a zero amount still leaves the entry valid; only its code decides.
    EXPECT_TRUE(debitEntry(patched(kDebitOlder, 6, "000000"), true, 1).valid)
        << "older debit with a known code is always valid";
}

TEST(LogRecords, DebitTerminalNumberIgnoresItsTenthLowNibble)
{
    struct Case {
        const char* name;
        const char* terminal;  // ten bytes
        const char* text;
    };
    // Ten bytes hold twenty nibbles: the first nineteen are the number and the twentieth is
    // dropped whatever it holds. An F among the nineteen makes the whole number "ungültig", also
    // when it is the nineteenth.
    const Case cases[] = {
        {"filler F", "2800000004711023001F", "2800000004711023001"},
        {"filler digit", "28000000047110230019", "2800000004711023001"},
        {"filler zero", "99999999999999999990", "9999999999999999999"},
        {"F inside the number", "28000F0004711023001F", "ungültig"},
        {"F as the nineteenth digit", "280000000471102300FF", "ungültig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(debitEntry(patched(kDebitNewer, 4, c.terminal), false, 1).terminalId, c.text);
        EXPECT_EQ(debitEntry(patched(kDebitOlder, 9, c.terminal), true, 1).terminalId, c.text);
    }
    // Twelve bytes end inside the newer terminal field at bytes 4 to 13, so the number is
    // "ungültig".
    EXPECT_EQ(debitEntry(firstBytes(kDebitNewer, 12), false, 1).terminalId, "ungültig")
        << "record ending inside the terminal number";
}

TEST(LogRecords, TimestampsCountDaysSince30December1899)
{
    // 14 · 3600 + 22 · 60 + 5 = 51725 seconds.
    constexpr double k142205 = 51725.0 / 86400;  // 14:22:05 as a fraction of a day
    struct Case {
        const char* name;
        const char* dateTime;  // year (2 bytes), month, day, hour, minute, second
        double timestamp;
    };
    // Date and time are checked apart: an impossible date leaves only the time's fraction, an
    // impossible time only the whole days. The leap day 36585 is 380 days before 36965: 365 to 28
    // February 2001, then 15 more.
    const Case cases[] = {
        {"an ordinary day", "20010315 142205", 36965 + k142205},
        {"the epoch itself", "18991230 000000", 0},
        {"a leap day", "20000229 000000", 36585},
        {"29 February in a common year keeps only the time", "20010229 142205", k142205},
        {"month 13 keeps only the time", "20011315 142205", k142205},
        {"31 April keeps only the time", "20030431 142205", k142205},
        {"year 0 keeps only the time", "00000315 142205", k142205},
        {"all-zero date keeps only the time", "00000000 142205", k142205},
        {"hour 24 keeps only the date", "20010315 240000", 36965},
        {"minute 60 keeps only the date", "20010315 146000", 36965},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same date and time go in at each layout's date position: byte 25 for loads, 29 for
        // newer debits, 30 for older ones.
        EXPECT_EQ(loadEntry(patched(kLoad, 25, c.dateTime), 1).timestamp, c.timestamp);
        EXPECT_EQ(debitEntry(patched(kDebitNewer, 29, c.dateTime), false, 1).timestamp, c.timestamp);
        EXPECT_EQ(debitEntry(patched(kDebitOlder, 30, c.dateTime), true, 1).timestamp, c.timestamp);
    }
}

TEST(LogRecords, LoadTimeThatIsNoNumberKeepsOnlyTheDate)
{
    // Bytes 29 to 31 become 1F 22 05, so the hour is no number; the load decodes without an error
    // here and keeps the date's 36965.
    EXPECT_EQ(loadEntry(patched(kLoad, 29, "1F2205"), 1).timestamp, 36965);
}

TEST(LogRecords, ShortRecordsLoseTheirMissingFieldsWithoutAnError)
{
    // Ten bytes still hold code, amount and balance; terminal and date lie past the end, so the
    // terminal is "ungültig" and the timestamp 0, while the entry stays valid because money moved.
    const LoadEntry load = loadEntry(firstBytes(kLoad, 10), 1);
    EXPECT_EQ(load.amount, 30.0);
    EXPECT_EQ(load.terminalId, "ungültig");
    EXPECT_EQ(load.timestamp, 0);
    EXPECT_TRUE(load.valid);

    // Six bytes end inside the amount, which then reads as 0, so the entry is invalid.
    const LoadEntry noAmount = loadEntry(firstBytes(kLoad, 6), 1);
    EXPECT_EQ(noAmount.amount, 0);
    EXPECT_FALSE(noAmount.valid);

    // A single byte still names the operation from its code, but with no amount the entry is
    // invalid.
    const DebitEntry debit = debitEntry(firstBytes(kDebitNewer, 1), false, 1);
    EXPECT_EQ(debit.operation, "Abbuchen");
    EXPECT_FALSE(debit.valid);
}

TEST(LogRecords, DigitsThatAreNoNumberAreTold)
{
    using F = CardDataError::Field;
    struct Case {
        const char* name;
        bool debit, older;
        int p;
        const char* bytes;
        F field;
        const char* where;
    };
    // Each case puts a nibble that is no digit into one field of entry 2. Amount and balance
    // errors name the field after the entry (Betrag, Saldo); date and time errors name only the
    // log and entry.
    const Case cases[] = {
        {"load amount", false, false, 5, "00F000", F::Amount, "Ladeprotokoll, Eintrag 2, Betrag"},
        {"load balance", false, false, 8, "0139A0", F::Amount, "Ladeprotokoll, Eintrag 2, Saldo"},
        {"load year", false, false, 25, "2A01", F::Date, "Ladeprotokoll, Eintrag 2"},
        {"load day", false, false, 28, "1F", F::Date, "Ladeprotokoll, Eintrag 2"},
        {"newer debit amount", true, false, 18, "0002F5", F::Amount, "Abbuchungsprotokoll, Eintrag 2, Betrag"},
        {"newer debit month", true, false, 31, "F3", F::Date, "Abbuchungsprotokoll, Eintrag 2"},
        {"newer debit second", true, false, 35, "1F", F::Time, "Abbuchungsprotokoll, Eintrag 2"},
        {"older debit balance", true, true, 27, "01260F", F::Amount, "Abbuchungsprotokoll, Eintrag 2, Saldo"},
        {"older debit hour", true, true, 34, "FF", F::Time, "Abbuchungsprotokoll, Eintrag 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record number 2 passed here is what appears as "Eintrag 2" in the text.
        const std::optional<CardDataError> error = c.debit
            ? decodeDebitEntry(patched(c.older ? kDebitOlder : kDebitNewer, c.p, c.bytes), c.older, 2).error
            : decodeLoadEntry(patched(kLoad, c.p, c.bytes), 2).error;
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->which(), c.field);
        EXPECT_NE(error->text().find("nicht lesbar"), std::string::npos) << error->text();
        EXPECT_NE(error->text().find(c.where), std::string::npos) << error->text();
    }
    // The amounts record names which of its three amounts failed: 02 F0 00 is the second one, the
    // maximum balance.
    const std::optional<CardDataError> amountError = decodeAmounts(hex("013545 02F000 020000")).error;
    ASSERT_TRUE(amountError.has_value());
    EXPECT_NE(amountError->text().find("maximales Guthaben"), std::string::npos) << amountError->text();
}

}  // namespace
}  // namespace zentavo
