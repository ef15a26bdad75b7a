#pragma once
// The page "Buchungen": the transaction list as a table, one row per record,
// oldest first until the user sorts by a column.

#include "transactions/TransactionList.h"

#include <QAbstractTableModel>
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

// One row as the table shows it.
struct TransactionRow {
    QString operation;
    QString dateTime;  // "dd.mm.yyyy - hh:nn:ss"; empty for a gap entry
    QString amount;    // in the display currency, with its sign
    QString balance;
    QString terminalNumber;  // empty for a gap entry
    QString terminalName;
    const Transaction* record = nullptr;
    RowIcon icon = RowIcon::ArchiveUp;

    // The text of a column's cell.
    const QString& text(int column) const;
};

// "dd.mm.yyyy - hh:nn:ss"
QString formatRowTimestamp(double timestamp);
// The row of one record; names: the terminal name for a terminal number.
TransactionRow makeTransactionRow(const Transaction& r, char decimalSeparator,
                                  const std::function<QString(const QString&)>& terminalName);
// How the rows are ordered: as the list holds them, or by one column.
struct RowOrder {
    static constexpr int kListOrder = -1;
    int column = kListOrder;
    bool descending = false;
};

// Negative, zero or positive: the rows compared by one column, ascending.
int compareTransactionRows(const TransactionRow& a, const TransactionRow& b, int column);
// Sorts rows by order; rows that compare equal keep their order.
void sortTransactionRows(std::vector<TransactionRow>& rows, RowOrder order);

// The name the user gave a terminal, by its number; empty when none.
using TerminalNames = std::function<QString(const QString& terminalNumber)>;

// The rows of every record of the list, in order. They point into the list.
std::vector<TransactionRow> transactionRows(const TransactionList& list, const TerminalNames& names, RowOrder order);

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
    void setRows(std::vector<TransactionRow> rows);
    void clear() { setRows({}); }
    // A stable sort: rows that compare equal keep their order.
    void sort(RowOrder order);
    const std::vector<TransactionRow>& rows() const { return rows_; }

private:
    std::vector<TransactionRow> rows_;
    QList<QIcon> icons_;
    QColor loadColour_, debitColour_, gapColour_;
};

class TransactionsPage : public QWidget {
    Q_OBJECT
public:
    explicit TransactionsPage(QWidget* parent = nullptr);

    QTreeView* view;
    QPushButton* terminalNameButton;
    QLabel* note;
    TransactionModel* model;

    // Empties the rows and sets the column captions.
    void setTransactionColumns();
    // Rebuilds the rows from the list and applies the current sort again.
    void fill(const TransactionList& list, const TerminalNames& names);
    void sortTransactions();
    // The first click on a column sorts ascending, each further click on the
    // same column turns the order round.
    void columnClicked(int column);
    void selectionChanged();
    void pageShown();
    void rowDoubleClicked();
    // The record of the focused row, or none.
    const Transaction* focusedRecord() const;
    int focusedRow() const;
    void selectRow(int row);

    RowOrder order;

    // Run by the terminal-name button, Enter in the list and a double click.
    std::function<void()> onTerminalNameClick;

protected:
    void showEvent(QShowEvent* event) override;
    // Follows the list's palette, as when the desktop turns dark.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace zentavo::ui
