// The amount colours of the transactions list and of the chart on a light and
// on a dark desktop, measured on the pixels the widgets render.

#include "tests/testkit/testkit.h"
#include "ui/window/MainWindow.h"
#include "tests/ui/window_parts.h"
#include "tests/ui/scripted_dialogs.h"
#include "system/SettingsFile.h"
#include "geldkarte/Timestamp.h"
#include "transactions/TransactionList.h"
#include "ui/pages/BalanceChart.h"
#include "ui/base/Colours.h"
#include "ui/pages/TransactionsPage.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QTreeView>
#include <gtest/gtest.h>

#include <ostream>

using namespace zentavo;
using namespace zentavo::ui;

namespace {

std::string rgb(const QColor& c)
{
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

// A load, a debit, and a debit whose balance does not follow: a gap before it.
void fillList(TransactionList& list)
{
    auto add = [&](int day, TransactionKind kind, double amount, double balance) {
        Transaction r(makeTimestamp(2003, 3, day, 10, 0, 0));
        r.kind = kind;
        r.operation = kind == TransactionKind::Load ? "Laden" : "Abbuchen";
        r.amount = amount;
        r.balance = balance;
        (kind == TransactionKind::Load ? r.loadTerminalId : r.debitTerminalId) = "2800000004711023001";
        r.sortKey = timestampKey(r.timestamp);
        list.append(r);
    };
    add(3, TransactionKind::Load, 50, 50);
    add(10, TransactionKind::Debit, 10, 40);
    add(17, TransactionKind::Debit, 5, 20);
    list.markGaps();
}

// The pixel of the area that stands out most from the background: a glyph
// or a shape covers some pixels fully, and those have the pen's own colour.
QColor inkOf(const QImage& image, const QRect& area, const QColor& background)
{
    QColor ink = background;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (contrastRatio(image.pixelColor(x, y), background) > contrastRatio(ink, background))
                ink = image.pixelColor(x, y);
    return ink;
}

struct PaletteCase {
    const char* name;
    QColor window, windowText, base, text;
    bool dark;
};
void PrintTo(const PaletteCase& c, std::ostream* os)
{
    *os << c.name;
}

const PaletteCase kPaletteCases[] = {
    // clang-format off
    // name                                 window           window text      base             text             dark
    {"a light desktop",                     {239, 239, 239}, {0, 0, 0},       {255, 255, 255}, {0, 0, 0},       false},
    {"a light desktop with a tinted list",  {246, 245, 244}, {46, 52, 54},    {250, 250, 235}, {46, 52, 54},    false},
    {"a dark grey desktop",                 {53, 53, 53},    {255, 255, 255}, {42, 42, 42},    {255, 255, 255}, true},
    {"a dark desktop with a lighter list",  {45, 45, 45},    {230, 230, 230}, {75, 75, 75},    {240, 240, 240}, true},
    {"a dark blue desktop",                 {25, 30, 45},    {220, 220, 230}, {18, 22, 34},    {225, 225, 235}, true},
    // clang-format on
};

const QColor kLight[] = {{0, 128, 0}, {255, 0, 0}, {0, 0, 255}};  // load, debit, gap

// The desktop changes to the case's palette (and accent colour, when given);
// the change reaches the widgets as posted events.
void applyPalette(const PaletteCase& c, const QColor& accent = {})
{
    QPalette palette = QApplication::palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, c.windowText);
        palette.setColor(group, QPalette::Base, c.base);
        palette.setColor(group, QPalette::Text, c.text);
        if (accent.isValid())
            palette.setColor(group, QPalette::Highlight, accent);
    }
    QApplication::setPalette(palette);
    QApplication::processEvents();
}

class ContrastInBothPalettes : public testing::TestWithParam<PaletteCase> {
protected:
    void TearDown() override { QApplication::setPalette(saved); }

    const QPalette saved = QApplication::palette();
};

TEST_P(ContrastInBothPalettes, ListAndChartDrawTheSameReadableAmountColours)
{
    const PaletteCase& c = GetParam();
    TransactionList list;
    fillList(list);
    TransactionsPage page;
    page.resize(900, 300);
    page.fill(list, {}, false);
    BalanceChart chart;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);  // whole pixels in the smaller font of the gap label too
    chart.setFont(font);
    chart.resize(700, 320);
    chart.fill(list, {}, false);
    page.show();
    chart.show();

    // Shown on the desktop's palette before, the widgets follow its change.
    applyPalette(c);
    QTreeView* view = page.findChild<QTreeView*>("transactionsView");
    view->setCurrentIndex({});  // no focus frame in the cells measured
    view->clearSelection();
    ASSERT_EQ(page.model().rowCount(), 4) << "load, debit, gap, debit";

    // Per kind of record: the colour the list gives it, drawn in its row.
    const QImage rows = view->viewport()->grab().toImage();
    const QColor listBackground = rows.pixelColor(2, 2);
    EXPECT_EQ(rgb(listBackground), rgb(c.base));
    QColor colours[3];  // load, debit, gap
    for (int row = 0; row < page.model().rowCount(); ++row) {
        const Transaction& r = *page.model().rows()[size_t(row)].record;
        const int kind = r.kind == TransactionKind::Gap ? 2 : r.negative ? 1 : 0;
        const QModelIndex amount = page.model().index(row, Column::Amount);
        colours[kind] = amount.data(Qt::ForegroundRole).value<QColor>();
        SCOPED_TRACE("row " + std::to_string(row) + " " + rgb(colours[kind]));
        const QColor drawn = inkOf(rows, view->visualRect(amount), listBackground);
        EXPECT_EQ(rgb(drawn), rgb(colours[kind])) << "the amount is drawn in its colour";
        if (c.dark) {
            EXPECT_GE(contrastRatio(drawn, listBackground), 4.5);
            EXPECT_EQ(colours[kind].hslHue(), kLight[kind].hslHue()) << "the hue stays";
            EXPECT_GE(colours[kind].lightness(), kLight[kind].lightness()) << "never a darker shade";
        } else {
            EXPECT_EQ(rgb(colours[kind]), rgb(kLight[kind])) << "exactly the colours of a light desktop";
        }
    }

    // The chart draws each marker in its row's colour, and its texts and its
    // line so that they read on its background.
    const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor background = image.pixelColor(1, image.height() - 2);
    EXPECT_EQ(rgb(background), rgb(c.base));
    const BalanceChartGeometry g = chart.geometry();
    ASSERT_EQ(g.marks.size(), 4u);
    for (const ChartMark& m : g.marks) {
        const int kind = m.kind == TransactionKind::Gap ? 2 : m.kind == TransactionKind::Debit ? 1 : 0;
        EXPECT_EQ(rgb(image.pixelColor(m.at.toPoint())), rgb(colours[kind])) << "marker of kind " << int(m.kind);
    }
    const QFontMetricsF fm(chart.font());
    ASSERT_EQ(g.gapLabels.size(), 1u);
    const struct {
        const char* what;
        QRectF area;
    } drawn[] = {
        {"the axis title", QRectF(6, 0, fm.horizontalAdvance(QStringLiteral("Kartenguthaben in EUR")), fm.height())},
        {"the amount labels", QRectF(0, g.plot.top(), g.plot.left() - 8, g.plot.height())},
        {"the date labels", QRectF(0, g.plot.bottom() + 6, image.width(), fm.height())},
        {"the label of the gap", g.gapLabels.front().adjusted(2, 2, -2, -2)},
        {"the line after the last record", QRectF(g.plot.right() - 4, g.marks.back().at.y() - 4, 2, 8)},
    };
    for (const auto& [what, area] : drawn) {
        const QColor ink = inkOf(image, area.toAlignedRect(), background);
        EXPECT_GE(contrastRatio(ink, background), 4.5) << what << " in " << rgb(ink);
    }
    EXPECT_EQ(rgb(inkOf(image, g.gapLabels.front().toAlignedRect(), background)), rgb(colours[2]))
        << "the gap's label in the gap's colour";
}

// The status line in the desktop's accent colour (here the dark teal of
// #12608A, which reads 2.4:1 on a dark window): kept exactly on a light
// desktop, made light enough to read on a dark one, also after the desktop
// changes its palette under the open window.
TEST_P(ContrastInBothPalettes, TheStatusLineReadsOnTheWindow)
{
    const PaletteCase& c = GetParam();
    const QColor accent(0x12, 0x60, 0x8A);
    testkit::TempDir dir;
    SettingsFile settings(dir.file("zvm.ini"));
    testkit::ScriptedDialogs dialogs;
    MainWindow window(settings, dir.path() + "/", "Zentavo V1.63", dialogs);
    applyPalette(c, accent);
    const QColor text = testkit::partsOf(window).statusLine->palette().color(QPalette::WindowText);
    if (!c.dark) {
        EXPECT_EQ(rgb(text), rgb(accent)) << "the desktop's own colour";
    } else {
        EXPECT_GE(contrastRatio(text, c.window), kReadableContrast) << rgb(text);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ContrastInBothPalettes, testing::ValuesIn(kPaletteCases), testkit::CaseName{});

}  // namespace
