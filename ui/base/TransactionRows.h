#pragma once
// A transaction as a row of the transactions table, the export, the
// clipboard and the printed overview show it: its cells, the table's order,
// and the row's line.

#include "transactions/ShownText.h"
#include "transactions/TransactionList.h"

#include <QString>

#include <functional>
#include <vector>

namespace zentavo::ui {

// The table's columns, in order (a model's columns are numbers).
namespace Column {
enum : int {
    Operation,
    DateTime,
    Amount,
    Balance,
    TerminalNumber,
    TerminalName,
    Count
};
}  // namespace Column

// The picture before a row: where the record comes from, and whether the
// balance went up (or stayed) or down with it.
enum class RowIcon {
    ArchiveUp,
    ArchiveDown,
    CardUp,
    CardDown,
    GapUp,
    GapDown
};

// The texts of one row as the table, the export and the clipboard show it.
struct TransactionRow {
    QString operation;
    QString dateTime;  // "dd.mm.yyyy - hh:nn:ss"; empty for a gap entry
    QString amount;    // in the currency shown, with its sign
    QString balance;
    QString terminalNumber;  // empty for a gap entry
    QString terminalName;

    // The text of a column's cell.
    const QString& text(int column) const;
};

// One row as the table keeps it: the record and what the table adds to it.
// The texts are made when they are asked for, so that the table of a long
// history holds a few bytes a row.
struct TableRow {
    const Transaction* record = nullptr;
    RowIcon icon = RowIcon::ArchiveUp;
    QString terminalName;  // the user's name for the terminal; empty for a gap entry
};

// The terminal number a row shows: none for a gap entry.
QString shownTerminalNumber(const Transaction& r);
// The table's row of one record; terminalName: the name for a terminal number.
TableRow makeTableRow(const Transaction& r, const std::function<QString(const QString&)>& terminalName);
// The text of one cell of the row.
QString cellText(const TableRow& row, int column, const AmountView& view);
// Every text of the row.
TransactionRow rowTexts(const TableRow& row, const AmountView& view);
TransactionRow makeTransactionRow(const Transaction& r, const AmountView& view,
                                  const std::function<QString(const QString&)>& terminalName);
// How the rows are ordered: as the list holds them, or by one column.
struct RowOrder {
    static constexpr int kListOrder = -1;
    int column = kListOrder;
    bool descending = false;
};

// Sorts rows by order; rows that compare equal keep their order. A column's
// texts compare by character code, amounts by value, balances as the numbers
// shown and dates chronologically.
void sortTransactionRows(std::vector<TableRow>& rows, RowOrder order, const AmountView& view);

// The name the user gave a terminal, by its number; empty when none.
using TerminalNames = std::function<QString(const QString& terminalNumber)>;

// The rows of every record of the list, in order. They point into the list.
std::vector<TableRow> transactionRows(const TransactionList& list, const TerminalNames& names, RowOrder order,
                                      const AmountView& view);

// A row as the export and the clipboard give it: the cells joined by ";",
// at most 255 characters.
QString transactionLine(const TransactionRow& row);

}  // namespace zentavo::ui
