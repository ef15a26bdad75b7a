/*
 * Turns the card's transaction list into display rows and shows them in a sortable six-column tree
 * view, where the user can pick one row to name its terminal. makeTransactionRow formats each
 * record once. The rows keep a pointer to their record, so the list must outlive them. Sorting
 * uses the records' own keys for date, amount and balance rather than the shown texts, and it is
 * stable, so equal rows keep their list order. The page keeps the chosen column and direction, and
 * enables the naming button only for a single row that is not a gap.
 */
#include "ui/TransactionsPage.h"

#include "geldkarte/Timestamp.h"
#include "ui/Colours.h"
#include "ui/Convert.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

namespace zentavo::ui {

namespace {

// The captions follow the order of Column, which headerData indexes by section.
const char* const kCaptions[Column::Count] = {"Vorgang", "Datum und Zeit", "Buchungsbetrag",
                                              "Kartenguthaben", "Terminalnummer", "Terminalname"};

// Texts compare by character code: the first differing byte decides, a
// proper prefix is smaller.
int compareTexts(const std::string& a, const std::string& b)
{
    // std::string::compare may return any value carrying the sign; it is reduced to -1, 0 or 1.
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// UTF-16 code units order texts as their code points do (and so as their
// UTF-8 bytes do) for every character a card or a terminal name holds.
int compareTexts(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

QString formatRowTimestamp(double timestamp)
{
    const DateTimeFields f = splitTimestamp(timestamp);
    // Day, month, hour, minute and second take two digits each and the year four, with date and
    // time joined by " - ".
    return QString::asprintf("%02d.%02d.%04d - %02d:%02d:%02d", f.day, f.month, f.year, f.hour, f.minute, f.second);
}

TransactionRow makeTransactionRow(const Transaction& r, char sep,
                                  const std::function<QString(const QString&)>& terminalName)
{
    TransactionRow row;
    row.record = &r;
    row.operation = toQ(r.operation);
    // The sign is taken from negative and put before the amount text.
    row.amount = toQ((r.negative ? "-" : "+") + r.amountText(sep));
    row.balance = toQ(r.balanceText(sep));
    // A gap row has only an operation, an amount and a balance; it has no date, terminal number or
    // name.
    if (r.kind == TransactionKind::Gap) {
        row.icon = r.negative ? RowIcon::GapDown : RowIcon::GapUp;
        return row;
    }
    if (r.fromArchive)
        row.icon = r.negative ? RowIcon::ArchiveDown : RowIcon::ArchiveUp;
    else
        row.icon = r.negative ? RowIcon::CardDown : RowIcon::CardUp;
    row.dateTime = formatRowTimestamp(r.timestamp);
    // A load reports its load terminal; every other kind reports its debit terminal.
    row.terminalNumber = toQ(r.kind == TransactionKind::Load ? r.loadTerminalId : r.debitTerminalId);
    row.terminalName = terminalName ? terminalName(row.terminalNumber) : QString();
    return row;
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
    // Any other column number, including out-of-range ones, gives the terminal name.
    default:
        return terminalName;
    }
}

int compareTransactionRows(const TransactionRow& a, const TransactionRow& b, int column)
{
    const char sep = decimalSeparator();
    // An unknown column makes all rows equal, so the stable sort leaves them as they were.
    if (column < 0 || column >= Column::Count)
        return 0;
    switch (column) {
    case Column::Operation:
        return compareTexts(a.operation, b.operation);
    case Column::DateTime:
        // The record's sort key decides, not the shown day-first text.
        return compareTexts(a.record->sortKey, b.record->sortKey);
    case Column::Amount: {
        // Compared as signed values, so -5.00 sorts before +2.00.
        const double x = a.record->signedAmount(), y = b.record->signedAmount();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case Column::Balance:
        return compareTexts(a.record->balanceSortText(sep), b.record->balanceSortText(sep));
    case Column::TerminalNumber:
        return compareTexts(a.terminalNumber, b.terminalNumber);
    default:
        return compareTexts(a.terminalName, b.terminalName);
    }
}

TransactionModel::TransactionModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    setPalette(QApplication::palette());
}

void TransactionModel::setPalette(const QPalette& palette)
{
    loadColour_ = amountColour(AmountKind::Load, palette);
    debitColour_ = amountColour(AmountKind::Debit, palette);
    gapColour_ = amountColour(AmountKind::Gap, palette);
    // Only the amount column uses ForegroundRole, so only that column is reported as changed. With
    // no rows there is nothing to repaint.
    if (!rows_.empty())
        emit dataChanged(index(0, Column::Amount), index(rowCount() - 1, Column::Amount), {Qt::ForegroundRole});
}

int TransactionModel::rowCount(const QModelIndex& parent) const
{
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
    const TransactionRow& row = rows_[size_t(index.row())];
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return row.text(col);
    case Qt::DecorationRole:
        // The icon table may hold fewer entries than RowIcon; a missing entry shows no icon.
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
        // Gap rows take their own colour, whatever their sign.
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

void TransactionModel::setRows(std::vector<TransactionRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void sortTransactionRows(std::vector<TransactionRow>& rows, RowOrder order)
{
    // List order keeps the rows as they were built.
    if (order.column == RowOrder::kListOrder)
        return;
    std::stable_sort(rows.begin(), rows.end(), [order](const TransactionRow& a, const TransactionRow& b) {
        const int c = compareTransactionRows(a, b, order.column);
        // Descending swaps the test, not the rows, so ties keep their list order in either
        // direction.
        return order.descending ? c > 0 : c < 0;
    });
}

std::vector<TransactionRow> transactionRows(const TransactionList& list, const TerminalNames& names, RowOrder order)
{
    std::vector<TransactionRow> rows;
    rows.reserve(list.size());
    for (const Transaction& r : list)
        rows.push_back(makeTransactionRow(r, list.decimalSeparator(), names));
    sortTransactionRows(rows, order);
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
    // Counts characters, not UTF-16 units, and a surrogate pair moves units by 2. E.g. 254 plain
    // characters followed by one outside the basic plane give 256 units and 255 characters. A high
    // surrogate at the very end counts on its own.
    for (qsizetype chars = 0; chars < kMaxRowText && units < line.size(); ++chars)
        units += line[units].isHighSurrogate() && units + 1 < line.size() ? 2 : 1;
    return line.left(units);
}

void TransactionModel::sort(RowOrder order)
{
    // List order leaves the shown rows untouched; only fill rebuilds them from the list.
    if (order.column == RowOrder::kListOrder)
        return;
    beginResetModel();
    sortTransactionRows(rows_, order);
    endResetModel();
}

TransactionsPage::TransactionsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("transactionsPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    terminalNameButton = new QPushButton(QString::fromUtf8("&Terminalname für selektierten Eintrag setzen"), this);
    terminalNameButton->setObjectName("terminalNameButton");
    terminalNameButton->setEnabled(false);
    terminalNameButton->setDefault(true);
    note = new QLabel(QString::fromUtf8(
                            "Es sind maximal drei Ladevorgänge und 15 Abbuchungen auf der Karte gespeichert."),
                        this);
    note->setObjectName("logLimitNote");
    note->setWordWrap(true);
    top->addWidget(terminalNameButton);
    top->addWidget(note, 1);
    layout->addLayout(top);

    model = new TransactionModel(this);
    view = new QTreeView(this);
    view->setObjectName("transactionsView");
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAllColumnsShowFocus(true);
    view->header()->setSectionsClickable(true);
    view->header()->setSectionsMovable(false);
    view->header()->setMinimumSectionSize(20);
    view->header()->setStretchLastSection(false);
    layout->addWidget(view, 1);
    // The model's colours follow the view's palette, and the event filter below keeps them in step
    // when that palette changes.
    model->setPalette(view->palette());
    view->installEventFilter(this);

    connect(view->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { columnClicked(column); });
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChanged(); });
    connect(view, &QAbstractItemView::doubleClicked, this, [this] { rowDoubleClicked(); });
    connect(terminalNameButton, &QPushButton::clicked, this, [this] {
        if (onTerminalNameClick)
            onTerminalNameClick();
    });
}

void TransactionsPage::setTransactionColumns()
{
    // With no rows there is nothing to name, so the button is disabled.
    model->clear();
    terminalNameButton->setEnabled(false);
}

void TransactionsPage::fill(const TransactionList& list, const TerminalNames& names)
{
    setTransactionColumns();
    // The new rows are sorted by the column and direction chosen last.
    model->setRows(transactionRows(list, names, order));
}

void TransactionsPage::sortTransactions()
{
    model->sort(order);
}

void TransactionsPage::columnClicked(int column)
{
    if (column < 0)
        return;
    // Clicking the same column again switches the direction, and a new column starts ascending.
    // E.g. clicks on 2, 2 and 3 give 2 ascending, 2 descending, then 3 ascending.
    order.descending = column == order.column && !order.descending;
    order.column = column;
    sortTransactions();
}

void TransactionsPage::selectionChanged()
{
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    // No selected row, or several, leave no single terminal to name.
    if (selected.size() != 1) {
        terminalNameButton->setEnabled(false);
        return;
    }
    const TransactionRow& row = model->rows()[size_t(selected.first().row())];
    // A gap entry has no terminal number, so it can never be named.
    terminalNameButton->setEnabled(row.record->kind != TransactionKind::Gap);
}

void TransactionsPage::pageShown()
{
    view->setFocus();
    const Transaction* focused = focusedRecord();
    // Here the focused row decides, and a page with no selection at all still allows naming.
    terminalNameButton->setEnabled(focused && focused->kind != TransactionKind::Gap &&
                                  view->selectionModel()->selectedRows().size() <= 1);
}

void TransactionsPage::rowDoubleClicked()
{
    // A double click names a terminal only when the button would, so gap rows and multiple
    // selections are ignored.
    if (terminalNameButton->isEnabled() && onTerminalNameClick)
        onTerminalNameClick();
}

int TransactionsPage::focusedRow() const
{
    const QModelIndex current = view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

const Transaction* TransactionsPage::focusedRecord() const
{
    const int row = focusedRow();
    // No current index (-1) or a row past the end gives nullptr.
    return row < 0 || size_t(row) >= model->rows().size() ? nullptr : model->rows()[size_t(row)].record;
}

void TransactionsPage::selectRow(int row)
{
    if (row < 0 || row >= model->rowCount())
        return;
    const QModelIndex index = model->index(row, 0);
    view->setCurrentIndex(index);
    // The whole row becomes the only selection and the current item, which runs selectionChanged
    // and so updates the button.
    view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    view->scrollTo(index);
}

void TransactionsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    pageShown();
}

bool TransactionsPage::eventFilter(QObject* watched, QEvent* event)
{
    // A palette change on the view, e.g. a switch to a dark theme, recomputes the amount colours.
    // The event is then passed on, not consumed.
    if (watched == view && event->type() == QEvent::PaletteChange)
        model->setPalette(view->palette());
    return QWidget::eventFilter(watched, event);
}

}  // namespace zentavo::ui
