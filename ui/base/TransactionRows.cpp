/*
 * Turns transaction records into table rows, computes their cell texts, orders them and joins a
 * row into one export line. A TableRow stores only a pointer to its record, an icon and the
 * terminal's user name. cellText builds each text from the record and an AmountView when it is
 * asked for, so a row must not outlive the list it points into. sortTransactionRows computes one
 * key per row, stable-sorts row indices by those keys and then moves the rows into that order.
 * transactionLine joins a TransactionRow's texts with ';' and cuts the result to 255 characters.
 */
#include "ui/base/TransactionRows.h"

#include "transactions/RowText.h"
#include "ui/base/Convert.h"

#include <algorithm>
#include <cstdint>

namespace zentavo::ui {

QString shownTerminalNumber(const Transaction& r)
{
    return toQ(std::string(rowTerminalNumber(r)));
}

TableRow makeTableRow(const Transaction& r, const std::function<QString(const QString&)>& terminalName)
{
    TableRow row;
    // The row only borrows the record: r must stay alive and unmoved as long as the row is used.
    row.record = &r;
    // A gap entry takes the gap icons even when it comes from an archive; negative picks the Down
    // variant in each pair.
    if (r.kind == TransactionKind::Gap)
        row.icon = r.negative ? RowIcon::GapDown : RowIcon::GapUp;
    else if (r.fromArchive)
        row.icon = r.negative ? RowIcon::ArchiveDown : RowIcon::ArchiveUp;
    else
        row.icon = r.negative ? RowIcon::CardDown : RowIcon::CardUp;
    // Gap entries get no name lookup, and an empty function leaves the name empty for every row.
    if (r.kind != TransactionKind::Gap && terminalName)
        row.terminalName = terminalName(shownTerminalNumber(r));
    return row;
}

QString cellText(const TableRow& row, int column, const AmountView& view)
{
    const Transaction& r = *row.record;
    switch (column) {
    case Column::Operation:
        return toQ(r.operation);
    case Column::DateTime:
        return QString::fromLatin1(rowDateTime(r));
    case Column::Amount:
        return toQ(recordSignedAmountText(r, view));
    case Column::Balance:
        return toQ(recordBalanceText(r, view));
    case Column::TerminalNumber:
        return shownTerminalNumber(r);
    // Covers TerminalName and any column number outside the enum.
    default:
        return row.terminalName;
    }
}

TransactionRow rowTexts(const TableRow& row, const AmountView& view)
{
    // clang-format off
    return {cellText(row, Column::Operation, view),      cellText(row, Column::DateTime, view),
            cellText(row, Column::Amount, view),         cellText(row, Column::Balance, view),
            cellText(row, Column::TerminalNumber, view), row.terminalName};
    // clang-format on
}

TransactionRow makeTransactionRow(const Transaction& r, const AmountView& view,
                                  const std::function<QString(const QString&)>& terminalName)
{
    return rowTexts(makeTableRow(r, terminalName), view);
}

const QString& TransactionRow::text(int column) const
{
    switch (column) {
    case Column::Operation:
        return operation;
    case Column::DateTime:
        return dateTime;
    case Column::Amount:
        return amount;
    case Column::Balance:
        return balance;
    case Column::TerminalNumber:
        return terminalNumber;
    // Any unknown column falls back to the terminal name, so a bad number still returns a valid
    // reference.
    default:
        return terminalName;
    }
}

namespace {

// Rows put in the order of their keys, one key a row; equal keys keep the
// rows' order.
template <typename Key>
void sortByKeys(std::vector<TableRow>& rows, const std::vector<Key>& keys, bool descending)
{
    std::vector<uint32_t> order(rows.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Descending swaps the operands instead of reversing the result, so ties keep list order both
    // ways: keys 3,1,3 descending give order 0,2,1.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
    std::vector<TableRow> sorted;
    sorted.reserve(rows.size());
    // Each row is moved exactly once; the moved-from rows are dropped by the assignment below.
    for (uint32_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

// A text column's sort key: UTF-16 code units order texts as their code
// points do (and so as their UTF-8 bytes do) for every character a card or a
// terminal name holds.
QString textKey(const TableRow& row, int column, const AmountView& view)
{
    const Transaction& r = *row.record;
    switch (column) {
    case Column::DateTime:
        // Dates compare by the record's sortKey rather than by the shown text.
        return QString::fromLatin1(r.sortKey);
    case Column::Balance:
        // Balances compare by a dedicated sort text for this view, not by the shown balance text.
        return QString::fromLatin1(recordBalanceSortText(r, view));
    default:
        return cellText(row, column, view);
    }
}

}  // namespace

void sortTransactionRows(std::vector<TableRow>& rows, RowOrder order, const AmountView& view)
{
    // kListOrder (-1) and any other out-of-range column leave the rows as the list holds them.
    if (order.column < 0 || order.column >= Column::Count)
        return;
    // Each row's key is made once, not at every comparison.
    if (order.column == Column::Amount) {
        // Amounts compare as signed doubles, so the order does not depend on the view's
        // formatting.
        std::vector<double> keys;
        keys.reserve(rows.size());
        for (const TableRow& row : rows)
            keys.push_back(row.record->signedAmount());
        sortByKeys(rows, keys, order.descending);
        return;
    }
    std::vector<QString> keys;
    keys.reserve(rows.size());
    for (const TableRow& row : rows)
        keys.push_back(textKey(row, order.column, view));
    sortByKeys(rows, keys, order.descending);
}

std::vector<TableRow> transactionRows(const TransactionList& list, const TerminalNames& names, RowOrder order,
                                      const AmountView& view)
{
    std::vector<TableRow> rows;
    rows.reserve(list.size());
    for (const Transaction& r : list)
        rows.push_back(makeTableRow(r, names));
    sortTransactionRows(rows, order, view);
    return rows;
}

QString transactionLine(const TransactionRow& row)
{
    constexpr qsizetype kMaxRowText = 255;  // in characters
    QString line = row.text(Column::Operation);
    for (int col = Column::DateTime; col < Column::Count; ++col)
        line += ';' + row.text(col);
    // The first 255 characters; a character outside the basic plane is never split.
    qsizetype units = 0;
    for (qsizetype chars = 0; chars < kMaxRowText && units < line.size(); ++chars)
        units += line[units].isHighSurrogate() && units + 1 < line.size() ? 2 : 1;
    return line.left(units);
}

}  // namespace zentavo::ui
