#include "ui/pages/BalanceChart.h"

#include "geldkarte/Amount.h"
#include "ui/base/Colours.h"
#include "ui/base/Convert.h"
#include "ui/pages/TransactionsPage.h"

#include <QDate>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace zentavo::ui {

namespace {

const char* const kGapText = "gelöschte Buchung(en)";

const QDate kDayZero(1899, 12, 30);

QDate dateOf(double days)
{
    return kDayZero.addDays(qint64(std::floor(days)));
}

double daysOf(const QDate& date)
{
    return double(kDayZero.daysTo(date));
}

double shownAmount(double v, Currency card, Currency shown)
{
    if (card == shown)
        return v;
    return card == Currency::DM ? double(v / kDmPerEur) : double(v * kDmPerEur);
}

// 1, 2 or 5 times a power of ten, at least raw.
double niceStep(double raw)
{
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / magnitude;
    return (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * magnitude;
}

QString amountLabel(double v, double step, char separator)
{
    QString text = QString::number(v, 'f', step < 1 ? 2 : 0);
    text.replace('.', QChar::fromLatin1(separator));
    return text;
}

// Date ticks: every n hours, days, months or years.
enum class TimeUnit {
    Hour,
    Day,
    Month,
    Year
};
struct TimeStep {
    TimeUnit unit;
    int n;
};
const TimeStep kTimeSteps[] = {
    // clang-format off
    {TimeUnit::Hour, 1},  {TimeUnit::Hour, 2},   {TimeUnit::Hour, 3},   {TimeUnit::Hour, 6},
    {TimeUnit::Hour, 12}, {TimeUnit::Day, 1},    {TimeUnit::Day, 2},    {TimeUnit::Day, 7},
    {TimeUnit::Day, 14},  {TimeUnit::Month, 1},  {TimeUnit::Month, 2},  {TimeUnit::Month, 3},
    {TimeUnit::Month, 6}, {TimeUnit::Year, 1},   {TimeUnit::Year, 2},   {TimeUnit::Year, 5},
    {TimeUnit::Year, 10}, {TimeUnit::Year, 25},  {TimeUnit::Year, 100},
    // clang-format on
};

double approximateDays(const TimeStep& s)
{
    switch (s.unit) {
    case TimeUnit::Hour:
        return s.n / 24.0;
    case TimeUnit::Day:
        return s.n;
    case TimeUnit::Month:
        return s.n * 30.44;
    case TimeUnit::Year:
        return s.n * 365.25;
    }
    return s.n;
}

QString dateLabel(const QDate& d, TimeUnit unit)
{
    // German whatever the user's locale: every other text of the program is.
    static const QLocale german(QLocale::German, QLocale::Germany);
    switch (unit) {
    case TimeUnit::Hour:
    case TimeUnit::Day:
        return d.toString(QStringLiteral("dd.MM.yyyy"));
    case TimeUnit::Month:
        return german.toString(d, QStringLiteral("MMM yyyy"));
    case TimeUnit::Year:
        return d.toString(QStringLiteral("yyyy"));
    }
    return {};
}

// The first tick date not before the day `from`: weeks start on Mondays,
// months and years on their first day, aligned to multiples of the step.
QDate firstTick(double from, const TimeStep& s)
{
    QDate d = dateOf(std::ceil(from));
    switch (s.unit) {
    case TimeUnit::Hour:  // counted in whole hours by ticksOf
        return d;
    case TimeUnit::Day:
        if (s.n == 7 || s.n == 14) {
            while (d.dayOfWeek() != Qt::Monday || (s.n == 14 && (d.weekNumber() % 2) != 0))
                d = d.addDays(1);
        } else {
            while (qint64(daysOf(d)) % s.n != 0)
                d = d.addDays(1);
        }
        return d;
    case TimeUnit::Month:
        if (d.day() != 1)
            d = QDate(d.year(), d.month(), 1).addMonths(1);
        while ((d.month() - 1) % s.n != 0)
            d = d.addMonths(1);
        return d;
    case TimeUnit::Year:
        if (d.dayOfYear() != 1)
            d = QDate(d.year() + 1, 1, 1);
        while (d.year() % s.n != 0)
            d = d.addYears(1);
        return d;
    }
    return d;
}

QDate nextTick(const QDate& d, const TimeStep& s)
{
    switch (s.unit) {
    case TimeUnit::Hour:  // counted in whole hours by ticksOf
        return d;
    case TimeUnit::Day:
        return d.addDays(s.n);
    case TimeUnit::Month:
        return d.addMonths(s.n);
    case TimeUnit::Year:
        return d.addYears(s.n);
    }
    return d;
}

// The moments of one step from timeFrom to timeTo, with their labels. Hours
// count from midnight, which is labelled with its date, so that the day of
// the times of day is always on the axis too.
std::vector<ChartTick> ticksOf(const TimeStep& s, const BalanceChartGeometry& g)
{
    std::vector<ChartTick> ticks;
    auto add = [&](double value, QString label) { ticks.push_back({g.xFor(value), value, std::move(label)}); };
    if (s.unit == TimeUnit::Hour) {
        // In whole hours, so that midnight is a whole number of days again.
        for (auto hour = qint64(std::ceil(g.timeFrom * 24 / s.n)) * s.n; hour / 24.0 <= g.timeTo; hour += s.n) {
            const double value = hour / 24.0;
            if (hour % 24 == 0)
                add(value, dateLabel(dateOf(value), TimeUnit::Day));
            else
                add(value, QString::asprintf("%02d:00", int(hour % 24)));
        }
        return ticks;
    }
    for (QDate d = firstTick(g.timeFrom, s); daysOf(d) <= g.timeTo; d = nextTick(d, s))
        add(daysOf(d), dateLabel(d, s.unit));
    return ticks;
}

// Whether every label, centred under its tick, stays at least two
// characters away from its neighbours.
bool labelsStandApart(const std::vector<ChartTick>& ticks, const QFontMetricsF& fm)
{
    const double spacing = fm.averageCharWidth() * 2;
    for (size_t i = 1; i < ticks.size(); ++i) {
        const double left = ticks[i].pos - fm.horizontalAdvance(ticks[i].label) / 2;
        const double previousRight = ticks[i - 1].pos + fm.horizontalAdvance(ticks[i - 1].label) / 2;
        if (left < previousRight + spacing)
            return false;
    }
    return true;
}

// The finest date ticks whose labels stand apart at the chart's width: at
// least two of them if any step gives two, else the single label that fits.
std::vector<ChartTick> timeTicks(const BalanceChartGeometry& g, const QFontMetricsF& fm, double chartWidth)
{
    // No label is narrower than four digits: a step with twice as many ticks
    // as such labels fit side by side is not worth laying out.
    const double most = g.plot.width() / fm.horizontalAdvance(QStringLiteral("0000")) * 2;
    std::vector<ChartTick> single;
    for (const TimeStep& s : kTimeSteps) {
        if ((g.timeTo - g.timeFrom) / approximateDays(s) > most)
            continue;
        std::vector<ChartTick> ticks = ticksOf(s, g);
        // A label at the very edge of the plot may be wider than the margin.
        std::erase_if(ticks, [&](const ChartTick& t) {
            const double half = fm.horizontalAdvance(t.label) / 2;
            return t.pos - half < 0 || t.pos + half > chartWidth;
        });
        if (ticks.empty() || !labelsStandApart(ticks, fm))
            continue;
        if (ticks.size() >= 2)
            return ticks;
        if (single.empty())
            single = std::move(ticks);
    }
    return single;
}

QPolygonF markShape(QPointF c, TransactionKind kind, double r)
{
    const double x = c.x(), y = c.y();
    if (kind == TransactionKind::Load)  // pointing up: the balance rose
        return QPolygonF({QPointF(x, y - r * 1.2), QPointF(x + r, y + r * 0.8), QPointF(x - r, y + r * 0.8)});
    if (kind == TransactionKind::Debit)
        return QPolygonF({QPointF(x, y + r * 1.2), QPointF(x + r, y - r * 0.8), QPointF(x - r, y - r * 0.8)});
    return QPolygonF({QPointF(x, y - r), QPointF(x + r, y), QPointF(x, y + r), QPointF(x - r, y)});
}

// The colours of the transactions page, so that a marker and its row agree.
QColor markColour(TransactionKind kind, const QPalette& palette)
{
    const AmountKind amount = kind == TransactionKind::Load ? AmountKind::Load
        : kind == TransactionKind::Debit                    ? AmountKind::Debit
                                                            : AmountKind::Gap;
    return amountColour(amount, palette);
}

// What a marker covers, its outline included.
QRectF markBounds(QPointF at)
{
    const double w = kMarkRadius + 1, h = kMarkRadius * 1.2 + 1;
    return QRectF(at.x() - w, at.y() - h, 2 * w, 2 * h);
}

// The labels of gaps are set a little smaller than the chart's other texts.
QFont gapLabelFont(const QFont& font)
{
    QFont small = font;
    if (small.pixelSize() > 0)
        small.setPixelSize(std::max(8, small.pixelSize() - 1));
    else
        small.setPointSizeF(small.pointSizeF() * 0.9);
    return small;
}

QString axisTitle(bool dm)
{
    return dm ? QStringLiteral("Kartenguthaben in DM") : QStringLiteral("Kartenguthaben in EUR");
}

// Where the line comes from before entry i: the previous marker, or for
// the first entry the empty card at the same moment.
QPointF lineStart(const BalanceChartGeometry& g, const std::vector<ChartEntry>& entries, size_t i)
{
    if (i > 0)
        return g.marks[i - 1].at;
    return QPointF(g.xFor(entries[0].timestamp), g.yFor(0));
}

// Places for a gap's label beside the middle of its dashed line, best first.
// First the corner the line leaves free: left of a rising line above it, or
// right of it below; the other way round for a falling line. Then the other
// corners, then further up or down beside the line, nearest first.
std::vector<QRectF> gapLabelPlaces(const BalanceChartGeometry& g, QPointF from, QPointF to, QSizeF size)
{
    const QPointF mid = (from + to) / 2;
    const double w = size.width(), h = size.height();
    const bool rising = to.y() < from.y();
    const bool leftSide = mid.x() - w - 4 >= g.plot.left() + 2;
    const bool above = rising == leftSide;
    auto place = [&](bool left, bool up, double shift) {
        QRectF box(left ? mid.x() - w - 4 : mid.x() + 6, up ? mid.y() - h - 2 : mid.y() + 2, w, h);
        box.moveTop(std::clamp(box.top() + shift, g.plot.top(), g.plot.bottom() - h));
        return box;
    };
    std::vector<QRectF> places = {place(leftSide, above, 0), place(leftSide, !above, 0), place(!leftSide, above, 0),
                                  place(!leftSide, !above, 0)};
    for (double shift = h; shift < g.plot.height(); shift += h)
        for (const bool left : {leftSide, !leftSide})
            for (const double direction : {above ? -1.0 : 1.0, above ? 1.0 : -1.0})
                places.push_back(place(left, above, direction * shift));
    return places;
}

// One label for each run of gaps at one moment, which draws one dashed line,
// in the first place that is inside the plot and clear of every marker and
// every other label. A gap with no such place goes without a label: the
// legend still tells what the blue dashed line means.
std::vector<QRectF> gapLabels(const BalanceChartGeometry& g, const std::vector<ChartEntry>& entries,
                              const QFontMetricsF& sm)
{
    const QSizeF size(sm.horizontalAdvance(QString::fromUtf8(kGapText)) + 6, sm.height() + 2);
    auto isFree = [&](const QRectF& box, const std::vector<QRectF>& taken) {
        if (!g.plot.contains(box))
            return false;
        auto meets = [&](const QRectF& other) { return box.intersects(other); };
        auto meetsMark = [&](const ChartMark& m) { return meets(markBounds(m.at)); };
        return std::none_of(taken.begin(), taken.end(), meets) &&
            std::none_of(g.marks.begin(), g.marks.end(), meetsMark);
    };
    std::vector<QRectF> labels;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind != TransactionKind::Gap)
            continue;
        const QPointF from = lineStart(g, entries, i);
        size_t last = i;
        while (last + 1 < entries.size() && entries[last + 1].kind == TransactionKind::Gap &&
               std::abs(g.marks[last + 1].at.x() - g.marks[i].at.x()) < kMarkRadius)
            ++last;
        for (const QRectF& box : gapLabelPlaces(g, from, g.marks[last].at, size)) {
            if (isFree(box, labels)) {
                labels.push_back(box);
                break;
            }
        }
        i = last;
    }
    return labels;
}

}  // namespace

double BalanceChartGeometry::xFor(double timestamp) const
{
    return plot.left() + (timestamp - timeFrom) / (timeTo - timeFrom) * plot.width();
}

double BalanceChartGeometry::yFor(double amount) const
{
    return plot.bottom() - (amount - amountFrom) / (amountTo - amountFrom) * plot.height();
}

int BalanceChartGeometry::markAt(QPointF point) const
{
    for (size_t i = marks.size(); i-- > 0;) {
        const QPointF d = point - marks[i].at;
        if (std::hypot(d.x(), d.y()) <= kMarkRadius + 2)
            return int(i);
    }
    return -1;
}

BalanceChartGeometry layoutBalanceChart(const std::vector<ChartEntry>& entries, QSize size, const QFont& font,
                                        char decimalSeparator)
{
    BalanceChartGeometry g;
    if (entries.empty())
        return g;
    const QFontMetricsF fm(font);
    const double top = fm.height() * 2 + 4;  // the axis title and legend above
    const double bottom = fm.height() + 12;  // the date labels below
    const double dateHalf = fm.horizontalAdvance(QStringLiteral("00.00.0000")) / 2;
    const double plotHeight = std::max(10.0, size.height() - top - bottom);

    // Amounts from zero, so the height of a step is the size of the transaction.
    double highest = 0;
    for (const ChartEntry& e : entries)
        highest = std::max(highest, e.balance);
    if (highest <= 0)
        highest = 1;
    const double wanted = std::max(2.0, std::floor(plotHeight / (fm.height() * 2.2)));
    const double step = std::max(0.01, niceStep(highest * 1.04 / wanted));
    g.amountFrom = 0;
    g.amountTo = step * std::ceil(highest * 1.04 / step);
    double labelWidth = 0;
    for (int k = 0; k * step <= g.amountTo + step / 2; ++k) {
        ChartTick t;
        t.value = k * step;
        t.label = amountLabel(t.value, step, decimalSeparator);
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(t.label));
        g.amountTicks.push_back(t);
    }

    const double left = std::max(labelWidth + 14, dateHalf + 4);
    const double right = dateHalf + 6;
    g.plot = QRectF(left, top, std::max(10.0, size.width() - left - right), plotHeight);
    for (ChartTick& t : g.amountTicks)
        t.pos = g.yFor(t.value);

    double first = entries.front().timestamp, last = first;
    for (const ChartEntry& e : entries) {
        first = std::min(first, e.timestamp);
        last = std::max(last, e.timestamp);
    }
    // Some room on both sides, so that the first and last markers stand free.
    const double pad = std::max((last - first) * 0.04, 1.0);
    g.timeFrom = first - pad;
    g.timeTo = last + pad;
    g.timeTicks = timeTicks(g, fm, size.width());

    for (const ChartEntry& e : entries)
        g.marks.push_back({QPointF(g.xFor(e.timestamp), g.yFor(e.balance)), e.kind});
    g.gapLabels = gapLabels(g, entries, QFontMetricsF(gapLabelFont(font)));
    return g;
}

std::vector<ChartEntry> chartEntries(const TransactionList& list, bool shownDM)
{
    std::vector<ChartEntry> out;
    out.reserve(list.size());
    for (const Transaction& r : list)
        out.push_back({r.timestamp, shownAmount(r.balance, list.currency(), shownCurrency(shownDM)), r.kind, &r});
    return out;
}

QString chartTip(const Transaction& record, const AmountView& view,
                 const std::function<QString(const QString&)>& terminalName)
{
    const TransactionRow row = makeTransactionRow(record, view, terminalName);
    QStringList tip{row.operation};
    if (!row.dateTime.isEmpty())
        tip << row.dateTime;
    tip << QStringLiteral("Buchungsbetrag: ") + row.amount;
    tip << QStringLiteral("Kartenguthaben: ") + row.balance;
    if (!row.terminalNumber.isEmpty())
        tip << QStringLiteral("Terminalnummer: ") + row.terminalNumber;
    if (!row.terminalName.isEmpty())
        tip << QStringLiteral("Terminalname: ") + row.terminalName;
    return tip.join('\n');
}

BalanceChart::BalanceChart(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("balanceChartPage");
    setAccessibleName(QStringLiteral("Verlauf des Kartenguthabens"));
    setAutoFillBackground(false);
}

void BalanceChart::fill(const TransactionList& list, const std::function<QString(const QString&)>& terminalName,
                        bool shownDM)
{
    entries_ = chartEntries(list, shownDM);
    terminalName_ = terminalName;
    view_ = amountView(list.currency(), shownDM);
    filled_ = true;
    update();
}

void BalanceChart::clear()
{
    entries_.clear();
    filled_ = false;
    update();
}

BalanceChartGeometry BalanceChart::geometry() const
{
    return layoutBalanceChart(entries_, size(), font(), decimalSeparator());
}

void BalanceChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    if (!filled_)
        return;
    const QColor text = palette().color(QPalette::Text);
    const QColor gapColour = markColour(TransactionKind::Gap, palette());
    if (entries_.empty()) {
        p.setPen(text);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Keine Buchungen vorhanden."));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const BalanceChartGeometry g = geometry();
    const QFontMetricsF fm(font());
    QColor faint = text;
    faint.setAlphaF(0.12f);
    QColor axis = text;
    axis.setAlphaF(0.55f);

    // Title and legend in the strip above the plot.
    const double titleY = fm.ascent() + 4;
    p.setPen(text);
    p.drawText(QPointF(6, titleY), axisTitle(view_.shown == Currency::DM));
    struct LegendItem {
        TransactionKind kind;
        QString label;
    };
    const LegendItem legend[] = {{TransactionKind::Load, QStringLiteral("Laden")},
                                 {TransactionKind::Debit, QStringLiteral("Abbuchen")},
                                 {TransactionKind::Gap, QString::fromUtf8(kGapText)}};
    // A gap's sample is its dashed line with the marker on it.
    auto sampleWidth = [](TransactionKind kind) {
        return kind == TransactionKind::Gap ? 5 * kMarkRadius : 2 * kMarkRadius;
    };
    double legendWidth = 0;
    for (const LegendItem& item : legend)
        legendWidth += sampleWidth(item.kind) + 5 + fm.horizontalAdvance(item.label) + 16;
    double lx = g.plot.right() - legendWidth + 16;
    if (lx > fm.horizontalAdvance(axisTitle(view_.shown == Currency::DM)) + 26) {
        for (const LegendItem& item : legend) {
            const double w = sampleWidth(item.kind);
            const QPointF c(lx + w / 2, titleY - fm.ascent() / 2 + 1);
            if (item.kind == TransactionKind::Gap) {
                p.setPen(QPen(gapColour, 1.5, Qt::DashLine));
                p.drawLine(QPointF(lx, c.y() + 3), QPointF(lx + w, c.y() - 3));
            }
            p.setPen(QPen(palette().color(QPalette::Base), 1));
            p.setBrush(markColour(item.kind, palette()));
            p.drawPolygon(markShape(item.kind == TransactionKind::Gap ? QPointF(lx + w, c.y() - 3) : c, item.kind,
                                    kMarkRadius - 1));
            p.setPen(text);
            p.drawText(QPointF(lx + w + 5, titleY), item.label);
            lx += w + 5 + fm.horizontalAdvance(item.label) + 16;
        }
    }

    // Grid and axes.
    for (const ChartTick& t : g.amountTicks) {
        p.setPen(QPen(faint, 1));
        p.drawLine(QPointF(g.plot.left(), t.pos), QPointF(g.plot.right(), t.pos));
        p.setPen(text);
        p.drawText(QRectF(0, t.pos - fm.height() / 2, g.plot.left() - 8, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, t.label);
    }
    for (const ChartTick& t : g.timeTicks) {
        p.setPen(QPen(faint, 1));
        p.drawLine(QPointF(t.pos, g.plot.top()), QPointF(t.pos, g.plot.bottom()));
        p.setPen(QPen(axis, 1));
        p.drawLine(QPointF(t.pos, g.plot.bottom()), QPointF(t.pos, g.plot.bottom() + 4));
        const double w = fm.horizontalAdvance(t.label);
        p.setPen(text);
        p.drawText(QPointF(t.pos - w / 2, g.plot.bottom() + 6 + fm.ascent()), t.label);
    }
    p.setPen(QPen(axis, 1));
    p.drawLine(g.plot.bottomLeft(), g.plot.bottomRight());
    p.drawLine(g.plot.bottomLeft(), g.plot.topLeft());

    // The balance: known steps solid, the unknown way across a gap dashed.
    QPainterPath steps;
    QPolygonF area;
    std::vector<std::pair<QPointF, QPointF>> gaps;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const QPointF from = lineStart(g, entries_, i);
        const QPointF to = g.marks[i].at;
        if (i == 0)
            area << QPointF(from.x(), g.plot.bottom()) << from;
        if (entries_[i].kind == TransactionKind::Gap) {
            gaps.emplace_back(from, to);
            area << to;
            continue;
        }
        const QPointF corner(to.x(), from.y());
        if (i == 0 || entries_[i - 1].kind == TransactionKind::Gap)
            steps.moveTo(from);
        steps.lineTo(corner);
        steps.lineTo(to);
        area << corner << to;
    }
    // The balance stays until the next transaction.
    const QPointF end(g.plot.right(), g.marks.back().at.y());
    if (entries_.back().kind == TransactionKind::Gap)
        steps.moveTo(g.marks.back().at);
    steps.lineTo(end);
    area << end << QPointF(end.x(), g.plot.bottom());

    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(0.10f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(area);
    QColor line = text;
    line.setAlphaF(0.8f);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(line, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(steps);

    p.setPen(QPen(gapColour, 2, Qt::DashLine, Qt::FlatCap));
    for (const auto& [from, to] : gaps)
        p.drawLine(from, to);
    p.setFont(gapLabelFont(font()));
    for (const QRectF& box : g.gapLabels) {
        QColor back = palette().color(QPalette::Base);
        back.setAlphaF(0.85f);
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(box, 3, 3);
        p.setPen(gapColour);
        p.drawText(box, Qt::AlignCenter, QString::fromUtf8(kGapText));
    }
    p.setFont(font());

    p.setPen(QPen(palette().color(QPalette::Base), 1));
    for (const ChartMark& m : g.marks) {
        p.setBrush(markColour(m.kind, palette()));
        p.drawPolygon(markShape(m.at, m.kind, kMarkRadius));
    }
}

bool BalanceChart::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const BalanceChartGeometry g = geometry();
    const int i = g.markAt(help->pos());
    if (i < 0) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QPointF c = g.marks[size_t(i)].at;
    const int r = int(kMarkRadius) + 2;
    // Plain text: a terminal name is the user's, and no markup.
    QToolTip::showText(
        help->globalPos(),
        Qt::convertFromPlainText(chartTip(*entries_[size_t(i)].record, view_, terminalName_), Qt::WhiteSpaceNoWrap),
        this, QRect(int(c.x()) - r, int(c.y()) - r, 2 * r + 1, 2 * r + 1));
    return true;
}

}  // namespace zentavo::ui
