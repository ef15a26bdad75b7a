#include "transactions/CsvExport.h"

#include "geldkarte/Amount.h"
#include "geldkarte/Timestamp.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace zentavo {

namespace {

// German spreadsheet programs expect the decimal comma in a ";"-separated
// file whatever the user's own number format is.
constexpr char kDecimalComma = ',';
const char* const kByteOrderMark = "\xEF\xBB\xBF";
const char* const kLineEnd = "\r\n";

bool mustBeQuoted(const std::string& text)
{
    return text.find_first_of(";\"\r\n") != std::string::npos;
}

std::string csvField(const std::string& text)
{
    if (!mustBeQuoted(text))
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// A spreadsheet runs a cell that begins with one of these as a formula (a
// terminal name "=HYPERLINK(...)" would be a link to anywhere); with an
// apostrophe in front it shows as the text it is.
std::string asText(const std::string& text)
{
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        return "'" + text;
    return text;
}

// The amount in the display currency with two decimals and no currency, the
// same number the transactions page shows.
std::string number(double value, bool storedDM, bool displayDM)
{
    return formatAmountNumber(value, storedDM, displayDM, kDecimalComma);
}

std::string origin(const Transaction& r)
{
    if (r.kind == TransactionKind::Gap)
        return "Lücke";
    return r.fromArchive ? "Archiv" : "Karte";
}

std::string twoDigits(int v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string line(const Transaction& r, bool displayDM, const TerminalNameLookup& names)
{
    const bool gap = r.kind == TransactionKind::Gap;
    std::string date, time, terminal, name;
    if (!gap) {
        // A gap's timestamp only places it in the order; it is no moment of a transaction.
        const DateTimeFields f = splitTimestamp(r.timestamp);
        date = dateText(r.timestamp);
        time = twoDigits(f.hour) + ':' + twoDigits(f.minute) + ':' + twoDigits(f.second);
        terminal = r.kind == TransactionKind::Load ? r.loadTerminalId : r.debitTerminalId;
        if (names)
            name = names(terminal);
    }
    const std::string amount = (r.negative ? "-" : "") + number(std::fabs(r.amount), r.storedInDM, displayDM);
    // Amounts stay numbers; every other cell is text.
    const std::string fields[] = {
        asText(r.operation), date, time, amount, number(r.balance, r.storedInDM, displayDM),
        displayDM ? "DM" : "EUR", asText(terminal), asText(name), origin(r),
    };
    std::string out = csvField(fields[0]);
    for (size_t i = 1; i < std::size(fields); ++i)
        out += ';' + csvField(fields[i]);
    return out + kLineEnd;
}

}  // namespace

std::string transactionsCsv(const TransactionList& list, bool displayDM, const TerminalNameLookup& names)
{
    std::string out = kByteOrderMark;
    out += "Vorgang;Datum;Zeit;Betrag;Kartenguthaben;Währung;Terminalnummer;Terminalname;Herkunft";
    out += kLineEnd;
    for (const Transaction& r : list)
        out += line(r, displayDM, names);
    return out;
}

}  // namespace zentavo
