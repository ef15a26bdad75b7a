#include "transactions/CsvExport.h"

#include "transactions/ShownText.h"

#include "geldkarte/Timestamp.h"
#include "system/SafeFile.h"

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

// A field as it goes into the line: in quotes, its quotes doubled, when it
// holds ";", a quote or a line break.
void appendField(std::string& out, std::string_view text)
{
    if (text.find_first_of(";\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// A spreadsheet runs a cell that begins with one of these as a formula (a
// terminal name "=HYPERLINK(...)" would be a link to anywhere); with an
// apostrophe in front it shows as the text it is.
void appendText(std::string& out, std::string_view text)
{
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        appendField(out, "'" + std::string(text));
    else
        appendField(out, text);
}

// A terminal number of digits alone as a formula giving its text: a
// spreadsheet would take the digits for a number and keep only the first 15
// of them (2.80000000471102E+18). LibreOffice and Excel show the text
// ="2800000004711023001" gives, and a spreadsheet told not to evaluate
// formulas shows the formula, its digits whole.
void appendTerminalNumber(std::string& out, const std::string& number)
{
    const bool digits = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
    if (digits)
        appendField(out, "=\"" + number + "\"");
    else
        appendText(out, number);
}

// The amount in the currency shown with two decimals and no currency, the
// same number the transactions page shows, always with a decimal comma.
std::string number(double value, Currency card, Currency shown)
{
    return amountNumber(value, AmountView{card, shown, kDecimalComma});
}

std::string origin(const Transaction& r)
{
    if (r.kind == TransactionKind::Gap)
        return "Lücke";
    return r.fromArchive ? "Archiv" : "Karte";
}

void appendLine(std::string& out, const Transaction& r, Currency card, Currency shown, const TerminalNameLookup& names)
{
    const bool gap = r.kind == TransactionKind::Gap;
    const std::string& terminal = r.kind == TransactionKind::Load ? r.loadTerminalId : r.debitTerminalId;
    appendText(out, r.operation);
    out += ';';
    if (!gap) {
        // A gap's timestamp only places it in the order; it is no moment of a transaction.
        const DateTimeFields f = splitTimestamp(r.timestamp);
        appendField(out, dateText(f));
        out += ';';
        out += timeText(f);
    } else {
        out += ';';
    }
    // Amounts stay numbers; every other cell is text.
    out += ';';
    if (r.negative)
        out += '-';
    appendField(out, number(std::fabs(r.amount), card, shown));
    out += ';';
    appendField(out, number(r.balance, card, shown));
    out += ';';
    out += currencyCode(shown);
    out += ';';
    if (!gap) {
        appendTerminalNumber(out, terminal);
        out += ';';
        if (names)
            appendText(out, names(terminal));
    } else {
        out += ';';
    }
    out += ';';
    appendField(out, origin(r));
    out += kLineEnd;
}

}  // namespace

bool writeTransactionsCsv(const TransactionList& list, Currency shown, const TerminalNameLookup& names,
                          const std::function<bool(std::string_view)>& put)
{
    PieceBuffer out(put);
    out.text() = kByteOrderMark;
    out.text() += "Vorgang;Datum;Zeit;Betrag;Kartenguthaben;Währung;Terminalnummer;Terminalname;Herkunft";
    out.text() += kLineEnd;
    for (const Transaction& r : list) {
        appendLine(out.text(), r, list.currency(), shown, names);
        if (!out.pass())
            return false;
    }
    return out.flush();
}

std::string transactionsCsv(const TransactionList& list, Currency shown, const TerminalNameLookup& names)
{
    std::string csv;
    writeTransactionsCsv(list, shown, names, [&csv](std::string_view piece) {
        csv += piece;
        return true;
    });
    return csv;
}

}  // namespace zentavo
