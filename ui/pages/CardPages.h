#pragma once
// The main window's four pages, filled from a card snapshot: "Kartendaten",
// "Buchungen", "Verlauf" (the balance over time) and "System". They show one
// card at a time, in the currency and with the terminal names they are given;
// the window decides when.

#include "session/CardSnapshot.h"
#include "transactions/TransactionList.h"
#include "ui/pages/TransactionsPage.h"

#include <QListWidget>
#include <QStringList>
#include <QTabWidget>

namespace zentavo::ui {

class BalanceChart;
class TwoColumnDelegate;

class CardPages : public QTabWidget {
    Q_OBJECT
public:
    CardPages(TerminalNames names, QWidget* parent = nullptr);

    // Empties every page and brings the card data page to the top.
    void clear();
    // The card data page, when the purse's account and amounts are read.
    void showCardData(const CardSnapshot& card, bool displayDM);
    bool cardDataShown() const { return cardDataList_->count() > 0; }
    // The transactions and the balance chart; the table keeps its order.
    void showTransactions(const CardSnapshot& card, bool displayDM);
    // The version and the error log, as far as they were read.
    void showSystem(const CardSnapshot& card);

    // The text of the pages as shown (currency, the table's order): the page
    // on top, or all of them; with selectionOnly only the selected lines.
    QStringList shownLines(const CardSnapshot* card, bool displayDM, bool allPages, bool selectionOnly) const;

    TransactionsPage& transactionsPage() { return *transactionsPage_; }
    QWidget* cardDataPage() const { return cardDataPage_; }

private:
    TerminalNames names_;
    TwoColumnDelegate* delegate_;
    QWidget* cardDataPage_;
    TransactionsPage* transactionsPage_;
    BalanceChart* balanceChartPage_;
    QWidget* systemPage_;
    QListWidget* cardDataList_;
    QListWidget* systemList_;
    // The transactions shown, in the currency shown: the table's rows point
    // into them.
    TransactionList transactions_;
    bool rowIconsDrawn_ = false;
};

}  // namespace zentavo::ui
