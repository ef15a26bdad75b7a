#include "transactions/FinanceExport.h"

#include "transactions/RowText.h"
#include "transactions/ShownText.h"

#include "geldkarte/Timestamp.h"
#include "system/SafeFile.h"
#include "system/Text.h"
#include "transactions/Text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zentavo {

namespace {

bool isTransaction(const Transaction& r)
{
    return r.kind != TransactionKind::Gap;
}

// The amount in the currency shown as whole hundredths: exactly the number
// the pages and the CSV file show, so that every sum over the written
// amounts comes out as the written balance.
int64_t shownCents(double amount, Currency card, Currency shown)
{
    const std::string text = amountNumber(std::fabs(amount), AmountView{card, shown, '.'});
    int64_t cents = 0;
    for (char c : text)
        if (c >= '0' && c <= '9')
            cents = cents * 10 + (c - '0');
    return amount < 0 ? -cents : cents;
}

// Hundredths as "-12.34", with a decimal point as both formats want it.
std::string decimalText(int64_t cents)
{
    return amountNumber(amountFromCents(cents), AmountView{Currency::EUR, Currency::EUR, '.'});
}

// What a finance program reads as text: UTF-8 (a line from an old archive
// may be Windows-1252), no control characters, which neither format can hold
// in a field.
std::string plainText(std::string_view text)
{
    std::string out = lineToUtf8(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return out;
}

uint32_t fnv1a(std::string_view bytes)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// One transaction as both formats write it.
struct Entry {
    const Transaction* record;
    DateTimeFields when;
    int64_t cents;  // signed, in the currency shown
    std::string payee;
    std::string kind;
};

// A load's or a debit's amount as shown, negative where the balance went down.
int64_t signedShownCents(const Transaction& r, Currency card, Currency shown)
{
    const int64_t cents = shownCents(std::fabs(r.amount), card, shown);
    return r.negative ? -cents : cents;
}

Entry entryOf(const Transaction& r, const FinanceStatement& s)
{
    Entry e{&r,
            splitTimestamp(r.timestamp),
            signedShownCents(r, s.transactions->currency(), s.shown),
            {},
            plainText(r.operation)};
    const std::string terminal(rowTerminalNumber(r));
    const std::string name = s.names ? s.names(terminal) : std::string();
    e.payee = plainText(name.empty() ? terminal : name);
    return e;
}

// Calls each with every load and debit in chronological order; false as soon
// as each is.
template <typename Each>
bool forEachEntry(const FinanceStatement& s, Each&& each)
{
    for (const Transaction& r : *s.transactions)
        if (isTransaction(r) && !each(entryOf(r, s)))
            return false;
    return true;
}

// ---- OFX ----

constexpr size_t kOfxNameCharacters = 32;

const char* ofxCurrency(Currency c)
{
    return c == Currency::DM ? "DEM" : "EUR";
}

// "20030319122814"
std::string digitsMoment(const DateTimeFields& f)
{
    char text[24];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
    return text;
}

// The card's moments are the local time of the terminal, which the program
// shows as it stands; a moment without its offset would be read as UTC, and a
// debit at 23:30 would land on the next day. So each moment is written with
// the offset the computer's time zone had then: "20030319122814[+1:CET]".
class OfxMoments {
public:
    std::string operator()(const DateTimeFields& f)
    {
        // A zone changes its offset on the hour at most: one look-up an hour.
        const long hour = ((long(f.year) * 12 + f.month) * 31 + f.day) * 24 + f.hour;
        if (hour != hour_) {
            hour_ = hour;
            zone_ = zoneAt(f);
        }
        return digitsMoment(f) + zone_;
    }

private:
    static std::string zoneAt(const DateTimeFields& f)
    {
        std::tm moment{};
        moment.tm_year = f.year - 1900;
        moment.tm_mon = f.month - 1;
        moment.tm_mday = f.day;
        moment.tm_hour = f.hour;
        moment.tm_isdst = -1;
        // mktime gives the offset and the zone's name of that moment too.
        if (std::mktime(&moment) == std::time_t(-1))
            return {};
        const long minutes = moment.tm_gmtoff / 60;
        const long magnitude = minutes < 0 ? -minutes : minutes;
        char text[48];
        if (magnitude % 60 == 0)
            std::snprintf(text, sizeof text, "[%c%ld:%s]", minutes < 0 ? '-' : '+', magnitude / 60, moment.tm_zone);
        else  // hours with their fraction: +5.50 for India
            std::snprintf(text, sizeof text, "[%c%ld.%02ld:%s]", minutes < 0 ? '-' : '+', magnitude / 60,
                          magnitude % 60 * 100 / 60, moment.tm_zone);
        return text;
    }

    long hour_ = -1;
    std::string zone_;
};

std::string xmlText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void element(std::string& out, int depth, const char* tag, std::string_view text)
{
    out.append(size_t(depth) * 2, ' ');
    out.append("<").append(tag).append(">").append(xmlText(text)).append("</").append(tag).append(">\n");
}

void open(std::string& out, int depth, const char* tag)
{
    out.append(size_t(depth) * 2, ' ').append("<").append(tag).append(">\n");
}

void close(std::string& out, int depth, const char* tag)
{
    out.append(size_t(depth) * 2, ' ').append("</").append(tag).append(">\n");
}

void status(std::string& out, int depth)
{
    open(out, depth, "STATUS");
    element(out, depth + 1, "CODE", "0");
    element(out, depth + 1, "SEVERITY", "INFO");
    close(out, depth, "STATUS");
}

void ofxTransaction(std::string& out, const Entry& e, OfxMoments& moment)
{
    const int d = 5;
    open(out, d, "STMTTRN");
    element(out, d + 1, "TRNTYPE", e.cents < 0 ? "DEBIT" : "CREDIT");
    element(out, d + 1, "DTPOSTED", moment(e.when));
    element(out, d + 1, "TRNAMT", decimalText(e.cents));
    element(out, d + 1, "FITID", transactionId(*e.record));
    const std::string name = cutCharacters(e.payee, kOfxNameCharacters);
    if (!name.empty())
        element(out, d + 1, "NAME", name);
    // A name longer than NAME holds is whole in the memo.
    element(out, d + 1, "MEMO", name.size() == e.payee.size() ? e.kind : e.kind + ": " + e.payee);
    close(out, d, "STMTTRN");
}

// ---- QIF ----

std::string qifDate(const DateTimeFields& f)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", f.day, f.month, f.year);
    return text;
}

void qifField(std::string& out, char field, std::string_view value)
{
    out += field;
    out += value;
    out += '\n';
}

}  // namespace

std::string transactionId(const Transaction& record)
{
    if (!isTransaction(record))
        return {};
    std::string identity =
        std::to_string(toCents(std::fabs(record.amount))) + "|" + std::to_string(toCents(record.balance)) + "|";
    identity += rowTerminalNumber(record);
    char text[48];
    std::snprintf(text, sizeof text, "%c%s-%08" PRIx32, record.kind == TransactionKind::Load ? 'L' : 'D',
                  digitsMoment(splitTimestamp(record.timestamp)).c_str(), fnv1a(identity));
    return text;
}

bool writeOfxStatement(const FinanceStatement& s, const std::function<bool(std::string_view)>& put)
{
    PieceBuffer out(put);
    std::string& o = out.text();
    OfxMoments moment;
    const std::string written = moment(splitTimestamp(s.writtenAt));
    const std::string balanceAt = moment(splitTimestamp(s.balanceKnown ? s.balanceAt : s.writtenAt));
    // The statement covers its first transaction to its last.
    const Transaction* first = nullptr;
    const Transaction* last = nullptr;
    for (const Transaction& r : *s.transactions) {
        if (!isTransaction(r))
            continue;
        first = first ? first : &r;
        last = &r;
    }

    o += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
         "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>\n";
    open(o, 0, "OFX");
    open(o, 1, "SIGNONMSGSRSV1");
    open(o, 2, "SONRS");
    status(o, 3);
    element(o, 3, "DTSERVER", written);
    element(o, 3, "LANGUAGE", "GER");
    close(o, 2, "SONRS");
    close(o, 1, "SIGNONMSGSRSV1");
    open(o, 1, "BANKMSGSRSV1");
    open(o, 2, "STMTTRNRS");
    element(o, 3, "TRNUID", "0");
    status(o, 3);
    open(o, 3, "STMTRS");
    element(o, 4, "CURDEF", ofxCurrency(s.shown));
    open(o, 4, "BANKACCTFROM");
    element(o, 5, "BANKID", plainText(s.bankCode));
    element(o, 5, "ACCTID", plainText(s.accountNumber));
    element(o, 5, "ACCTTYPE", "CHECKING");
    close(o, 4, "BANKACCTFROM");
    open(o, 4, "BANKTRANLIST");
    element(o, 5, "DTSTART", first ? moment(splitTimestamp(first->timestamp)) : balanceAt);
    element(o, 5, "DTEND", last ? moment(splitTimestamp(last->timestamp)) : balanceAt);
    const bool passed = forEachEntry(s, [&](const Entry& e) {
        ofxTransaction(o, e, moment);
        return out.pass();
    });
    if (!passed)
        return false;
    close(o, 4, "BANKTRANLIST");
    if (s.balanceKnown) {
        open(o, 4, "LEDGERBAL");
        element(o, 5, "BALAMT", decimalText(shownCents(s.balance, s.transactions->currency(), s.shown)));
        element(o, 5, "DTASOF", balanceAt);
        close(o, 4, "LEDGERBAL");
    }
    close(o, 3, "STMTRS");
    close(o, 2, "STMTTRNRS");
    close(o, 1, "BANKMSGSRSV1");
    close(o, 0, "OFX");
    return out.flush();
}

bool writeQifStatement(const FinanceStatement& s, const std::function<bool(std::string_view)>& put)
{
    PieceBuffer out(put);
    std::string& o = out.text();
    const Currency card = s.transactions->currency();
    const int64_t closing = shownCents(s.balance, card, s.shown);
    // What the balance was before the first transaction written: the gaps'
    // amounts are in it, so that the finance program ends at the card's balance.
    int64_t opening = closing;
    const Transaction* first = nullptr;
    for (const Transaction& r : *s.transactions) {
        if (!isTransaction(r))
            continue;
        first = first ? first : &r;
        opening -= signedShownCents(r, card, s.shown);
    }
    const DateTimeFields openedOn = splitTimestamp(first ? first->timestamp : s.balanceAt);

    const std::string account = "GeldKarte " + plainText(s.accountNumber);
    o += "!Account\n";
    qifField(o, 'N', account);
    qifField(o, 'T', "Bank");
    std::string description = "GeldKarte, Konto " + plainText(s.accountNumber) + ", BLZ " + plainText(s.bankCode);
    if (s.balanceKnown)
        description += ", Guthaben am " + qifDate(splitTimestamp(s.balanceAt)) + " " + decimalText(closing) + " " +
            currencyCode(s.shown);
    qifField(o, 'D', description);
    if (s.balanceKnown)
        qifField(o, 'B', decimalText(closing));
    o += "^\n!Type:Bank\n";
    if (s.balanceKnown) {
        // The opening balance as finance programs know it from Quicken.
        qifField(o, 'D', qifDate(openedOn));
        qifField(o, 'T', decimalText(opening));
        qifField(o, 'C', "X");
        qifField(o, 'P', "Opening Balance");
        qifField(o, 'L', "[" + account + "]");
        o += "^\n";
    }
    const bool passed = forEachEntry(s, [&](const Entry& e) {
        qifField(o, 'D', qifDate(e.when));
        qifField(o, 'T', decimalText(e.cents));
        qifField(o, 'N', transactionId(*e.record));
        qifField(o, 'P', e.payee);
        qifField(o, 'M', e.kind + " " + timeText(e.when));
        o += "^\n";
        return out.pass();
    });
    return passed && out.flush();
}

}  // namespace zentavo
