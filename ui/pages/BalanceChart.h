#pragma once
// The page "Verlauf": the card balance over time, drawn from the transaction
// list as a step line with a marker per record. Where the chain misses
// transactions the line is dashed, since nobody knows when the balance moved.
//
// Where everything goes is worked out by layoutBalanceChart, apart from the
// painting, so that the picture's structure can be checked without pixels.

#include "transactions/ShownText.h"
#include "transactions/TransactionList.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace zentavo::ui {

// One record as the chart sees it.
struct ChartEntry {
    double timestamp = 0;  // days since 30.12.1899
    double balance = 0;    // after the record, in the display currency
    TransactionKind kind = TransactionKind::Load;
    const Transaction* record = nullptr;  // in the list the chart shows
};

// A mark's tooltip: the texts of the record's row on the transactions page,
// one per line.
QString chartTip(const Transaction& record, const AmountView& view,
                 const std::function<QString(const QString&)>& terminalName);

// A label on an axis: pos is x on the time axis, y on the amount axis.
struct ChartTick {
    double pos = 0;
    double value = 0;  // days, or an amount in the display currency
    QString label;
};

struct ChartMark {
    QPointF at;  // centre of the marker
    TransactionKind kind = TransactionKind::Load;
};

struct BalanceChartGeometry {
    QRectF plot;                          // inside the axes
    double timeFrom = 0, timeTo = 0;      // days at the plot's left and right edges
    double amountFrom = 0, amountTo = 0;  // at its bottom and top edges
    std::vector<ChartTick> timeTicks;
    std::vector<ChartTick> amountTicks;
    std::vector<ChartMark> marks;  // one per entry, in list order
    // The boxes of the labels "gelöschte Buchung(en)" beside the dashed lines,
    // clear of every marker and of each other.
    std::vector<QRectF> gapLabels;

    double xFor(double timestamp) const;
    double yFor(double amount) const;
    // The marker under the point (the one drawn last, if several), or -1.
    int markAt(QPointF point) const;
};

constexpr double kMarkRadius = 5.0;

// The layout for a chart of the given size whose texts are set in font;
// decimalSeparator goes into the amount labels. No entries: no plot.
BalanceChartGeometry layoutBalanceChart(const std::vector<ChartEntry>& entries, QSize size, const QFont& font,
                                        char decimalSeparator);

// The list's records in list order, balances converted as the records' own
// currency flags say. The entries point into the list.
// The list's records at their balances, shown in DM when shownDM, otherwise in EUR.
std::vector<ChartEntry> chartEntries(const TransactionList& list, bool shownDM);

class BalanceChart : public QWidget {
    Q_OBJECT
public:
    explicit BalanceChart(QWidget* parent = nullptr);

    // Draws the list in DM when shownDM, otherwise in EUR; an empty list
    // shows the note "Keine Buchungen vorhanden.". The list must stay while
    // it is shown: a mark's tooltip is made from its record when it is asked for.
    void fill(const TransactionList& list, const std::function<QString(const QString&)>& terminalName, bool shownDM);
    // No card: nothing at all.
    void clear();

    const std::vector<ChartEntry>& entries() const { return entries_; }
    bool showsNote() const { return filled_ && entries_.empty(); }
    bool shownInDM() const { return view_.shown == Currency::DM; }
    // For the widget's current size.
    BalanceChartGeometry geometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<ChartEntry> entries_;
    std::function<QString(const QString&)> terminalName_;
    bool filled_ = false;
    AmountView view_{Currency::DM, Currency::EUR, ','};
};

}  // namespace zentavo::ui
