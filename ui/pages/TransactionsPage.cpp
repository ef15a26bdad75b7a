/*
 * Shows the transaction list as a sortable table and decides when a row's terminal may be named.
 * TransactionModel holds TableRow values that point into the caller's list, together with the
 * AmountView their texts and sort use, and answers Qt's roles from them. TransactionsPage owns the
 * model and its tree view, rebuilds the rows through fill, keeps the user's RowOrder, and emits
 * nameTerminalRequested on the button, a double click or Enter. The button's enabled state is the
 * one test for naming: canNameTerminal reads it, and selection changes and showing the page set
 * it.
 */
#include "ui/pages/TransactionsPage.h"

#include "transactions/RowText.h"
#include "ui/base/Colours.h"
#include "ui/base/Convert.h"
#include "ui/base/ListLook.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace zentavo::ui {

namespace {

// Indexed by Column, so the captions must stay in the enum's order.
const char* const kCaptions[Column::Count] = {"Vorgang",        "Datum und Zeit", "Buchungsbetrag",
                                              "Kartenguthaben", "Terminalnummer", "Terminalname"};

}  // namespace

TransactionModel::TransactionModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    // Takes colours from the application palette so that data() has colours before the page hands
    // over the view's own palette.
    setPalette(QApplication::palette());
}

void TransactionModel::setPalette(const QPalette& palette)
{
    loadColour_ = amountColour(AmountKind::Load, palette);
    debitColour_ = amountColour(AmountKind::Debit, palette);
    gapColour_ = amountColour(AmountKind::Gap, palette);
    // Only the Amount column depends on the palette, so only its foreground is announced as
    // changed. With no rows, index(rowCount() - 1, …) would be index(-1, …), which is invalid.
    if (!rows_.empty())
        emit dataChanged(index(0, Column::Amount), index(rowCount() - 1, Column::Amount), {Qt::ForegroundRole});
}

int TransactionModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent asks for a row's children; there are none, which keeps the tree view flat.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TransactionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Column::Count;
}

QVariant TransactionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= rows_.size())
        return {};
    const TableRow& row = rows_[size_t(index.row())];
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, col, view_);
    case Qt::DecorationRole:
        // Before setRowIcons is called, icons_ is empty and no row shows a picture.
        if (col == Column::Operation && int(row.icon) < icons_.size())
            return icons_[int(row.icon)];
        return {};
    case Qt::TextAlignmentRole:
        if (col == Column::Amount || col == Column::Balance)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (col != Column::Amount)
            return {};
        // A gap gets its own colour whatever its sign; otherwise negative amounts take the debit
        // colour.
        if (row.record->kind == TransactionKind::Gap)
            return gapColour_;
        return row.record->negative ? debitColour_ : loadColour_;
    default:
        return {};
    }
}

QVariant TransactionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= Column::Count)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kCaptions[section]);
    if (role == Qt::TextAlignmentRole && (section == Column::Amount || section == Column::Balance))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void TransactionModel::setRows(std::vector<TableRow> rows, const AmountView& view)
{
    beginResetModel();
    rows_ = std::move(rows);
    view_ = view;
    endResetModel();
}

void TransactionModel::sort(RowOrder order)
{
    // With the list-order value the rows are left as they are.
    if (order.column == RowOrder::kListOrder)
        return;
    // A reset rather than row moves, so views drop their selection and current index along with
    // it.
    beginResetModel();
    sortTransactionRows(rows_, order, view_);
    endResetModel();
}

TransactionsPage::TransactionsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("transactionsPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    terminalNameButton_ = new QPushButton(QString::fromUtf8("&Terminalname für selektierten Eintrag setzen"), this);
    terminalNameButton_->setObjectName("terminalNameButton");
    terminalNameButton_->setEnabled(false);
    terminalNameButton_->setDefault(true);
    note_ = new QLabel(
        QString::fromUtf8("Es sind maximal drei Ladevorgänge und 15 Abbuchungen auf der Karte gespeichert."), this);
    note_->setObjectName("logLimitNote");
    note_->setWordWrap(true);
    top->addWidget(terminalNameButton_);
    top->addWidget(note_, 1);
    layout->addLayout(top);

    model_ = new TransactionModel(this);
    view_ = new QTreeView(this);
    view_->setObjectName("transactionsView");
    // The look before the model: a new style lays the view out again, and
    // with columns that measures their heads, in bold type, for a page that
    // is not on screen yet.
    useListLook(*view_);
    view_->setModel(model_);
    view_->setItemDelegate(new ReportCellDelegate(view_));
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setUniformRowHeights(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setAllColumnsShowFocus(true);
    view_->header()->setSectionsClickable(true);
    view_->header()->setSectionsMovable(false);
    view_->header()->setMinimumSectionSize(20);
    view_->header()->setStretchLastSection(false);
    layout->addWidget(view_, 1);
    // Replaces the application colours set in the model's constructor with the view's palette as
    // it stands after useListLook.
    model_->setPalette(view_->palette());
    view_->installEventFilter(this);
    // Screen readers announce the list and its heads by German names.
    view_->setAccessibleName(QStringLiteral("Buchungen"));
    view_->header()->setAccessibleName(QString::fromUtf8("Spaltenköpfe: ein Klick sortiert"));

    connect(view_->header(), &QHeaderView::sectionClicked, this, [this](int column) { columnClicked(column); });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
    connect(view_, &QAbstractItemView::doubleClicked, this, [this] { rowDoubleClicked(); });
    connect(terminalNameButton_, &QPushButton::clicked, this, &TransactionsPage::nameTerminalRequested);
}

void TransactionsPage::setTransactionColumns()
{
    model_->clear();
    terminalNameButton_->setEnabled(false);
}

void TransactionsPage::fill(const TransactionList& list, const TerminalNames& names, bool shownDM)
{
    // Emptying first also disables the button, since the old selection goes with the old rows.
    setTransactionColumns();
    const AmountView view = amountView(list.currency(), shownDM);
    // transactionRows gets order_, so a column the user sorted by stays sorted after a refill.
    model_->setRows(transactionRows(list, names, order_, view), view);
}

void TransactionsPage::columnClicked(int column)
{
    if (column < 0)
        return;
    // Example: sorted by column 2 ascending, a click on 2 makes it descending and another click
    // ascending again. A click on column 3 then starts ascending, because descending is set only
    // when the same column is clicked again.
    order_.descending = column == order_.column && !order_.descending;
    order_.column = column;
    model_->sort(order_);
}

void TransactionsPage::selectionChanged()
{
    const QModelIndexList selected = view_->selectionModel()->selectedRows();
    // With no row or several rows selected, the button cannot name a single terminal.
    if (selected.size() != 1) {
        terminalNameButton_->setEnabled(false);
        return;
    }
    const TableRow& row = model_->rows()[size_t(selected.first().row())];
    // A gap entry has no terminal number, so it can never be named.
    terminalNameButton_->setEnabled(row.record->kind != TransactionKind::Gap);
}

void TransactionsPage::pageShown()
{
    view_->setFocus();
    const Transaction* focused = focusedRecord();
    // Unlike selectionChanged, this also enables the button with no selection at all, as long as
    // the focused row holds a record other than a gap; several selected rows still disable it.
    terminalNameButton_->setEnabled(focused && focused->kind != TransactionKind::Gap &&
                                    view_->selectionModel()->selectedRows().size() <= 1);
}

void TransactionsPage::rowDoubleClicked()
{
    // Goes through the button's state, so a double click on a gap or within a multiple selection
    // does nothing.
    if (canNameTerminal())
        emit nameTerminalRequested();
}

void TransactionsPage::setRowIcons(QList<QIcon> icons)
{
    model_->setIcons(std::move(icons));
}

QHeaderView* TransactionsPage::header() const
{
    return view_->header();
}

int TransactionsPage::selectedRow() const
{
    const QModelIndexList selected = view_->selectionModel()->selectedRows();
    return selected.size() == 1 ? selected.first().row() : -1;
}

bool TransactionsPage::isRowSelected(int row) const
{
    // An empty parent index means rows of the table's top level.
    return view_->selectionModel()->isRowSelected(row, {});
}

const Transaction* TransactionsPage::recordAt(int row) const
{
    // Any row out of range, including -1 from focusedRow or selectedRow, gives null.
    return row < 0 || size_t(row) >= model_->rows().size() ? nullptr : model_->rows()[size_t(row)].record;
}

bool TransactionsPage::canNameTerminal() const
{
    return terminalNameButton_->isEnabled();
}

int TransactionsPage::focusedRow() const
{
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

const Transaction* TransactionsPage::focusedRecord() const
{
    return recordAt(focusedRow());
}

void TransactionsPage::selectRow(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex index = model_->index(row, 0);
    // Sets the current index first, then an explicit row selection that replaces any other, so the
    // row is both focused and the only one selected.
    view_->setCurrentIndex(index);
    view_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(index);
}

void TransactionsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    pageShown();
}

bool TransactionsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::PaletteChange)
        model_->setPalette(view_->palette());
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        // Enter names the row's terminal, and goes no further.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (canNameTerminal())
                emit nameTerminalRequested();
            // The key is consumed even when naming is not possible, so the view never gets Enter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zentavo::ui
