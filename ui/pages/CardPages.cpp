/*
 * Builds the four-tab page widget and routes a card snapshot to its pages: the two line lists
 * through showLines, and the transactions to the table and the balance chart. transactions_ holds
 * the list that the table rows and the chart point into, so it changes only in showTransactions
 * and is cleared after the pages. shownLines turns the pages' current text into export lines, in
 * the table's order and, on request, only the selected lines.
 */
#include "ui/pages/CardPages.h"

#include "ui/pages/BalanceChart.h"
#include "ui/pages/CardDataPage.h"
#include "ui/base/Convert.h"
#include "ui/outputs/Export.h"
#include "ui/base/Pictures.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QVBoxLayout>

namespace zentavo::ui {

CardPages::CardPages(TerminalNames names, QWidget* parent)
    : QTabWidget(parent)
    , names_(std::move(names))
{
    setObjectName("pages");
    // The value column starts right of the longest label of the card data page.
    const QFontMetrics rows(rowFont());
    // One delegate serves both lists. Each row is the font's height plus 3 px, and the value
    // column starts at the advance of the widest card data label, including its colon and space.
    delegate_ =
        new TwoColumnDelegate(rows.height() + 3, rows.horizontalAdvance(QStringLiteral("maximales Guthaben: ")), this);
    auto makeLinePage = [&](const char* pageName, const char* listName, QListWidget*& list) {
        auto* page = new QWidget(this);
        page->setObjectName(pageName);
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 18, 0, 0);  // the empty strip above the list
        list = makeLineListBox(listName, delegate_, page);
        l->addWidget(list);
        return page;
    };
    cardDataPage_ = makeLinePage("cardDataPage", "cardDataList", cardDataList_);
    transactionsPage_ = new TransactionsPage(this);
    balanceChartPage_ = new BalanceChart(this);
    systemPage_ = makeLinePage("systemPage", "systemList", systemList_);
    addTab(cardDataPage_, QStringLiteral("Kartendaten"));
    addTab(transactionsPage_, QStringLiteral("Buchungen"));
    addTab(balanceChartPage_, QStringLiteral("Verlauf"));
    addTab(systemPage_, QStringLiteral("System"));

    // Screen readers announce every page by a German name.
    setAccessibleName(QStringLiteral("Seiten"));
    cardDataList_->setAccessibleName(QStringLiteral("Kartendaten"));
    systemList_->setAccessibleName(QStringLiteral("Systemdaten"));
    balanceChartPage_->setFocusPolicy(Qt::StrongFocus);  // so a keyboard and a screen reader reach the chart
    // Each listed page takes its tab caption as its accessible name; the balance chart page is not
    // in this list.
    for (QWidget* page : {cardDataPage_, static_cast<QWidget*>(transactionsPage_), systemPage_})
        page->setAccessibleName(tabText(indexOf(page)));
}

void CardPages::clear()
{
    setCurrentWidget(cardDataPage_);
    cardDataList_->clear();
    systemList_->clear();
    transactionsPage_->setTransactionColumns();
    balanceChartPage_->clear();
    // After the rows that point into it.
    transactions_.clear();
}

void CardPages::showCardData(const CardSnapshot& card, bool displayDM)
{
    showLines(*cardDataList_, cardDataLines(card, displayDM));
}

void CardPages::showSystem(const CardSnapshot& card)
{
    showLines(*systemList_, systemLines(card));
}

void CardPages::showTransactions(const CardSnapshot& card, bool displayDM)
{
    // Both pages are handed transactions_, not the snapshot's list.
    transactions_ = card.transactions;
    transactionsPage_->setTransactionColumns();
    if (!transactions_.empty()) {
        // The row icons are drawn when there are first rows to show them.
        if (!rowIconsDrawn_) {
            QList<QIcon> icons;
            for (const QImage& icon : buildListIcons())
                icons << QIcon(transparentPixmap(icon, Qt::white));
            transactionsPage_->setRowIcons(icons);
            rowIconsDrawn_ = true;
        }
        // An empty list leaves the table as setTransactionColumns emptied it, while the chart
        // below is still filled so that it can show its note.
        transactionsPage_->fill(transactions_, names_, displayDM);
    }
    balanceChartPage_->fill(transactions_, names_, displayDM);
}

QStringList CardPages::shownLines(const CardSnapshot* card, bool displayDM, bool allPages, bool selectionOnly) const
{
    // Built with the table's current order, so the exported transaction lines follow the rows as
    // the user sorted them.
    const PageLines shown = pageLines(card, displayDM, names_, transactionsPage_->order());
    ExportPages which = ExportPages::All;
    if (!allPages) {
        const QWidget* active = currentWidget();
        // The balance chart shows the transactions: copying that page copies them.
        if (active == cardDataPage_)
            which = ExportPages::CardData;
        else if (active == systemPage_)
            which = ExportPages::System;
        else
            which = ExportPages::Transactions;
    }
    if (!selectionOnly)
        return exportLines(shown, which);
    return exportLines(shown, which, [this](ExportPages page, int line) {
        switch (page) {
        case ExportPages::CardData:
            // The null check treats line numbers beyond the list's items as not selected.
            return cardDataList_->item(line) && cardDataList_->item(line)->isSelected();
        case ExportPages::System:
            return systemList_->item(line) && systemList_->item(line)->isSelected();
        default:
            return transactionsPage_->isRowSelected(line);
        }
    });
}

}  // namespace zentavo::ui
