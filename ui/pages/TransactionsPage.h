#pragma once
// The page "Buchungen": the transaction list as a table, one row per record,
// oldest first until the user sorts by a column.

#include "transactions/TransactionList.h"
#include "ui/base/TransactionRows.h"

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
    // rows point into a list whose amounts view shows.
    void setRows(std::vector<TableRow> rows, const AmountView& view);
    void clear() { setRows({}, view_); }
    // A stable sort: rows that compare equal keep their order.
    void sort(RowOrder order);
    const std::vector<TableRow>& rows() const { return rows_; }

private:
    std::vector<TableRow> rows_;
    AmountView view_;
    QList<QIcon> icons_;
    QColor loadColour_, debitColour_, gapColour_;
};

class TransactionsPage : public QWidget {
    Q_OBJECT
public:
    explicit TransactionsPage(QWidget* parent = nullptr);

    // Empties the rows.
    void setTransactionColumns();
    // Rebuilds the rows from the list, its amounts shown in DM when shownDM
    // (otherwise EUR), and applies the current sort again.
    void fill(const TransactionList& list, const TerminalNames& names, bool shownDM);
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
