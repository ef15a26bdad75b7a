#pragma once
// The page "Buchungen": the transaction list as a table, one row per record,
// oldest first until the user sorts by a column.

#include "transactions/TransactionList.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <functional>
#include <vector>

namespace zentavo {
class SettingsFile;
}

namespace zentavo::ui {

// The table's columns, in order (a model's columns are numbers).
namespace Column {
enum : int { Operation, DateTime, Amount, Balance, TerminalNumber, TerminalName, Count };
}

// The picture before a row: where the record comes from, and whether the
// balance went up (or stayed) or down with it.
enum class RowIcon { ArchiveUp, ArchiveDown, CardUp, CardDown, GapUp, GapDown };

// The texts of one row as the table, the export and the clipboard show it.
struct TransactionRow {
    QString operation;
    QString dateTime;  // "dd.mm.yyyy - hh:nn:ss"; empty for a gap entry
    QString amount;    // in the display currency, with its sign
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
QString cellText(const TableRow& row, int column, char decimalSeparator);
// Every text of the row.
TransactionRow rowTexts(const TableRow& row, char decimalSeparator);
TransactionRow makeTransactionRow(const Transaction& r, char decimalSeparator,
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
void sortTransactionRows(std::vector<TableRow>& rows, RowOrder order, char decimalSeparator);

// The name the user gave a terminal, by its number; empty when none.
using TerminalNames = std::function<QString(const QString& terminalNumber)>;

// The rows of every record of the list, in order. They point into the list.
std::vector<TableRow> transactionRows(const TransactionList& list, const TerminalNames& names, RowOrder order);

// A row as the export and the clipboard give it: the cells joined by ";",
// at most 255 characters.
QString transactionLine(const TransactionRow& row);

class TransactionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TransactionModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setIcons(QList<QIcon> icons) { icons_ = std::move(icons); }
    // The amounts take their colours for this palette (amountColour); the
    // view's, so that they read on its background.
    void setPalette(const QPalette& palette);
    // rows point into a list whose amounts use decimalSeparator.
    void setRows(std::vector<TableRow> rows, char decimalSeparator);
    void clear() { setRows({}, decimalSeparator_); }
    // A stable sort: rows that compare equal keep their order.
    void sort(RowOrder order);
    const std::vector<TableRow>& rows() const { return rows_; }

private:
    std::vector<TableRow> rows_;
    char decimalSeparator_ = ',';
    QList<QIcon> icons_;
    QColor loadColour_, debitColour_, gapColour_;
};

class TransactionsPage : public QWidget {
    Q_OBJECT
public:
    explicit TransactionsPage(QWidget* parent = nullptr);

    // Empties the rows.
    void setTransactionColumns();
    // Rebuilds the rows from the list and applies the current sort again.
    void fill(const TransactionList& list, const TerminalNames& names);
    // Gives the rows their pictures (RowIcon order), drawn once they are needed.
    void setRowIcons(QList<QIcon> icons);
    // The first click on a column sorts ascending, each further click on the
    // same column turns the order round.
    void columnClicked(int column);
    // The page came to the front: the list takes the focus.
    void pageShown();

    // The order the user chose.
    RowOrder order() const { return order_; }
    // The rows as shown, for reading (the texts come from cellText).
    const TransactionModel& model() const { return *model_; }
    // The table's column heads: their widths are the user's.
    QHeaderView* header() const;
    // The one selected row, or -1 when none or several are selected.
    int selectedRow() const;
    bool isRowSelected(int row) const;
    // The record shown in the row, or none.
    const Transaction* recordAt(int row) const;
    // The record of the focused row, or none.
    const Transaction* focusedRecord() const;
    int focusedRow() const;
    void selectRow(int row);
    // Whether the selection names one terminal (one row, not a gap entry).
    bool canNameTerminal() const;

signals:
    // The user wants to name the selected row's terminal: the button, Enter
    // in the list or a double click.
    void nameTerminalRequested();

protected:
    void showEvent(QShowEvent* event) override;
    // Follows the list's palette, as when the desktop turns dark; Enter in
    // the list names the row's terminal.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChanged();
    void rowDoubleClicked();

    QTreeView* view_;
    QPushButton* terminalNameButton_;
    QLabel* note_;
    TransactionModel* model_;
    RowOrder order_;
};

}  // namespace zentavo::ui
