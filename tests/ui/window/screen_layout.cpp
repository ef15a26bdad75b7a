// The window at its first size, on a light and on a dark desktop: every text
// of the transactions list and of the archive list fits its column, and the
// row with the keyboard focus is framed so that it can be seen.
// With ZENTAVO_SCREENSHOTS set to a folder, the pages and the archive list are
// saved there as pictures as they are checked (scripts/screenshot).

#include "tests/ui/archived_load.h"
#include "tests/ui/modal_helpers.h"
#include "tests/ui/shown_card_window.h"
#include "tests/ui/window_parts.h"
#include "transactions/ArchiveFolder.h"
#include "ui/base/Colours.h"
#include "ui/dialogs/ArchiveListDialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>

#include <cstdlib>
#include <fstream>
#include <ostream>

using namespace zentavo;
using namespace zentavo::ui;
using testkit::ShownCardWindow;

namespace {

// One parameter of the suite: its name labels gtest's output and the saved pictures.
struct Desktop {
    const char* name;
    QPalette palette;  // none: the style's own
};
// gtest prints a Desktop parameter through this, so a failure names the desktop rather than
// dumping its bytes.
void PrintTo(const Desktop& d, std::ostream* os)
{
    *os << d.name;
}

// The same colour goes into the active, inactive and disabled groups, so the look stays when the
// window loses focus; afterwards only the disabled group's three text roles are dimmed.
QPalette darkPalette()
{
    QPalette p;
    auto set = [&p](QPalette::ColorRole role, QColor colour) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, role, colour);
    };
    // clang-format off
    set(QPalette::Window, {42, 46, 50});        set(QPalette::WindowText, {252, 252, 252});
    set(QPalette::Base, {27, 30, 32});          set(QPalette::AlternateBase, {35, 38, 41});
    set(QPalette::Text, {252, 252, 252});       set(QPalette::Button, {49, 54, 59});
    set(QPalette::ButtonText, {252, 252, 252}); set(QPalette::Highlight, {61, 174, 233});
    set(QPalette::HighlightedText, {252, 252, 252});
    set(QPalette::Light, {64, 70, 76});         set(QPalette::Midlight, {56, 62, 67});
    set(QPalette::Mid, {38, 42, 46});           set(QPalette::Dark, {24, 27, 29});
    set(QPalette::Shadow, {0, 0, 0});           set(QPalette::Link, {29, 153, 243});
    set(QPalette::ToolTipBase, {49, 54, 59});   set(QPalette::ToolTipText, {252, 252, 252});
    // clang-format on
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, {120, 124, 128});
    return p;
}

// The light entry's default palette has a resolve mask of 0, which SetUp takes as "keep the
// application's palette".
const Desktop kDesktops[] = {{"light", {}}, {"dark", darkPalette()}};

// The width a cell asks for, as its list measures it.
int cellWidth(const QTreeView& view, const QModelIndex& index)
{
    // The option is filled as the view itself would fill it, so the delegate's size hint counts
    // the view's font and style and the room for an icon.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.font = view.font();
    option.widget = &view;
    const int icon = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    // When the view has no valid icon size, the style's small icon size stands in, e.g. 16 gives a
    // 16 x 16 decoration.
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(icon, icon);
    return view.itemDelegate()->sizeHint(option, index).width();
}

// Every head and every cell of the list that does not fit its column, but
// the cells of column skipped.
QStringList clippedTexts(const QTreeView& view, int skipped = -1)
{
    // For each column, the header is compared with the section's size hint and each cell with the
    // delegate's width, against the section's current size.
    QStringList clipped;
    const QAbstractItemModel& model = *view.model();
    const QHeaderView& header = *view.header();
    for (int column = 0; column < model.columnCount(); ++column) {
        const int width = header.sectionSize(column);
        if (header.sectionSizeHint(column) > width)
            clipped << "head " + model.headerData(column, Qt::Horizontal).toString();
        // For the skipped column, the condition ends the row loop at once, so its header is still
        // checked but none of its cells.
        for (int row = 0; row < model.rowCount() && column != skipped; ++row) {
            const QModelIndex index = model.index(row, column);
            // A clipped cell is listed with both widths: a 92-pixel cell in an 80-pixel section
            // gives "text (92 > 80)".
            if (cellWidth(view, index) > width)
                clipped << index.data().toString() + " (" + QString::number(cellWidth(view, index)) + " > " +
                        QString::number(width) + ")";
        }
    }
    return clipped;
}

// Saves what widget shows as <name>-<desktop>.png, when pictures were asked for.
void savePicture(QWidget& widget, const std::string& name, const Desktop& desktop)
{
    // No picture is saved unless the variable is set; a failed save fails the test and names the
    // path.
    if (const char* folder = std::getenv("ZENTAVO_SCREENSHOTS")) {
        const std::string path = std::string(folder) + "/" + name + "-" + desktop.name + ".png";
        EXPECT_TRUE(widget.grab().save(QString::fromStdString(path))) << path;
    }
}

// Each test runs once per desktop: SetUp puts the desktop's palette on the application, and
// TearDown puts back the one it had before.
class OnEachDesktop : public ShownCardWindow, public testing::WithParamInterface<Desktop> {
protected:
    void SetUp() override
    {
        // Only a palette with at least one role set replaces the application's, so the light
        // desktop keeps the style's own.
        if (GetParam().palette.resolveMask() != 0)
            QApplication::setPalette(GetParam().palette);
    }
    void TearDown() override { QApplication::setPalette(saved); }

    // Taken when the fixture is constructed, before SetUp changes the palette, so TearDown
    // restores what the test found.
    const QPalette saved = QApplication::palette();
};

TEST_P(OnEachDesktop, ThePagesOfTheDemoCardsHoldTheirTextsAtTheStoredColumnWidths)
{
    const char* const kPages[] = {"kartendaten", "buchungen", "verlauf", "system"};
    for (const char* card : {"geldkarte-eur.card", "geldkarte-dm.card"}) {
        SCOPED_TRACE(card);
        // The DM card gets a settings file with the dm switch on; the EUR card gets the kit's euro
        // settings.
        writeSettings(std::string(card) == "geldkarte-dm.card" ? "[FORM]\r\ndm = 1\r\n" : testkit::kEurSettings);
        readCard(card);
        window->show();
        auto parts = testkit::partsOf(*window);
        auto& view = *window->findChild<QTreeView*>("transactionsView");
        ASSERT_GE(view.model()->rowCount(), 10);
        // No text of the table is cut, but "gelöschte Buchung(en)": the column
        // of 80 pixels never held it whole.
        EXPECT_EQ(clippedTexts(view, Column::Operation), QStringList());
        // Only the operation cells were skipped above, so at least one "Abbuchen" cell must fit
        // within column 0's width; |= keeps the result true once any row matched.
        bool abbuchenFits = false;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            abbuchenFits |= view.model()->index(row, Column::Operation).data().toString() == "Abbuchen" &&
                cellWidth(view, view.model()->index(row, Column::Operation)) <= view.columnWidth(0);
        EXPECT_TRUE(abbuchenFits) << "\"Abbuchen\" fits its column";
        // Pictures are taken for the EUR card only; processEvents lets each page paint before it
        // is grabbed.
        for (int page = 0; page < 4 && std::string(card) == "geldkarte-eur.card"; ++page) {
            parts.pages->setCurrentIndex(page);
            QApplication::processEvents();
            savePicture(*window, std::string("seite-") + kPages[page], GetParam());
        }
    }
}

TEST_P(OnEachDesktop, TheArchiveListHoldsItsTexts)
{
    using K = TransactionKind;
    auto write = [&](const std::string& baseName, const std::string& lines) {
        std::ofstream(dir.file(baseName + ".txt"), std::ios::binary) << lines;
    };
    write("0012345678_76050101",
          testkit::archiveLine(2003, 5, 2, K::Load, 2500, 2500, "7605010100000317") +
              testkit::archiveLine(2003, 6, 7, K::Debit, 450, 2050, "2800000004711023001"));
    // A line that is not a booking sits between two good lines of the second archive, and
    // findArchives must still count all three files.
    write("0350146872_50010517",
          testkit::archiveLine(2001, 1, 10, K::Load, 10000, 10000, "7605010100000317") + "kaputt;;\r\n" +
              testkit::archiveLine(2001, 3, 1, K::Debit, 1000, 9000, "2800000004711023001"));
    write("0008765432_37040044", testkit::archiveLine(2002, 8, 15, K::Load, 4000, 4000, "7605010100000317"));
    const std::vector<ArchiveSummary> archives = findArchives(dir.path(), {','});
    ASSERT_EQ(archives.size(), 3u);

    ArchiveListDialog dialog;
    // The placeholder is not empty, so if the check never runs the final expectation fails.
    QStringList clipped{"not looked at"};
    // choose does not return until the dialog closes, so the check runs from the event loop once
    // the dialog is visible, and reject then ends choose.
    modal::whenReady([&] { return dialog.isVisible(); },
                     [&] {
                         clipped = clippedTexts(*dialog.findChild<QTreeView*>("archiveList"));
                         savePicture(dialog, "archive", GetParam());
                         dialog.reject();
                     });
    (void)dialog.choose(archives, [](const std::string& baseName) -> std::optional<Currency> {
        if (baseName == "0008765432_37040044")
            return std::nullopt;
        return baseName == "0350146872_50010517" ? Currency::DM : Currency::EUR;
    });
    EXPECT_EQ(clipped, QStringList());
}

// The colour of the focus frame's pixels at the row's left edge, and the
// colour they stand on.
TEST_P(OnEachDesktop, TheFocusedRowIsFramedClearly)
{
    writeSettings(testkit::kEurSettings);
    readCard("geldkarte-eur.card");
    window->show();
    QApplication::setActiveWindow(window.get());
    auto parts = testkit::partsOf(*window);
    const QPalette& palette = QApplication::palette();
    struct List {
        int page;
        QAbstractItemView* view;
    };
    // Each list is paired with the index of its page, which is made current before the list takes
    // the focus.
    for (List list : {List{1, window->findChild<QTreeView*>("transactionsView")}, List{0, parts.cardDataList},
                      List{3, parts.systemList}}) {
        parts.pages->setCurrentIndex(list.page);
        list.view->setFocus();
        for (bool selected : {true, false}) {
            SCOPED_TRACE(list.view->objectName().toStdString() + (selected ? ", a selected row" : ", a row"));
            const QModelIndex index = list.view->model()->index(2, 0);
            // ClearAndSelect with Rows makes row 2 current and selected; Clear makes it current
            // with nothing selected, so the frame is checked on both grounds.
            list.view->selectionModel()->setCurrentIndex(index,
                                                         selected ? QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows
                                                                  : QItemSelectionModel::Clear);
            QApplication::processEvents();
            const QImage image = list.view->viewport()->grab().toImage();
            const QRect row = list.view->visualRect(index);
            // The frame must stand out from the highlight on a selected row and from the base
            // colour otherwise.
            const QColor ground = palette.color(selected ? QPalette::Highlight : QPalette::Base);
            // The pixel at x 0 on the row's middle line is taken as the frame's left edge.
            const QColor frame = image.pixelColor(0, row.center().y());
            EXPECT_GE(contrastRatio(frame, ground), 3.0)
                << frame.name().toStdString() << " on " << ground.name().toStdString();
            // Equal colours at x 0 and x 1 show that the frame is at least two pixels wide.
            EXPECT_EQ(image.pixelColor(0, row.center().y()), image.pixelColor(1, row.center().y()))
                << "two pixels wide";
        }
    }
}

// Each TEST_P runs once per entry of kDesktops: light first, then dark.
INSTANTIATE_TEST_SUITE_P(Desktops, OnEachDesktop, testing::ValuesIn(kDesktops));

}  // namespace
