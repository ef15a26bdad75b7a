#include "transactions/Transaction.h"

#include "geldkarte/Amount.h"
#include "geldkarte/Timestamp.h"
#include "transactions/ShownText.h"
#include "transactions/Text.h"
#include "transactions/TransactionList.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <system_error>

namespace zentavo {
namespace {

constexpr size_t kLineFields = 10;  // a line needs fields 0..9; more are kept, not shown

void appendTwoDigits(std::string& out, int value)
{
    out += char('0' + value / 10 % 10);
    out += char('0' + value % 10);
}

void appendNumber(std::string& out, long long value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// A decimal integer with an optional sign, as the date and time fields hold.
bool parseInteger(std::string_view text, int& value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || (text.front() == '-' && text.size() > 1 && text[1] == '+'))
        return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

constexpr double kMaxArchiveAmount = 1e12;

// A line the program takes must come out of the next rewrite with the same
// amounts: "12,345" has a third decimal the two-decimal form would drop, and
// from 10^8 on the display rule keeps ten significant digits (123456789,12
// would come back as 123456789,10). Such a line is kept as it stands instead.
bool writesBackExactly(double value)
{
    const std::string text = amountNumber(value, AmountView{Currency::DM, Currency::DM, '.'});
    double back = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && back == value;
}

// A floating-point number: sign, digits, one decimal separator, digits,
// exponent. Either "," or "." is taken as the separator, so a file written
// under another locale setting still reads.
bool parseAmount(std::string_view text, char separator, double& value)
{
    std::string plain;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain += '-';
        ++i;
    }
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        plain += text[i];
    if (i < text.size() && (text[i] == ',' || text[i] == '.' || text[i] == separator)) {
        plain += '.';
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
            plain += text[i];
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        size_t exponentDigits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++exponentDigits)
            plain += text[i];
        if (exponentDigits == 0)
            return false;
    }
    if (i != text.size())
        return false;
    double parsed = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    if (r.ec != std::errc() || r.ptr != plain.data() + plain.size() || !std::isfinite(parsed))
        return false;
    // No card holds such an amount, and written back with two decimals it
    // would outgrow the line and be cut: such a line is kept as it stands.
    if (std::fabs(parsed) >= kMaxArchiveAmount)
        return false;
    if (!writesBackExactly(parsed))
        return false;
    value = parsed;
    return true;
}

// The first `count` fields of a line's body: each is the trimmed text before
// the next ";", the last one what remains (empty after a final ";").
size_t splitFields(std::string_view text, std::string_view* fields, size_t count)
{
    text = trimBlanks(text);
    if (text.empty())
        return 0;
    size_t n = 0;
    while (n < count) {
        const size_t semicolon = text.find(';');
        if (semicolon == std::string_view::npos) {
            fields[n++] = text;
            break;
        }
        fields[n++] = trimBlanks(text.substr(0, semicolon));
        text = trimBlanks(text.substr(semicolon + 1));
    }
    return n;
}

// Whether the calendar fields name a moment that exists: the shared timestamp
// rule turns anything else into another moment, so the round trip tells.
bool existingMoment(double timestamp, int year, int month, int day, int hour, int minute, int second)
{
    const DateTimeFields f = splitTimestamp(timestamp);
    return f.year == year && f.month == month && f.day == day && f.hour == hour && f.minute == minute &&
        f.second == second;
}

}  // namespace

std::string timestampKey(double timestamp)
{
    constexpr int kFixedDecimals = 24;  // far below any tie that matters at six decimals
    constexpr size_t kKeyDecimals = 6;
    constexpr size_t kSignificant = 10;
    if (!std::isfinite(timestamp))
        timestamp = 0;

    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(timestamp), std::chars_format::fixed, kFixedDecimals);
    std::string digits;
    size_t point = 0;
    for (const char* p = buf; p != r.ptr; ++p) {
        if (*p == '.')
            point = digits.size();
        else
            digits += *p;
    }

    const size_t first = digits.find_first_not_of('0');
    size_t keep = point + kKeyDecimals;
    if (first != std::string::npos && first + kSignificant < keep)
        keep = first + kSignificant;
    const bool roundUp = keep < digits.size() && digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++point;
        } else {
            ++digits[i - 1];
        }
    }
    digits.append(point + kKeyDecimals - digits.size(), '0');

    std::string integer = digits.substr(0, point);
    const size_t lead = integer.find_first_not_of('0');
    integer = lead == std::string::npos ? "0" : integer.substr(lead);
    const bool zero = digits.find_first_not_of('0') == std::string::npos;

    std::string key = timestamp < 0 && !zero ? "-" : "";
    key += integer;
    key += ',';
    key += digits.substr(point);
    return key;
}

Transaction::Transaction()
    : timestamp(currentTimestamp())
{ }

Transaction::Transaction(double timestamp)
    : timestamp(timestamp)
{ }

std::string Transaction::lineChecksum(std::string_view text)
{
    unsigned char sum = 0;
    for (const char c : text)
        sum ^= static_cast<unsigned char>(c);
    return std::to_string(sum);
}

std::string Transaction::formatArchiveLine(const ArchiveFormat& format) const
{
    if (keptLine)
        return *keptLine;
    const DateTimeFields f = splitTimestamp(timestamp);
    std::string body;
    body.reserve(64);
    body += kind == TransactionKind::Load ? "0;" : "1;";
    appendTwoDigits(body, f.day);
    body += ';';
    appendTwoDigits(body, f.month);
    body += ';';
    if (f.year < 1000)
        body.append(f.year < 10 ? 3 : f.year < 100 ? 2 : 1, '0');
    appendNumber(body, f.year);
    body += ';';
    appendTwoDigits(body, f.hour);
    body += ';';
    appendTwoDigits(body, f.minute);
    body += ';';
    appendTwoDigits(body, f.second);
    body += ';';
    const AmountView asKept{Currency::DM, Currency::DM, format.decimalSeparator};
    body += amountNumber(amount, asKept);
    body += ';';
    body += amountNumber(balance, asKept);
    body += ';';
    body += kind == TransactionKind::Load ? loadTerminalId : debitTerminalId;
    body += ';';
    if (body.size() > kTextCapacity)
        body = cutCharacters(body);
    std::string line = lineChecksum(body);
    line += ';';
    line += body;
    return line.size() > kTextCapacity ? cutCharacters(line) : line;
}

bool Transaction::parseArchiveLine(std::string_view line, const ArchiveFormat& format)
{
    const std::string_view asItStands = line;
    line = trimBlanks(line);
    if (line.empty())
        return false;
    const size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos)
        return false;  // no checksum field, and no checksum is empty
    const std::string_view checksum = trimBlanks(line.substr(0, semicolon));
    const std::string_view rest = trimBlanks(line.substr(semicolon + 1));
    if (lineChecksum(rest) != checksum)  // "054" does not match 54 either
        return false;

    // One field more than is read: what follows the terminal number.
    std::string_view field[kLineFields + 1];
    const size_t fields = splitFields(rest, field, kLineFields + 1);
    if (fields < kLineFields)
        return false;

    int day, month, year, hour, minute, second;
    if (!parseInteger(field[1], day) || !parseInteger(field[2], month) || !parseInteger(field[3], year) ||
        !parseInteger(field[4], hour) || !parseInteger(field[5], minute) || !parseInteger(field[6], second))
        return false;
    const double timestamp = makeTimestamp(year, month, day, hour, minute, second);
    if (!existingMoment(timestamp, year, month, day, hour, minute, second))
        return false;

    double amount, balance;
    if (!parseAmount(field[7], format.decimalSeparator, amount) ||
        !parseAmount(field[8], format.decimalSeparator, balance))
        return false;

    const bool load = field[0] == "0";
    const bool readInPart = (!load && field[0] != "1") || (fields > kLineFields && !field[kLineFields].empty());
    keptLine = readInPart ? std::make_shared<const std::string>(asItStands) : nullptr;
    kind = load ? TransactionKind::Load : TransactionKind::Debit;
    operation = load ? "Laden" : "Abbuchen";
    this->timestamp = timestamp;
    this->amount = amount;
    this->balance = balance;
    loadTerminalId = load ? cutCharacters(field[9]) : std::string();
    debitTerminalId = load ? std::string() : cutCharacters(field[9]);
    sortKey = timestampKey(timestamp);
    negative = !load;
    fromArchive = true;
    return true;
}

bool Transaction::sameTransaction(const Transaction& other) const
{
    return amount == other.amount && balance == other.balance && timestamp == other.timestamp && kind == other.kind &&
        loadTerminalId == other.loadTerminalId && debitTerminalId == other.debitTerminalId;
}

double Transaction::signedAmount() const
{
    return negative ? -std::fabs(amount) : std::fabs(amount);
}

}  // namespace zentavo
