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

const char* const kCaptions[kColumnCount] = {"Vorgang", "Datum und Zeit", "Buchungsbetrag",
                                              "Kartenguthaben", "Terminalnummer", "Terminalname"};

// Texts compare by character code: the first differing byte decides, a
// proper prefix is smaller.
int compareTexts(const std::string& a, const std::string& b)
{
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

QString FormatRowTimestamp(double timestamp)
{
    const DateTimeFields f = SplitTimestamp(timestamp);
    return QString::asprintf("%02d.%02d.%04d - %02d:%02d:%02d", f.day, f.month, f.year, f.hour, f.minute, f.second);
}

TransactionRow MakeTransactionRow(const Transaction& r, char sep,
                                  const std::function<QString(const QString&)>& terminalName)
{
    TransactionRow row;
    row.record = &r;
    row.caption = toQ(r.Operation);
    row.icon = r.FromArchive ? (r.Negative ? 1 : 0) : (r.Negative ? 3 : 2);
    const QString amount = toQ((r.Negative ? "-" : "+") + r.AmountText(sep));
    if (r.Kind == KindGap) {
        row.icon = r.Negative ? 5 : 4;
        row.subItems[1] = amount;
        row.subItems[2] = toQ(r.BalanceText(sep));
        return row;
    }
    const QString terminal = toQ(r.Kind == KindLoad ? r.LoadTerminalId : r.DebitTerminalId);
    row.subItems[0] = FormatRowTimestamp(r.Timestamp);
    row.subItems[1] = amount;
    row.subItems[2] = toQ(r.BalanceText(sep));
    row.subItems[3] = terminal;
    row.subItems[4] = terminalName ? terminalName(terminal) : QString();
    return row;
}

int CompareTransactionRows(const TransactionRow& a, const TransactionRow& b, int k)
{
    if (k < 0)
        return -CompareTransactionRows(a, b, -k);
    const char sep = DecimalSeparator();
    switch (k) {
    case 1:
        return compareTexts(a.caption, b.caption);
    case 2:
        return compareTexts(a.record->SortKeyText(), b.record->SortKeyText());
    case 3: {
        const double x = a.record->SignedAmount(), y = b.record->SignedAmount();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case 4:
        return compareTexts(a.record->BalanceSortText(sep), b.record->BalanceSortText(sep));
    case 5:
        return compareTexts(a.subItems[3], b.subItems[3]);
    case 6:
        return compareTexts(a.subItems[4], b.subItems[4]);
    default:
        return 0;
    }
}

TransactionModel::TransactionModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    SetPalette(QApplication::palette());
}

void TransactionModel::SetPalette(const QPalette& palette)
{
    loadColour_ = AmountColour(AmountKind::Load, palette);
    debitColour_ = AmountColour(AmountKind::Debit, palette);
    gapColour_ = AmountColour(AmountKind::Gap, palette);
    if (!rows_.empty())
        emit dataChanged(index(0, colBetrag), index(rowCount() - 1, colBetrag), {Qt::ForegroundRole});
}

int TransactionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TransactionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TransactionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= rows_.size())
        return {};
    const TransactionRow& row = rows_[size_t(index.row())];
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return col == colVorgang ? row.caption : row.subItems[col - 1];
    case Qt::DecorationRole:
        if (col == colVorgang && row.icon < icons_.size())
            return icons_[row.icon];
        return {};
    case Qt::TextAlignmentRole:
        if (col == colBetrag || col == colGuthaben)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (col != colBetrag)
            return {};
        if (row.record->Kind == KindGap)
            return gapColour_;
        return row.record->Negative ? debitColour_ : loadColour_;
    default:
        return {};
    }
}

QVariant TransactionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kCaptions[section]);
    if (role == Qt::TextAlignmentRole && (section == colBetrag || section == colGuthaben))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void TransactionModel::SetRows(std::vector<TransactionRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void TransactionModel::Sort(int sortKey)
{
    if (sortKey == 0)
        return;
    beginResetModel();
    std::stable_sort(rows_.begin(), rows_.end(), [sortKey](const TransactionRow& a, const TransactionRow& b) {
        return CompareTransactionRows(a, b, sortKey) < 0;
    });
    endResetModel();
}

TransactionsPage::TransactionsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("BuchungenSheet");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    TerminalNameKnopf = new QPushButton(QString::fromUtf8("&Terminalname für selektierten Eintrag setzen"), this);
    TerminalNameKnopf->setObjectName("TerminalNameKnopf");
    TerminalNameKnopf->setEnabled(false);
    TerminalNameKnopf->setDefault(true);
    Label1 = new QLabel(QString::fromUtf8(
                            "Es sind maximal drei Ladevorgänge und 15 Abbuchungen auf der Karte gespeichert."),
                        this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    top->addWidget(TerminalNameKnopf);
    top->addWidget(Label1, 1);
    layout->addLayout(top);

    Model = new TransactionModel(this);
    BuchungenListView = new QTreeView(this);
    BuchungenListView->setObjectName("BuchungenListView");
    BuchungenListView->setModel(Model);
    BuchungenListView->setRootIsDecorated(false);
    BuchungenListView->setItemsExpandable(false);
    BuchungenListView->setUniformRowHeights(true);
    BuchungenListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BuchungenListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    BuchungenListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BuchungenListView->setAllColumnsShowFocus(true);
    BuchungenListView->header()->setSectionsClickable(true);
    BuchungenListView->header()->setSectionsMovable(false);
    BuchungenListView->header()->setMinimumSectionSize(20);
    BuchungenListView->header()->setStretchLastSection(false);
    layout->addWidget(BuchungenListView, 1);
    Model->SetPalette(BuchungenListView->palette());
    BuchungenListView->installEventFilter(this);

    connect(BuchungenListView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { BuchungenListViewColumnClick(column); });
    connect(BuchungenListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { BuchungenListViewSelectItem(); });
    connect(BuchungenListView, &QAbstractItemView::doubleClicked, this, [this] { BuchungenListViewDblClick(); });
    connect(TerminalNameKnopf, &QPushButton::clicked, this, [this] {
        if (OnTerminalNameClick)
            OnTerminalNameClick();
    });
}

void TransactionsPage::SetTransactionColumns()
{
    Model->Clear();
    TerminalNameKnopf->setEnabled(false);
}

void TransactionsPage::Fill(TransactionList& list, const std::function<QString(const QString&)>& terminalName)
{
    SetTransactionColumns();
    std::vector<TransactionRow> rows;
    for (const Transaction& r : list)
        rows.push_back(MakeTransactionRow(r, list.decimalSeparator(), terminalName));
    Model->SetRows(std::move(rows));
    SortTransactions();
}

void TransactionsPage::SortTransactions()
{
    Model->Sort(SortKey);
}

void TransactionsPage::BuchungenListViewColumnClick(int column)
{
    if (column < 0)
        return;
    if (column != SortColumn)
        SortToggle = false;
    SortColumn = column;
    SortKey = SortToggle ? -(column + 1) : column + 1;
    SortToggle = !SortToggle;
    SortTransactions();
}

void TransactionsPage::BuchungenListViewSelectItem()
{
    const QModelIndexList selected = BuchungenListView->selectionModel()->selectedRows();
    if (selected.size() != 1) {
        TerminalNameKnopf->setEnabled(false);
        return;
    }
    const TransactionRow& row = Model->Rows()[size_t(selected.first().row())];
    // A gap entry has no terminal number, so it can never be named.
    TerminalNameKnopf->setEnabled(row.record->Kind != KindGap);
}

void TransactionsPage::BuchungenSheetShow()
{
    BuchungenListView->setFocus();
    const Transaction* focused = FocusedRecord();
    TerminalNameKnopf->setEnabled(focused && focused->Kind != KindGap &&
                                  BuchungenListView->selectionModel()->selectedRows().size() <= 1);
}

void TransactionsPage::BuchungenListViewDblClick()
{
    if (TerminalNameKnopf->isEnabled() && OnTerminalNameClick)
        OnTerminalNameClick();
}

int TransactionsPage::FocusedRow() const
{
    const QModelIndex current = BuchungenListView->currentIndex();
    return current.isValid() ? current.row() : -1;
}

const Transaction* TransactionsPage::FocusedRecord() const
{
    const int row = FocusedRow();
    return row < 0 || size_t(row) >= Model->Rows().size() ? nullptr : Model->Rows()[size_t(row)].record;
}

void TransactionsPage::SelectRow(int row)
{
    if (row < 0 || row >= Model->rowCount())
        return;
    const QModelIndex index = Model->index(row, 0);
    BuchungenListView->setCurrentIndex(index);
    BuchungenListView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    BuchungenListView->scrollTo(index);
}

void TransactionsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    BuchungenSheetShow();
}

bool TransactionsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BuchungenListView && event->type() == QEvent::PaletteChange)
        Model->SetPalette(BuchungenListView->palette());
    return QWidget::eventFilter(watched, event);
}

}  // namespace zentavo::ui
