// The labels of the balance chart over short and long histories: the dates
// under the plot and the labels of missing entries, checked on the layout
// with the font the chart paints in.

#include "tests/testkit/testkit.h"
#include "geldkarte/Timestamp.h"
#include "ui/pages/BalanceChart.h"

#include <QDate>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zentavo;
using namespace zentavo::ui;

namespace {

// Origin of the day count the chart's timestamps use, so daysTo from it turns a date into its
// whole-day value; 1 January 1900 is 2 days on.
const QDate kDayZero(1899, 12, 30);

// Builds a timestamp with makeTimestamp, with minute and second zero unless given, so each table
// row stays on one line; at(2003, 3, 19, 8) is 8:00 that day.
double at(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return makeTimestamp(year, month, day, hour, minute, second);
}

// The moment a date label names, in days since 30.12.1899: a year or a month
// from its first day, a date from its midnight, a time of day ("06:00") on
// the day the tick stands in. NAN for a label that names no moment.
double labelMoment(const QString& label, double tickDays)
{
    // The patterns are static, so they are built once for all calls; each is anchored at both
    // ends, so no label matches two of them and the order of the checks below does not change the
    // result.
    static const QRegularExpression year("^(\\d{4})$");
    static const QRegularExpression month(
        QString::fromUtf8("^(Jan|Feb|März|Apr|Mai|Juni|Juli|Aug|Sept|Okt|Nov|Dez)\\.? (\\d{4})$"));
    static const QRegularExpression date("^(\\d\\d)\\.(\\d\\d)\\.(\\d{4})$");
    static const QRegularExpression time("^(\\d\\d):(\\d\\d)$");
    // Must list the names in the same order as the alternation above; indexOf gives 0 to 11, and
    // +1 turns that into the month number, so "März 2003" maps to 1 March 2003.
    static const QStringList months =
        QString::fromUtf8("Jan Feb März Apr Mai Juni Juli Aug Sept Okt Nov Dez").split(' ');
    if (const auto m = year.match(label); m.hasMatch())
        return kDayZero.daysTo(QDate(m.captured(1).toInt(), 1, 1));
    if (const auto m = month.match(label); m.hasMatch())
        return kDayZero.daysTo(QDate(m.captured(2).toInt(), int(months.indexOf(m.captured(1))) + 1, 1));
    // A date is written day.month.year, so the captures are passed to QDate in reverse order.
    if (const auto m = date.match(label); m.hasMatch())
        return kDayZero.daysTo(QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()));
    // A time of day carries no date, so the midnight comes from the tick's own value: on tick
    // 37700.25, "06:00" gives 37700 + 360 / 1440 = 37700.25; only the time part of such a label is
    // checked against the tick.
    if (const auto m = time.match(label); m.hasMatch())
        return std::floor(tickDays) + (m.captured(1).toInt() * 60 + m.captured(2).toInt()) / 1440.0;
    // NAN never compares near, so a label in any other form fails the EXPECT_NEAR in the test.
    return NAN;
}

// One layout to check: the span of two transactions, the chart width, the font size, and the
// patterns the date labels must match.
struct TickCase {
    const char* name;
    double first, last;  // the oldest and the newest transaction
    // Chart width in pixels; every label must also end within it, while the height stays 300.
    int width;
    int fontPixels;
    const char* unit;   // every date label matches
    const char* shows;  // at least one label matches
};
// googletest prints a parameter through PrintTo in failure messages; only the case name is
// printed.
void PrintTo(const TickCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const kYears = "^\\d{4}$";
// An optional non-digit prefix and a space before a four-digit year, so "Jan 2003" and "2003" both
// match.
const char* const kMonthsOrYears = "^(\\D+ )?\\d{4}$";
// Either a time of day or a full date, so a one-day axis may mix the two.
const char* const kHoursOrDays = "^(\\d\\d:\\d\\d|\\d\\d\\.\\d\\d\\.\\d{4})$";
const char* const kDays = "^\\d\\d\\.\\d\\d\\.\\d{4}$";
const char* const kHours = "^\\d\\d:\\d\\d$";
const char* const kDate = "\\d{4}$";  // not only times of day

// The same span is checked at several widths or font sizes: at 600 pixels and 13 pixels the
// one-day case must show hours, but narrower or in a larger font it must show a date.
const TickCase kTickCases[] = {
    // clang-format off
    // name                             first                last                  width font unit            shows
    {"twenty years on a narrow chart",  at(1999, 1, 4, 9),   at(2019, 6, 28, 17),  360,  13,  kYears,         kYears},
    {"twenty years on a wide chart",    at(1999, 1, 4, 9),   at(2019, 6, 28, 17),  1600, 13,  kYears,         kYears},
    {"five years of an archive",        at(2001, 3, 2, 9),   at(2006, 9, 14, 17),  800,  13,  kMonthsOrYears, kDate},
    {"three years in a large font",     at(2001, 3, 2, 9),   at(2004, 2, 1, 17),   600,  22,  kMonthsOrYears, kDate},
    {"three weeks",                     at(2003, 3, 1, 8),   at(2003, 3, 22, 18),  600,  13,  kDays,          kDays},
    {"one day",                         at(2003, 3, 19, 8),  at(2003, 3, 19, 18),  600,  13,  kHoursOrDays,   kHours},
    {"one day on a narrow chart",       at(2003, 3, 19, 8),  at(2003, 3, 19, 18),  320,  13,  kHoursOrDays,   kDate},
    {"one day in a large font",         at(2003, 3, 19, 8),  at(2003, 3, 19, 18),  600,  22,  kHoursOrDays,   kDate},
    // clang-format on
};

class ChartTicksOverASpanOfYearsAndOfOneDay : public testing::TestWithParam<TickCase> { };

TEST_P(ChartTicksOverASpanOfYearsAndOfOneDay, LabelsNameTheirMomentAndNeverOverlap)
{
    const TickCase& c = GetParam();
    // The same font is given to the layout and to the QFontMetricsF below, so the overlap checks
    // measure the labels as wide as they are painted.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(c.fontPixels);
    // Two entries are enough to fix the time span of the axis, from c.first to c.last.
    const std::vector<ChartEntry> entries = {{c.first, 20.0, TransactionKind::Load, {}},
                                             {c.last, 12.5, TransactionKind::Debit, {}}};
    const BalanceChartGeometry g = layoutBalanceChart(entries, QSize(c.width, 300), font, ',');
    const QFontMetricsF fm(font);

    // With fewer than two ticks the checks below would say little, so the test stops here.
    ASSERT_GE(g.timeTicks.size(), 2u);
    const QRegularExpression unit(QString::fromUtf8(c.unit)), shows(c.shows), date(kDate);
    // True when the label of at least one tick matches re.
    auto anyLabel = [&](const QRegularExpression& re) {
        auto matches = [&](const ChartTick& t) { return re.match(t.label).hasMatch(); };
        return std::any_of(g.timeTicks.begin(), g.timeTicks.end(), matches);
    };
    EXPECT_TRUE(anyLabel(shows)) << c.shows;
    EXPECT_TRUE(anyLabel(date)) << "the axis names the date, not only times of day";
    // Right edge of the label before; starting at -1 holds the first label a space width, less one
    // pixel, from the left of the widget.
    double previousRight = -1;
    for (const ChartTick& t : g.timeTicks) {
        const std::string label = t.label.toStdString();
        EXPECT_TRUE(unit.match(t.label).hasMatch()) << label;
        // Each label must name its own tick's moment to within 1e-6 days, about a tenth of a
        // second.
        EXPECT_NEAR(labelMoment(t.label, t.value), t.value, 1e-6) << label;
        EXPECT_NEAR(t.pos, g.xFor(t.value), 1e-6) << label;
        EXPECT_TRUE(t.pos >= g.plot.left() && t.pos <= g.plot.right()) << label;
        // Painted centred under the tick, in the chart's font.
        const double w = fm.horizontalAdvance(t.label);
        // The labels must come in left-to-right order with at least a space between neighbours; a
        // tick list out of order fails here as well.
        EXPECT_GE(t.pos - w / 2, previousRight + fm.horizontalAdvance(' ')) << label << " runs into the label before";
        EXPECT_GE(t.pos - w / 2, 0) << label;
        EXPECT_LE(t.pos + w / 2, c.width) << label;
        previousRight = t.pos + w / 2;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChartTicksOverASpanOfYearsAndOfOneDay, testing::ValuesIn(kTickCases),
                         testkit::CaseName{});

// One transaction of a gap case, turned into a ChartEntry by the test.
struct Point {
    double timestamp;
    double balance;
    TransactionKind kind;
};

// Daily debits of a euro from the given day on.
std::vector<Point> dailyDebits(int year, int month, int day, int count, double balance)
{
    // Each debit falls at noon, one day after the one before, and a euro lower: dailyDebits(2003,
    // 3, 1, 14, 100) runs from 1 to 14 March with balances 100 down to 87.
    std::vector<Point> points;
    for (int i = 0; i < count; ++i)
        points.push_back({makeTimestamp(year, month, day, 12, 0, 0) + i, balance - i, TransactionKind::Debit});
    return points;
}

// Concatenates the parts in the order given without sorting, so the parts must already follow each
// other in time.
std::vector<Point> joined(std::initializer_list<std::vector<Point>> parts)
{
    std::vector<Point> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct GapLabelCase {
    const char* name;
    std::vector<Point> points;
    // The number of gap labels the layout must produce.
    size_t labels;
};
void PrintTo(const GapLabelCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each gap stands one second before the next debit, except in the third case, where it stands at
// 23:00 between the noon debits of 14 and 15 March.
const GapLabelCase kGapLabelCases[] = {
    {"two gaps in a row at one moment share one label",
     {{at(2003, 1, 1, 9), 50, TransactionKind::Load},
      {at(2003, 2, 10, 9, 59, 59), 80, TransactionKind::Gap},
      {at(2003, 2, 10, 9, 59, 59), 20, TransactionKind::Gap},
      {at(2003, 2, 10, 10), 15, TransactionKind::Debit},
      {at(2003, 4, 1, 9), 40, TransactionKind::Load}},
     1},
    {"gaps days apart on an axis of twenty years get a label each",
     {{at(2000, 1, 3, 9), 20, TransactionKind::Load},
      {at(2010, 4, 30, 10), 50, TransactionKind::Debit},
      {at(2010, 5, 1, 9, 59, 59), 80, TransactionKind::Gap},
      {at(2010, 5, 1, 10), 75, TransactionKind::Debit},
      {at(2010, 5, 4, 9, 59, 59), 78, TransactionKind::Gap},
      {at(2010, 5, 4, 10), 73, TransactionKind::Debit},
      {at(2019, 12, 1, 9), 100, TransactionKind::Load}},
     2},
    {"a gap among daily debits keeps its label off their markers",
     joined({dailyDebits(2003, 3, 1, 14, 100),
             {{at(2003, 3, 14, 23), 95, TransactionKind::Gap}},
             dailyDebits(2003, 3, 15, 14, 94)}),
     1},
    {"a gap that starts the chart",
     {{at(2003, 1, 1, 9, 59, 59), 50, TransactionKind::Gap},
      {at(2003, 1, 1, 10), 47.15, TransactionKind::Debit},
      {at(2003, 3, 19, 9), 135.45, TransactionKind::Load}},
     1},
};

class GapLabels : public testing::TestWithParam<GapLabelCase> { };

TEST_P(GapLabels, StandBesideTheirLineClearOfMarkersAndOfEachOther)
{
    const GapLabelCase& c = GetParam();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    std::vector<ChartEntry> entries;
    for (const Point& p : c.points)
        entries.push_back({p.timestamp, p.balance, p.kind, {}});
    // The width is fixed at 600 pixels, so how close the gaps lie on the axis comes only from the
    // span of the case.
    const BalanceChartGeometry g = layoutBalanceChart(entries, QSize(600, 300), font, ',');

    // Each dashed line runs from the marker before it (or from the empty
    // card) to its gap's marker; a label stands right beside one of them.
    std::vector<std::pair<double, double>> lineSpans;
    // Reads the marks by the index of their entry, so this takes one mark per entry, in entry
    // order; a gap that starts the chart gets a span of zero width at its own marker.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == TransactionKind::Gap) {
            const double from = i > 0 ? g.marks[i - 1].at.x() : g.marks[i].at.x();
            lineSpans.emplace_back(std::min(from, g.marks[i].at.x()), std::max(from, g.marks[i].at.x()));
        }
    }
    // ASSERT rather than EXPECT, because the loop below reads the labels by index.
    ASSERT_EQ(g.gapLabels.size(), c.labels);
    for (size_t k = 0; k < g.gapLabels.size(); ++k) {
        const QRectF box = g.gapLabels[k];
        SCOPED_TRACE("label " + std::to_string(k));
        EXPECT_TRUE(g.plot.contains(box));
        EXPECT_TRUE(std::any_of(lineSpans.begin(), lineSpans.end(), [&](const auto& span) {
            // The box may stand up to 6.5 pixels off either end of a span: for a span from 100 to
            // 140, a box starting at 146 passes, since 146 - 140 = 6.
            return box.left() - span.second <= 6.5 && span.first - box.right() <= 6.5;
        })) << "beside a dashed line";
        // Each label is checked only against the labels before it, which still covers every pair
        // once.
        for (size_t j = 0; j < k; ++j)
            EXPECT_FALSE(box.intersects(g.gapLabels[j])) << "label " << j;
        for (size_t i = 0; i < g.marks.size(); ++i) {
            // A triangle reaches 1.2 radii up or down from its centre.
            const QPointF at = g.marks[i].at;
            // The marker's box is two radii wide and 2.4 radii high around its centre, so the
            // label must also clear the point of a triangle.
            const QRectF marker(at.x() - kMarkRadius, at.y() - kMarkRadius * 1.2, 2 * kMarkRadius, 2.4 * kMarkRadius);
            EXPECT_FALSE(box.intersects(marker)) << "marker " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GapLabels, testing::ValuesIn(kGapLabelCases), testkit::CaseName{});

}  // namespace
