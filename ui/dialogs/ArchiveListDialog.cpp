/*
 * Lists the card archives in a tree widget and returns the one the user opens; askCardCurrency
 * asks which currency a card keeps. archiveRowTexts makes the seven cell texts of one archive.
 * choose refills the list, keeps baseNames_ in the same order as the top-level items, widens the
 * box to fit, runs it modally and returns chosen_. openChosen, reached from the Open button or an
 * activated row, maps the current item's index to its base name and accepts. Unreadable archives
 * appear as disabled rows that cannot be opened.
 */
#include "ui/dialogs/ArchiveListDialog.h"

#include "geldkarte/Amount.h"
#include "geldkarte/Timestamp.h"
#include "ui/base/CardLines.h"
#include "ui/base/Convert.h"
#include "ui/base/FileProblem.h"
#include "ui/base/ListLook.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace zentavo::ui {

namespace {

// Seven headers; archiveRowTexts returns its texts in this order.
const char* const kColumns[] = {"Konto",  "BLZ", "Buchungen", "erste Buchung", "letzte Buchung", "letztes Guthaben",
                                "Hinweis"};
// The transaction count and the last balance.
constexpr int kNumberColumns[] = {2, 5};  // right-aligned
constexpr int kNoteColumn = 6;

}  // namespace

QStringList archiveRowTexts(const ArchiveSummary& archive, std::optional<Currency> currency)
{
    QStringList texts{toQ(archive.accountNumber), toQ(archive.bankCode)};
    // Two names, four empty cells and the reason still make seven texts.
    if (!archive.readable())
        return texts << QString() << QString() << QString() << QString()
                     << (archive.read.error == FileError::NoLineReadable ? QStringLiteral("keine Zeile lesbar")
                                                                         : QStringLiteral("nicht lesbar"));
    texts << QString::number(archive.transactions);
    // Without transactions the dates and balance are left empty.
    const bool dated = archive.transactions > 0;
    texts << (dated ? toQ(dateText(archive.firstTimestamp)) : QString());
    texts << (dated ? toQ(dateText(archive.lastTimestamp)) : QString());
    QString balance;
    if (dated) {
        // Without a known currency the number alone: it cannot be converted.
        const AmountView asKept{currency.value_or(Currency::EUR), currency.value_or(Currency::EUR), decimalSeparator()};
        balance = toQ(currency ? amountText(archive.lastBalance, asKept) : amountNumber(archive.lastBalance, asKept));
    }
    texts << balance;
    QStringList notes;
    // 1 gives "1 Zeile unlesbar", 3 gives "3 Zeilen unlesbar".
    if (archive.unreadableLines > 0)
        notes << (archive.unreadableLines == 1 ? QStringLiteral("1 Zeile unlesbar")
                                               : QStringLiteral("%1 Zeilen unlesbar").arg(archive.unreadableLines));
    if (!currency)
        notes << QString::fromUtf8("Währung nicht bekannt");
    // The notes, joined by "; "; empty when there are none.
    return texts << notes.join(QStringLiteral("; "));
}

std::optional<Currency> askCardCurrency(const QString& accountNumber, QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Zentavo"),
                    QString::fromUtf8("In welcher Währung führt diese Karte ihr Guthaben?"), QMessageBox::NoButton,
                    parent);
    box.setObjectName("cardCurrencyQuestion");
    box.setInformativeText(
        QString::fromUtf8("Karte %1: Ihr Archiv verzeichnet keine Währung. Zentavo merkt sich Ihre Antwort.")
            .arg(accountNumber));
    QPushButton* dm = box.addButton(QStringLiteral("DM"), QMessageBox::AcceptRole);
    dm->setObjectName("dmButton");
    QPushButton* eur = box.addButton(QStringLiteral("EUR"), QMessageBox::AcceptRole);
    eur->setObjectName("eurButton");
    box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole)->setObjectName("cancelButton");
    // Enter picks EUR.
    box.setDefaultButton(eur);
    box.exec();
    // Cancel, Escape or closing the window click neither button and give nullopt.
    if (box.clickedButton() == dm)
        return Currency::DM;
    if (box.clickedButton() == eur)
        return Currency::EUR;
    return std::nullopt;
}

ArchiveListDialog::ArchiveListDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("archiveListDialog");
    setWindowTitle(QStringLiteral("Kartenarchive"));
    resize(720, 320);
    auto* layout = new QVBoxLayout(this);

    list_ = new QTreeWidget(this);
    list_->setObjectName("archiveList");
    list_->setAccessibleName(QStringLiteral("Kartenarchive"));
    list_->setRootIsDecorated(false);
    useListLook(*list_);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    QStringList heads;
    for (const char* column : kColumns)
        heads << QString::fromUtf8(column);
    list_->setHeaderLabels(heads);
    for (int column : kNumberColumns)
        list_->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    list_->header()->setStretchLastSection(true);
    layout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(this);
    openButton_ = buttons->addButton(QString::fromUtf8("Ö&ffnen"), QDialogButtonBox::AcceptRole);
    openButton_->setObjectName("openArchiveButton");
    cancelButton_ = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancelButton_->setObjectName("cancelButton");
    layout->addWidget(buttons);

    connect(openButton_, &QPushButton::clicked, this, &ArchiveListDialog::openChosen);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // openChosen ignores disabled rows, so activating an unreadable archive does nothing.
    connect(list_, &QTreeWidget::itemActivated, this, [this] { openChosen(); });  // Enter, double click
    // Open is enabled only while the current row is an enabled one.
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { openButton_->setEnabled(item && !item->isDisabled()); });
}

std::optional<std::string>
ArchiveListDialog::choose(const std::vector<ArchiveSummary>& archives,
                          const std::function<std::optional<Currency>(const std::string& baseName)>& currency)
{
    // Every call starts from an empty list and no choice, so the dialog can be reused.
    list_->clear();
    baseNames_.clear();
    chosen_.reset();
    QTreeWidgetItem* first = nullptr;
    for (const ArchiveSummary& archive : archives) {
        // The currency callback is called once per archive with its base name.
        auto* item = new QTreeWidgetItem(list_, archiveRowTexts(archive, currency(archive.baseName)));
        for (int column : kNumberColumns)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        item->setDisabled(!archive.readable());
        // The note's full words: why the archive cannot be read, how many lines.
        if (!archive.readable())
            item->setToolTip(kNoteColumn, archiveUnreadableText(archive.path, archive.read).replace('|', ' '));
        else if (archive.unreadableLines > 0)
            item->setToolTip(kNoteColumn, unreadableLinesText(archive.unreadableLines));
        // Unreadable archives are recorded too, keeping index i of baseNames_ equal to top-level
        // item i.
        baseNames_.push_back(archive.baseName);
        // The first readable archive becomes current; if there is none, Open stays disabled.
        if (!first && archive.readable())
            first = item;
    }
    int width = 0;
    for (int column = 0; column < list_->columnCount(); ++column) {
        list_->resizeColumnToContents(column);
        width += list_->columnWidth(column);
    }
    // Wide enough for every note, as far as the screen allows.
    const int frame = this->width() - list_->viewport()->width();
    // Without a screen, a 1024 x 768 area is assumed.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // Example: 900 pixels of columns and a 40-pixel frame give 948 on a 1920-wide screen; narrow
    // contents still get 720.
    resize(std::clamp(width + frame + 8, 720, screen.width() - 40), height());
    list_->setCurrentItem(first);
    openButton_->setEnabled(first != nullptr);
    openButton_->setDefault(true);
    list_->setFocus();
    exec();
    // Stays nullopt when the dialog was cancelled.
    return chosen_;
}

void ArchiveListDialog::openChosen()
{
    QTreeWidgetItem* item = list_->currentItem();
    if (!item || item->isDisabled())
        return;
    // Relies on items and baseNames_ being in the same order, as choose builds them.
    chosen_ = baseNames_[size_t(list_->indexOfTopLevelItem(item))];
    accept();
}

}  // namespace zentavo::ui
