/*
 * Builds the text of a transactions-page row: the date and time, the terminal number, and the
 * whole row as one ";"-joined line. The line's two amounts come from the ShownText functions, and
 * it is then cut to a length counted in UTF-8 characters rather than bytes.
 */
#include "transactions/RowText.h"

#include "geldkarte/Timestamp.h"

namespace zentavo {

namespace {

bool isAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The first `characters` characters of valid UTF-8 text, from `from` on.
void cutAfterCharacters(std::string& text, size_t from, size_t characters)
{
    size_t count = 0;
    for (size_t i = from; i < text.size(); ++i) {
        // A byte of the form 10xxxxxx continues a character, so only lead bytes are counted. With
        // characters = 2 and "aéb", the cut falls where b starts, keeping "aé".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;  // inside a character
        if (count++ == characters) {
            text.resize(i);
            return;
        }
    }
}

}  // namespace

std::string rowDateTime(const Transaction& r)
{
    if (r.kind == TransactionKind::Gap)
        return {};
    const DateTimeFields f = splitTimestamp(r.timestamp);
    return dateText(f) + " - " + timeText(f);
}

std::string_view rowTerminalNumber(const Transaction& r)
{
    if (r.kind == TransactionKind::Gap)
        return {};
    // Every kind that is neither a gap nor a load takes the debit terminal.
    return r.kind == TransactionKind::Load ? r.loadTerminalId : r.debitTerminalId;
}

bool appendRowLine(std::string& out, const Transaction& r, const AmountView& view, std::string_view terminalName)
{
    constexpr size_t kMaxRowCharacters = 255;
    const std::string_view terminal = rowTerminalNumber(r);
    if (!isAscii(terminal))
        return false;
    const size_t start = out.size();
    out += r.operation;
    out += ';';
    out += rowDateTime(r);
    out += ';';
    out += recordSignedAmountText(r, view);
    out += ';';
    out += recordBalanceText(r, view);
    out += ';';
    out += terminal;
    out += ';';
    if (r.kind != TransactionKind::Gap)  // a gap has no terminal to name
        out += terminalName;
    // Counting from start measures only this row, not what out already held.
    cutAfterCharacters(out, start, kMaxRowCharacters);
    return true;
}

}  // namespace zentavo
