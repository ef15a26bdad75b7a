// A real card's history beyond the list: the balance chart on the page
// "Verlauf", checked through its layout and through the pixels of its
// picture, and the CSV file of the card, read back by Python's csv module.

#include "tests/ui/window_parts.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/ui/archived_load.h"
#include "tests/ui/scripted_session.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/transactions/python_csv.h"
#include "tests/ui/qt_print.h"
#include "geldkarte/Amount.h"
#include "geldkarte/Timestamp.h"
#include "transactions/CsvExport.h"
#include "ui/pages/BalanceChart.h"
#include "ui/base/Convert.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace zentavo;
using namespace zentavo::ui;

namespace {

const char* kArchive = "0012345678_76050101.txt";
const char* kKiosk = "2800000004711023001";  // the demo card's most used terminal

// The parameters take the day first, unlike testkit::archiveLine. Loads come from the bank's
// terminal, and everything else from the kiosk.
std::string archiveLine(int day, int month, int year, TransactionKind kind, int64_t amountCents, int64_t balanceCents)
{
    return testkit::archiveLine(year, month, day, kind, amountCents, balanceCents,
                                kind == TransactionKind::Load ? "7605010100000317" : kKiosk);
}

// Three transactions from before the card's oldest debit, whose balance
// chain leads to it: the chart then starts at 100,00 EUR without a gap, and
// only the card's own missing load remains a gap.
std::string archiveBeforeTheCard()
{
    // 100,00 is loaded, then debits bring the balance to 80,00 and then 50,00. In DM the start is
    // 195,58 (100 × 1,95583).
    return archiveLine(5, 11, 2002, TransactionKind::Load, 10000, 10000) +
        archiveLine(20, 11, 2002, TransactionKind::Debit, 2000, 8000) +
        archiveLine(10, 12, 2002, TransactionKind::Debit, 3000, 5000);
}

QColor markColour(TransactionKind kind)
{
    // Loads are green, debits red, and anything else, gaps included, blue.
    return kind == TransactionKind::Load ? QColor(0, 128, 0)
        : kind == TransactionKind::Debit ? QColor(255, 0, 0)
                                         : QColor(0, 0, 255);
}

// An amount label of the axis read back as a number ("12,50" or "150").
double labelValue(const QString& label)
{
    bool ok = false;
    // The decimal comma becomes a point. A label that does not parse fails the current test and
    // counts as 0.
    const double v = QString(label).replace(',', '.').toDouble(&ok);
    EXPECT_TRUE(ok) << label.toStdString();
    return v;
}

class CardHistory : public testing::Test {
protected:
    // The demo card read by the main window; dm: the DM button is down.
    void open(bool dm, const std::string& archive = "", const std::string& names = "")
    {
        // dm sets which currency button is down. names is appended after the FORM section as
        // further sections.
        std::ofstream(dir.file("zvm.ini"), std::ios::binary) << "[FORM]\r\ndm = " << (dm ? "1" : "0") << "\r\n"
                                                             << names;
        // Removing the file first means only the archive passed in is present when the card is
        // read.
        std::filesystem::remove(dir.file(kArchive));  // the reading writes one each time
        if (!archive.empty())
            std::ofstream(dir.file(kArchive), std::ios::binary) << archive;
        settings = std::make_unique<SettingsFile>(dir.file("zvm.ini"));
        window = std::make_unique<MainWindow>(*settings, dir.path() + "/", "Zentavo V1.63", dialogs);
        // The scripted readers are not polled on their own. lookAtReaders makes the window read
        // the card put in.
        readers = &testkit::startOnScriptedReaders(*window);  // looked at by hand
        readers->putIn(0, "geldkarte-eur.card");
        testkit::lookAtReaders(*window);
        chart = testkit::partsOf(*window).balanceChartPage;
        // Making the chart the current page gives it its real size in the window, so its geometry
        // and grab match what a user sees.
        testkit::partsOf(*window).pages->setCurrentWidget(chart);  // the page at its size in the window
    }

    // The page's picture, also kept as a PNG beside the test for a look.
    QImage screenshot(const std::string& name) const
    {
        // RGB32 has no alpha, so pixel colours compare exactly against markColour.
        QImage image = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
        image.save(QString::fromStdString("chart-" + name + ".png"));
        return image;
    }

    testkit::TempDir dir;
    std::unique_ptr<SettingsFile> settings;
    testkit::ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    // Owned through the window. It must not be used after window.reset() until open has set it
    // again.
    test::ScriptedReaders* readers = nullptr;  // the window's session's
    BalanceChart* chart = nullptr;
};

struct ChartCase {
    const char* name;  // also the PNG's name
    bool archive, dm;
    size_t loads, debits, gaps;
    double firstBalance, lastBalance;  // in the shown currency
};

const ChartCase kChartCases[] = {
    // The card alone starts with a gap: its oldest debit left 47,15 of 50,00.
    {"demo-eur", false, false, 3, 15, 2, 50.00, 135.45},
    {"demo-dm", false, true, 3, 15, 2, 97.79, 264.92},
    {"archive-eur", true, false, 4, 17, 1, 100.00, 135.45},
    {"archive-dm", true, true, 4, 17, 1, 195.58, 264.92},
};

TEST_F(CardHistory, TheChartShowsEveryRecordAtItsBalance)
{
    for (const ChartCase& c : kChartCases) {
        SCOPED_TRACE(c.name);
        // The previous case's window, with its readers, is destroyed before the files are
        // rewritten and a new one is built.
        window.reset();
        open(c.dm, c.archive ? archiveBeforeTheCard() : "");
        // Stops this case if anything failed while opening, since everything below reads the
        // chart.
        ASSERT_FALSE(HasFailure());
        const QImage image = screenshot(c.name);
        const BalanceChartGeometry g = chart->geometry();
        EXPECT_EQ(chart->shownInDM(), c.dm);

        ASSERT_EQ(g.marks.size(), c.loads + c.debits + c.gaps);
        auto count = [&](TransactionKind kind) {
            return size_t(
                std::count_if(g.marks.begin(), g.marks.end(), [&](const ChartMark& m) { return m.kind == kind; }));
        };
        EXPECT_EQ(count(TransactionKind::Load), c.loads);
        EXPECT_EQ(count(TransactionKind::Debit), c.debits);
        EXPECT_EQ(count(TransactionKind::Gap), c.gaps);
        for (size_t i = 1; i < g.marks.size(); ++i)
            EXPECT_LE(g.marks[i - 1].at.x(), g.marks[i].at.x()) << "oldest first, at " << i;

        // The height a balance must have, read off the amount axis's own labels.
        ASSERT_GE(g.amountTicks.size(), 3u);
        const ChartTick& zero = g.amountTicks.front();
        const ChartTick& top = g.amountTicks.back();
        EXPECT_EQ(labelValue(zero.label), 0.0);
        EXPECT_GT(labelValue(top.label), c.lastBalance) << "the axis reaches above the highest balance";
        // Maps an amount linearly between the zero tick and the top tick. With zero at 280, a top
        // tick "150" at 40, an amount of 75 lands at 280 + (−240 × 0,5) = 160.
        auto heightOf = [&](double amount) { return zero.pos + (top.pos - zero.pos) * amount / labelValue(top.label); };
        // Every tick must lie on that same line, so the axis is evenly spaced.
        for (const ChartTick& t : g.amountTicks)
            EXPECT_NEAR(t.pos, heightOf(labelValue(t.label)), 0.01) << t.label.toStdString();
        EXPECT_NEAR(g.marks.front().at.y(), heightOf(c.firstBalance), 0.05);
        EXPECT_NEAR(g.marks.back().at.y(), heightOf(c.lastBalance), 0.05);

        // Every marker shows in its kind's colour, unless a later one covers it.
        for (size_t i = 0; i < g.marks.size(); ++i) {
            const QPointF at = g.marks[i].at;
            // Markers are drawn oldest first. A later marker closer than two radii overlaps and
            // may cover this one's centre pixel, so only uncovered markers are checked.
            const bool covered = std::any_of(g.marks.begin() + long(i) + 1, g.marks.end(), [&](const ChartMark& m) {
                return std::hypot(m.at.x() - at.x(), m.at.y() - at.y()) < 2 * kMarkRadius;
            });
            if (!covered) {
                EXPECT_EQ(image.pixelColor(int(at.x()), int(at.y())), markColour(g.marks[i].kind)) << "marker " << i;
            }
        }

        // After the last transaction the line runs on at the card's balance to the right edge.
        const int x = int(g.plot.right()) - 3;
        std::vector<int> lineRows;
        for (int y = int(g.plot.top()); y < int(g.plot.bottom()) - 1; ++y)
            if (image.pixelColor(x, y).lightness() < 128)
                lineRows.push_back(y);
        ASSERT_FALSE(lineRows.empty());
        // The dark rows span at most three pixels, so only the line is there.
        EXPECT_LE(lineRows.back() - lineRows.front(), 2) << "one line, nothing else dark";
        // The centre of the dark rows lies within 1,5 px of the last balance's height.
        EXPECT_NEAR((lineRows.front() + lineRows.back() + 1) / 2.0, heightOf(c.lastBalance), 1.5);

        // Each gap is a blue dashed line from the balance before it.
        for (size_t i = 0; i < g.marks.size(); ++i) {
            if (g.marks[i].kind != TransactionKind::Gap)
                continue;
            // A gap as the first mark starts from zero at its own x.
            const QPointF from = i > 0 ? g.marks[i - 1].at : QPointF(g.marks[i].at.x(), heightOf(0));
            const QPointF to = g.marks[i].at;
            int blue = 0, samples = 0;
            // Samples cover 20 % to 80 % of the segment, about thirty in all, leaving out the
            // markers at both ends.
            for (double f = 0.2; f <= 0.8; f += 0.02, ++samples) {
                const QPointF p = from + (to - from) * f;
                const QColor px = image.pixelColor(int(p.x()), int(p.y()));
                blue += px.blue() > 160 && px.red() < 120 && px.green() < 120;
            }
            // More than a third blue shows the line is there. At least one sample that is not blue
            // shows it is dashed.
            EXPECT_GT(blue, samples / 3) << "gap " << i;
            EXPECT_LT(blue, samples) << "gap " << i << " is dashed, not solid";
        }

        // German dates under the plot, in order, inside it.
        ASSERT_GE(g.timeTicks.size(), 2u);
        static const QRegularExpression german(QString::fromUtf8(
            "^(\\d\\d\\.\\d\\d\\.\\d{4}|(Jan|Feb|März|Apr|Mai|Juni|Juli|Aug|Sept|Okt|Nov|Dez)\\.? \\d{4}|\\d{4})$"));
        for (size_t i = 0; i < g.timeTicks.size(); ++i) {
            EXPECT_TRUE(german.match(g.timeTicks[i].label).hasMatch()) << g.timeTicks[i].label.toStdString();
            EXPECT_GE(g.timeTicks[i].pos, g.plot.left());
            EXPECT_LE(g.timeTicks[i].pos, g.plot.right());
            if (i > 0) {
                EXPECT_GT(g.timeTicks[i].pos, g.timeTicks[i - 1].pos);
            }
        }
    }
}

TEST_F(CardHistory, AMarkerTellsItsRowsTextsWhenThePointerRestsOnIt)
{
    open(false, "", "[Names]\r\n2800000004711023001 = Kiosk am Markt\r\n");
    window->show();
    const BalanceChartGeometry g = chart->geometry();
    const QPoint last = g.marks.back().at.toPoint();
    // A tooltip event is sent straight to the chart, with the marker's position both local and
    // global, as the pointer resting there would give.
    QHelpEvent onMarker(QEvent::ToolTip, last, chart->mapToGlobal(last));
    QApplication::sendEvent(chart, &onMarker);
    const QString tip = QToolTip::text();
    for (const char* text : {"Abbuchen", "19.03.2003 - 12:28:14", "-2,85 EUR", "135,45 EUR", kKiosk, "Kiosk am Markt"})
        EXPECT_TRUE(tip.contains(QString::fromUtf8(text))) << text << " in " << tip.toStdString();

    // A point near the top middle of the plot, checked to hit no marker. The event there must hide
    // the tip.
    const QPoint empty(int(g.plot.center().x()), int(g.plot.top()) + 2);
    ASSERT_EQ(g.markAt(empty), -1);
    QHelpEvent offMarker(QEvent::ToolTip, empty, chart->mapToGlobal(empty));
    QApplication::sendEvent(chart, &offMarker);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) << "the tip goes away";
}

TEST_F(CardHistory, TheChartFollowsTheCurrencyTheArchiveOptionAndTheCard)
{
    open(false, archiveBeforeTheCard());
    // 22 entries: the archive and the card, as in the archive cases above.
    ASSERT_EQ(chart->entries().size(), 22u);
    EXPECT_NEAR(chart->entries().back().balance, 135.45, 1e-9);

    testkit::partsOf(*window).dmButton->click();
    EXPECT_TRUE(chart->shownInDM());
    // 135,45 × 1,95583 = 264,92 DM.
    EXPECT_NEAR(chart->entries().back().balance, 135.45 * 1.95583, 1e-9);

    testkit::switchArchive(*window);
    // Turning the archive option off leaves the card alone, as in the cases without an archive.
    EXPECT_EQ(chart->entries().size(), 20u) << "without the archive: the card's 18 records and two gaps";

    readers->takeOut(0);
    testkit::lookAtReaders(*window);
    EXPECT_TRUE(chart->entries().empty());
    // The note belongs to a list without transactions. With no card there is neither note nor
    // marks.
    EXPECT_FALSE(chart->showsNote()) << "no card, no note";
}

TEST(BalanceChartPage, AListWithoutTransactionsShowsOnlyTheNote)
{
    BalanceChart chart;
    chart.resize(400, 300);
    TransactionList list;
    chart.fill(list, {}, false);
    EXPECT_TRUE(chart.showsNote());
    EXPECT_TRUE(chart.geometry().marks.empty());
    const QImage image = chart.grab().toImage();
    int dark = 0, darkOutside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 128)
                (std::abs(y - 150) < 15 ? dark : darkOutside)++;
    EXPECT_GT(dark, 50) << "the note in the middle";
    EXPECT_EQ(darkOutside, 0) << "no axes, no line";
}

struct LayoutCase {
    const char* name;
    std::vector<std::pair<double, double>> points;  // timestamp, balance
    // A regular expression that every time label must match.
    const char* timeLabel;                          // every date label matches
    const char* amountLabel;                        // every amount label matches
};

const LayoutCase kLayoutCases[] = {
    {"one transaction stands inside a few days' axis",
     {{makeTimestamp(2003, 3, 19, 12, 0, 0), 20.0}},
     "^(\\d\\d\\.\\d\\d\\.2003|\\d\\d:00)$",
     "^\\d+$"},
    {"balances below a euro get cents on the axis",
     {{makeTimestamp(2003, 1, 1, 9, 0, 0), 0.30}, {makeTimestamp(2003, 1, 20, 9, 0, 0), 0.10}},
     "^\\d\\d\\.\\d\\d\\.2003$",
     "^\\d+,\\d\\d$"},
    {"ten years are labelled by year",
     {{makeTimestamp(2001, 5, 1, 9, 0, 0), 50.0}, {makeTimestamp(2011, 5, 1, 9, 0, 0), 120.0}},
     "^\\d{4}$",
     "^\\d+$"},
    {"an emptied card still has an amount axis",
     {{makeTimestamp(2003, 1, 1, 9, 0, 0), 0.0}, {makeTimestamp(2003, 4, 1, 9, 0, 0), 0.0}},
     ".",
     "."},
};

TEST(BalanceChartLayout, EveryMarkerAndLabelFitsThePlot)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        std::vector<ChartEntry> entries;
        for (auto [t, balance] : c.points)
            entries.push_back({t, balance, TransactionKind::Load, {}});
        // Laid out without a widget, from the entries alone, on 600 × 300 with this font and a
        // decimal comma.
        const BalanceChartGeometry g = layoutBalanceChart(entries, QSize(600, 300), font, ',');
        ASSERT_EQ(g.marks.size(), entries.size());
        for (const ChartMark& m : g.marks)
            EXPECT_TRUE(g.plot.adjusted(-0.01, -0.01, 0.01, 0.01).contains(m.at)) << m.at.x() << "," << m.at.y();
        ASSERT_GE(g.timeTicks.size(), 2u);
        ASSERT_GE(g.amountTicks.size(), 2u);
        // Even when every balance is zero, the amount axis has a range.
        EXPECT_GT(g.amountTo, g.amountFrom);
        const QRegularExpression timeLabel(QString::fromUtf8(c.timeLabel)), amountLabel(c.amountLabel);
        for (const ChartTick& t : g.timeTicks) {
            EXPECT_TRUE(timeLabel.match(t.label).hasMatch()) << t.label.toStdString();
            EXPECT_TRUE(t.pos >= g.plot.left() && t.pos <= g.plot.right()) << t.label.toStdString();
        }
        for (const ChartTick& t : g.amountTicks)
            EXPECT_TRUE(amountLabel.match(t.label).hasMatch()) << t.label.toStdString();
    }
}

TEST_F(CardHistory, TheCsvFileOfTheFullCardReadsBackInPython)
{
    open(false);
    // A quote, a semicolon and a non-ASCII letter test the CSV quoting.
    const std::string awkward = "Kiosk \"Am Markt\"; Süd";
    // Written after the card was read. The name is looked up when the CSV is made.
    settings->writeString("Names", kKiosk, awkward);
    auto csvRows = [this](bool dm) {
        const std::string path = dir.file(dm ? "buchungen-dm.csv" : "buchungen.csv");
        auto names = [this](const std::string& nr) { return fromQ(window->terminalName(toQ(nr))); };
        std::ofstream(path, std::ios::binary)
            << transactionsCsv(window->snapshot()->transactions, dm ? Currency::DM : Currency::EUR, names);
        // The file starts with the UTF-8 byte-order mark.
        EXPECT_EQ(testkit::readFile(path).substr(0, 3), "\xEF\xBB\xBF") << "the byte-order mark";
        return testcsv::readWithPython(path);
    };

    const testcsv::Rows rows = csvRows(false);
    ASSERT_EQ(rows.size(), 21u) << "the head line, 18 transactions and two gaps";
    using Row = std::vector<std::string>;
    // The first gap stands for the deleted bookings before the oldest debit, 50,00 from zero.
    EXPECT_EQ(rows[1], (Row{"gelöschte Buchung(en)", "", "", "50,00", "50,00", "EUR", "", "", "Lücke"}));
    EXPECT_EQ(rows[20],
              (Row{"Abbuchen", "19.03.2003", "12:28:14", "-2,85", "135,45", "EUR", "=\"2800000004711023001\"", awkward,
                   "Karte"}));
    // Every balance is the one before plus the signed amount, in whole cents.
    auto cents = [](const std::string& s) {
        return std::lround(QString::fromStdString(s).replace(',', '.').toDouble() * 100);
    };
    // The sum starts at zero. The first row, the gap of 50,00, already brings it to the first
    // balance.
    long balance = 0;
    int named = 0, fromCard = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 9u) << i;
        balance += cents(rows[i][3]);
        EXPECT_EQ(cents(rows[i][4]), balance) << "row " << i;
        named += rows[i][7] == awkward;
        fromCard += rows[i][8] == "Karte";
    }
    // Seven rows come from the renamed terminal. The 18 transactions are marked as coming from the
    // card, and the two gaps are not.
    EXPECT_EQ(named, 7) << "every row of that terminal";
    EXPECT_EQ(fromCard, 18);

    const testcsv::Rows dm = csvRows(true);
    ASSERT_EQ(dm.size(), 21u);
    // 135,45 × 1,95583 = 264,92, the same last balance in DM.
    EXPECT_EQ(dm[20][4], "264,92");
    EXPECT_EQ(dm[20][5], "DM");
}

}  // namespace
