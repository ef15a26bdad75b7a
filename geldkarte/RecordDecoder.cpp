/*
 * Turns the bytes of a READ RECORD response into the typed records of Records.h. The helpers in
 * the unnamed namespace check bounds with holds, read packed-decimal numbers and keep only the
 * first undecodable amount, date or time in an optional CardDataError. The public field decoders
 * give kUnreadableField on a short record or bad digits. The record decoders call the field
 * decoders at fixed 1-based positions and pass every text through cutField to its capacity.
 */
#include "geldkarte/RecordDecoder.h"

#include "geldkarte/Amount.h"
#include "geldkarte/CardDataError.h"
#include "geldkarte/Timestamp.h"
#include "system/Text.h"

#include <optional>

namespace zentavo {
namespace {

// Field capacities in characters.
constexpr size_t kCapPinCount = 3;
// These capacities are the ones Records.h notes beside each field. A decoded text that is longer
// is cut, not rejected.
constexpr size_t kCapShortBankCode = 6;
constexpr size_t kCapCardNumber = 10;
constexpr size_t kCapValidUntil = 5;
constexpr size_t kCapActivatedOn = 8;
constexpr size_t kCapCountryCode = 4;
constexpr size_t kCapCurrency = 3;
constexpr size_t kCapCurrencyQualifier = 6;
constexpr size_t kCapCardType = 20;
constexpr size_t kCapBankCode = 8;
constexpr size_t kCapAccountNumber = 10;
constexpr size_t kCapVersion = 16;
constexpr size_t kCapErrorCommand = 4;
constexpr size_t kCapErrorStatus = 4;
constexpr size_t kCapErrorPath = 12;
constexpr size_t kCapOperation = 20;
constexpr size_t kCapLoadTerminal = 16;
constexpr size_t kCapDebitTerminal = 20;

// A debit's terminal number is 19 digits; the twentieth nibble is filler.
constexpr size_t kDebitTerminalDigits = 19;

// True when bytes p to p+n-1 lie inside the record. For a 4-byte record, holds(r, 3, 2) is true (2
// + 2 <= 4) and holds(r, 4, 2) is false. A p below 1 or a negative n is always false, and the sum
// is formed in size_t.
bool holds(const Bytes& record, int p, int n)
{
    return p >= 1 && n >= 0 && size_t(p - 1) + size_t(n) <= record.size();
}

// Both nibbles must be 0 to 9: 0x19 passes, 0x1A does not.
bool isPackedDecimal(uint8_t b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

// The bytes as read, for an error text: "20 01 1A 15".
std::string hexBytes(const Bytes& record, int p, int n)
{
    // Each byte is checked on its own, so a field that the record cuts short shows only the bytes
    // it really has.
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (int i = p; i < p + n && holds(record, i, 1); ++i) {
        if (!s.empty())
            s += ' ';
        s += digits[record[size_t(i - 1)] >> 4];
        s += digits[record[size_t(i - 1)] & 0x0F];
    }
    return s;
}

// The decimal number of n packed-decimal bytes at p; 0 when the record ends
// before them, nothing when a nibble is above 9.
std::optional<int> packedNumber(const Bytes& record, int p, int n)
{
    // A missing field is 0 and not nullopt, so it notes no error. A date with missing bytes then
    // fails dateValue's range check and becomes 0.
    if (!holds(record, p, n))
        return 0;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t b = record[size_t(p - 1 + i)];
        if (!isPackedDecimal(b))
            return std::nullopt;
        // Each byte adds two digits. For bytes 20 01, v becomes 20 and then 20*100+1 = 2001.
        v = v * 100 + (b >> 4) * 10 + (b & 0x0F);
    }
    return v;
}

// Notes the first field of a record whose digits are no number. The
// decoder goes on past it, but its result then holds nothing to rely on.
void noteUnreadable(std::optional<CardDataError>& error, CardDataError::Field field, const std::string& where,
                    const Bytes& record, int p, int n)
{
    // Only the first problem is kept, so a later bad field never replaces the one the user is told
    // about.
    if (!error)
        error.emplace(field, where, hexBytes(record, p, n));
}

// Six packed-decimal digits at p as an amount. A record too short to hold
// them has no amount there, which reads as 0.
double amountField(const Bytes& record, int p, const std::string& where, std::optional<CardDataError>& error)
{
    // A record too short for the amount gives 0 and notes no error.
    if (!holds(record, p, 3))
        return 0;
    double amount = 0;
    if (!amountFromPackedDigits(record.data() + (p - 1), amount))
        noteUnreadable(error, CardDataError::Field::Amount, where, record, p, 3);
    return amount;
}

// Year (two bytes), month and day from p on.
double datePart(const Bytes& record, int p, const std::string& where, std::optional<CardDataError>& error)
{
    // The year takes two bytes (20 25 gives 2025). A bad nibble in any of the three parts notes
    // one Date error that shows all four bytes.
    const auto year = packedNumber(record, p, 2);
    const auto month = packedNumber(record, p + 2, 1);
    const auto day = packedNumber(record, p + 3, 1);
    if (!year || !month || !day) {
        noteUnreadable(error, CardDataError::Field::Date, where, record, p, 4);
        return 0;
    }
    return dateValue(*year, *month, *day);
}

// Hour, minute and second from p on; nothing when a nibble is above 9.
std::optional<double> timePart(const Bytes& record, int p)
{
    // Notes no error itself: the load decoder ignores a bad time, while the debit decoder reports
    // it.
    const auto hour = packedNumber(record, p, 1);
    const auto minute = packedNumber(record, p + 1, 1);
    const auto second = packedNumber(record, p + 2, 1);
    if (!hour || !minute || !second)
        return std::nullopt;
    return timeValue(*hour, *minute, *second);
}

std::string cutField(const std::string& text, size_t capacity)
{
    return cutToCapacity(text, capacity);
}

}  // namespace

// Works like long multiplication on a decimal string kept least significant digit first. For bytes
// 01 2C, "0" becomes "1", then 1*256+44 = 300 gives "003", which is reversed to "300". Trailing
// zeros are trimmed down to one digit, so zero bytes and n = 0 both give "0".
std::string numberField(const Bytes& record, int p, int n)
{
    if (!holds(record, p, n))
        return kUnreadableField;
    // Decimal digits, least significant first, so any width fits.
    std::string digits = "0";
    for (int i = 0; i < n; ++i) {
        int carry = record[size_t(p - 1 + i)];
        for (char& d : digits) {
            const int v = (d - '0') * 256 + carry;
            d = char('0' + v % 10);
            carry = v / 10;
        }
        for (; carry > 0; carry /= 10)
            digits += char('0' + carry % 10);
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return std::string(digits.rbegin(), digits.rend());
}

// Leading zeros are kept (bytes 00 12 give "0012"). A single bad nibble anywhere makes the whole
// field kUnreadableField.
std::string bcdField(const Bytes& record, int p, int n)
{
    if (!holds(record, p, n))
        return kUnreadableField;
    std::string s;
    for (int i = 0; i < n; ++i) {
        const uint8_t b = record[size_t(p - 1 + i)];
        if (!isPackedDecimal(b))
            return kUnreadableField;
        s += char('0' + (b >> 4));
        s += char('0' + (b & 0x0F));
    }
    return s;
}

std::string hexField(const Bytes& record, int p, int n)
{
    static const char digits[] = "0123456789ABCDEF";
    if (!holds(record, p, n))
        return kUnreadableField;
    std::string s;
    for (int i = 0; i < n; ++i) {
        const uint8_t b = record[size_t(p - 1 + i)];
        s += digits[b >> 4];
        s += digits[b & 0x0F];
    }
    return s;
}

std::string textField(const Bytes& record, int p, int n)
{
    if (!holds(record, p, n))
        return kUnreadableField;
    // The cards were written in the Windows code page; the core keeps UTF-8.
    const auto* first = reinterpret_cast<const char*>(record.data()) + (p - 1);
    return windows1252ToUtf8(std::string_view(first, size_t(n)));
}

// Counts only bytes that are not UTF-8 continuation bytes (10xxxxxx). The cut comes where
// character number capacity+1 starts. For "Börse" with capacity 2, the cut falls at the 'r',
// giving "Bö" with both bytes of ö. Capacity 0 gives an empty text.
std::string cutToCapacity(const std::string& text, size_t capacity)
{
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (uint8_t(text[i]) & 0xC0) == 0x80;
        if (!continuation && chars++ == capacity)
            return text.substr(0, i);
    }
    return text;
}

// In each success/error pair shown, the success code has the low bit set and the error code has it
// clear. An empty result makes decodeLoadEntry treat the record as no entry.
std::string loadOperation(uint8_t code)
{
    switch (code) {
    case 0x11:
    case 0x13:
    case 0x15:
    case 0x17:
    case 0x91:
    case 0x93:
    case 0x95:
    case 0x97:
        return "Laden";
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
        return "Ladefehler";
    case 0x31:
    case 0x35:
    case 0xB1:
        return "Entladen";
    case 0x30:
    case 0x34:
        return "Entladefehler";
    default:
        return {};
    }
}

// An empty result makes decodeDebitEntry return an empty, invalid entry.
std::string debitOperation(uint8_t code)
{
    switch (code) {
    case 0x51:
    case 0xC1:
    case 0xD1:
        return "Abbuchen";
    case 0x50:
        return "A-Fehler";
    case 0x71:
    case 0xF1:
        return "Rückbuchen";
    case 0x70:
        return "R-Fehler";
    default:
        return {};
    }
}

// Byte 1 is the total and byte 2 the remaining attempts, each as an unsigned number. Three
// characters hold any value up to 255. The counter is valid even for a short record, whose texts
// then read kUnreadableField.
PinCounter decodePinCounter(const Bytes& record)
{
    PinCounter pin;
    pin.valid = true;
    pin.total = cutField(numberField(record, 1, 1), kCapPinCount);
    pin.remaining = cutField(numberField(record, 2, 1), kCapPinCount);
    return pin;
}

// Eight bytes give exactly the sixteen hex digits the capacity allows.
CardVersion decodeVersion(const Bytes& record)
{
    CardVersion v;
    v.valid = true;
    v.version = cutField(hexField(record, 1, 8), kCapVersion);
    return v;
}

ErrorLogEntry decodeErrorEntry(const Bytes& record)
{
    ErrorLogEntry e;
    e.valid = true;
    e.command = cutField(hexField(record, 1, 2), kCapErrorCommand);  // class and instruction
    e.statusWord = cutField(hexField(record, 3, 2), kCapErrorStatus);
    e.path = cutField(hexField(record, 5, 6), kCapErrorPath);
    return e;
}

// Byte 1 is not decoded. The date bytes hold the year first and are joined in reverse: bytes 11
// and 12 = 25 08 give "08.25", and bytes 13 to 15 = 24 03 15 give "15.03.24".
CardIdentity decodeIdentity(const Bytes& record)
{
    CardIdentity id;
    id.valid = true;
    id.shortBankCode = cutField(bcdField(record, 2, 3), kCapShortBankCode);
    id.cardNumber = cutField(bcdField(record, 5, 5), kCapCardNumber);
    id.validUntil = cutField(bcdField(record, 12, 1) + "." + bcdField(record, 11, 1), kCapValidUntil);
    id.activatedOn = cutField(bcdField(record, 15, 1) + "." + bcdField(record, 14, 1) + "." + bcdField(record, 13, 1),
                              kCapActivatedOn);
    id.countryCode = cutField(bcdField(record, 16, 2), kCapCountryCode);
    id.currency = cutField(textField(record, 18, 3), kCapCurrency);
    id.currencyQualifier = cutField(bcdField(record, 21, 1), kCapCurrencyQualifier);
    return id;
}

PurseAccount decodePurseAccount(const Bytes& record)
{
    PurseAccount b;
    b.valid = true;
    // Only 00 and FF in byte 1 name a type. Any other byte, or an empty record, gives
    // kUnreadableField.
    if (holds(record, 1, 1) && record[0] == 0x00)
        b.cardType = "Börsenkarte";
    else if (holds(record, 1, 1) && record[0] == 0xFF)
        b.cardType = "Wertkarte";
    else
        b.cardType = kUnreadableField;
    b.cardType = cutField(b.cardType, kCapCardType);
    b.bankCode = cutField(bcdField(record, 2, 4), kCapBankCode);
    b.accountNumber = cutField(bcdField(record, 6, 5), kCapAccountNumber);
    return b;
}

// Three 3-byte amounts at bytes 1, 4 and 7. The German name of the first bad one goes into the
// error.
Decoded<PurseAmounts> decodeAmounts(const Bytes& record)
{
    Decoded<PurseAmounts> d;
    PurseAmounts& a = d.value;
    a.balance = amountField(record, 1, "Guthaben", d.error);
    a.maxBalance = amountField(record, 4, "maximales Guthaben", d.error);
    a.maxTransaction = amountField(record, 7, "maximaler Betrag einer Transaktion", d.error);
    return d;
}

Decoded<LoadEntry> decodeLoadEntry(const Bytes& record, int recordNumber)
{
    Decoded<LoadEntry> d;
    LoadEntry& e = d.value;
    // An empty record or an unknown operation code gives a default entry: valid false, no error.
    if (record.empty() || loadOperation(record[0]).empty())
        return d;
    const std::string where = "Ladeprotokoll, Eintrag " + std::to_string(recordNumber);
    e.operation = cutField(loadOperation(record[0]), kCapOperation);
    // Load layout: amount at bytes 5 to 7, balance at 8 to 10, terminal at 14 to 21 (16 digits),
    // date at 25 to 28, time at 29 to 31.
    e.amount = amountField(record, 5, where + ", Betrag", d.error);
    e.balance = amountField(record, 8, where + ", Saldo", d.error);
    e.terminalId = cutField(bcdField(record, 14, 8), kCapLoadTerminal);
    // A load's time of day that is not digits only loses the time, not the entry.
    e.timestamp = datePart(record, 25, where, d.error) + timePart(record, 29).value_or(0.0);
    // An entry whose amount is 0, including one whose record is too short to hold it, stays
    // invalid even though its other fields are filled.
    e.valid = e.amount != 0;
    return d;
}

Decoded<DebitEntry> decodeDebitEntry(const Bytes& record, bool olderApplication, int recordNumber)
{
    // 1-based start bytes of each field. For the newer application: terminal 4 to 13, amount 18 to
    // 20, balance 24 to 26, date 29 to 32, time 33 to 35.
    struct Layout {
        int amount, terminal, balance, date, time;
    };
    static constexpr Layout kOlder{6, 9, 27, 30, 34};
    static constexpr Layout kNewer{18, 4, 24, 29, 33};
    const Layout& at = olderApplication ? kOlder : kNewer;

    Decoded<DebitEntry> d;
    DebitEntry& e = d.value;
    if (record.empty() || debitOperation(record[0]).empty())
        return d;
    const std::string where = "Abbuchungsprotokoll, Eintrag " + std::to_string(recordNumber);
    e.operation = cutField(debitOperation(record[0]), kCapOperation);
    e.amount = amountField(record, at.amount, where + ", Betrag", d.error);
    e.balance = amountField(record, at.balance, where + ", Saldo", d.error);

    // The tenth byte's low nibble is filler (often F): it is not part of the number.
    if (holds(record, at.terminal, 10)) {
        // Works on a copy, so the record itself is left alone. With the filler nibble cleared, a
        // last byte 3F becomes 30 and passes bcdField, and the resize to 19 digits drops the 0.
        Bytes terminal(record.begin() + (at.terminal - 1), record.begin() + (at.terminal - 1 + 10));
        terminal.back() &= 0xF0;
        std::string digits = bcdField(terminal, 1, 10);
        if (digits != kUnreadableField)
            digits.resize(kDebitTerminalDigits);
        e.terminalId = cutField(digits, kCapDebitTerminal);
    } else {
        e.terminalId = kUnreadableField;
    }

    const double date = datePart(record, at.date, where, d.error);
    const auto time = timePart(record, at.time);
    if (!time)
        noteUnreadable(d.error, CardDataError::Field::Time, where, record, at.time, 3);
    e.timestamp = date + time.value_or(0.0);

    // An older-application entry with a known operation code is always valid, whatever its amount.
    if (olderApplication) {
        e.valid = true;
    } else {
        // The newer application's debit counts only when it moved money: its
        // amount bytes 18 to 20 are not all zero.
        e.valid = false;
        for (int p = 18; p <= 20; ++p)
            if (holds(record, p, 1) && record[size_t(p - 1)] != 0)
                e.valid = true;
    }
    return d;
}

}  // namespace zentavo
