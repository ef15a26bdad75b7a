// "Buchungen drucken" into a PDF file, read back with poppler: positions in
// millimetres from the left edge of the printable area (here the whole A4
// page), line spacing, page breaks and wrapped terminal names.

#include "tests/ui/window_parts.h"
#include "geldkarte/Timestamp.h"
#include "tests/ui/shown_card_window.h"
#include "tests/ui/modal_helpers.h"
#include "tests/ui/pdf_words.h"
#include "ui/outputs/Export.h"
#include "ui/outputs/OverviewPrinter.h"
#include "transactions/TransactionList.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <filesystem>
#include <map>
#include <sstream>

using namespace zentavo;
using namespace zentavo::ui;
using testkit::kEurSettings;
using testkit::PdfWord;
using testkit::ShownCardWindow;

namespace {

// Half a millimetre of slack for every position read back from the PDF, enough for rounding in the
// printer and in poppler.
constexpr double kTolerance = 0.5;              // millimetres
// Worked: 10 pt × 1.2 = 12 pt, and 12 × 25.4 / 72 ≈ 4.23 mm from the top of one printed line to
// the next.
constexpr double kLine = 10 * 1.2 * 25.4 / 72;  // 120 % of 10 pt, in millimetres
constexpr double kEntryGap = 3;                 // millimetres
// A4 height and the margins the printout is expected to keep; page breaks are checked against 297
// − 20 = 277 mm, and page 2 should start at 20 mm.
constexpr double kPageHeight = 297;
constexpr double kBottomMargin = 20;
constexpr double kTopMargin = 20;

bool matches(const QString& text, const char* pattern)
{
    // The pattern is wrapped in ^ and $, so the whole word must match: "12:30" matches \d\d:\d\d,
    // but "12:30," does not.
    return QRegularExpression(QString("^%1$").arg(pattern)).match(text).hasMatch();
}

bool isEntryDate(const PdfWord& w)
{
    // Entry dates start at 25 mm, so the 40 mm bound keeps all of them while dropping any date
    // further right on the page.
    return matches(w.text, R"(\d\d\.\d\d\.\d{4})") && w.xMin < 40;  // not the date in the header
}

std::vector<PdfWord> wordsWhere(const std::vector<PdfWord>& words, const std::function<bool(const PdfWord&)>& f)
{
    // Keeps the words in the order they come in, so callers can rely on reading order, e.g. to
    // find the first date on page 2.
    std::vector<PdfWord> out;
    for (const PdfWord& w : words)
        if (f(w))
            out.push_back(w);
    return out;
}

std::vector<PdfWord> wordsNamed(const std::vector<PdfWord>& words, const QString& text)
{
    // Exact comparison, so "EUR-" and "EUR+" are counted apart.
    return wordsWhere(words, [&](const PdfWord& w) { return w.text == text; });
}

// The words of one printed line: same page, same top.
std::vector<PdfWord> lineOf(const std::vector<PdfWord>& words, const PdfWord& w)
{
    // Words of one line share their top within 0.1 mm; the result includes w itself and keeps
    // reading order.
    return wordsWhere(words, [&](const PdfWord& o) { return o.page == w.page && std::abs(o.yMin - w.yMin) < 0.1; });
}

class Print : public ShownCardWindow {
protected:
    // Prints through "Buchungen drucken", the dialog choosing a PDF file.
    std::vector<PdfWord> print()
    {
        const QString pdf = QString::fromStdString(dir.file("druck.pdf"));
        // Stands in for the print dialog: PDF output to that file, A4, and full page, so positions
        // are measured from the paper's edge; returning true accepts the dialog.
        dialogs.onChoosePrinter = [pdf](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setFullPage(true);
            return true;
        };
        EXPECT_TRUE(testkit::partsOf(*window).printAction->isEnabled());
        // The PDF is read right after choose returns, so printing must be finished by then.
        testkit::choose(testkit::partsOf(*window).printAction);
        auto words = testkit::readPdfWords(pdf);
        EXPECT_FALSE(words.empty()) << "a readable PDF";
        return words;
    }

    // Relies on the words being ordered by page, numbered from 1; an empty list counts as 0 pages.
    int pages(const std::vector<PdfWord>& words) { return words.empty() ? 0 : words.back().page; }
};

// The member pointer picks the edge: xMin for left-aligned columns, xMax for right-aligned
// amounts; both the count and each word's position are checked.
void expectAll(const std::vector<PdfWord>& words, double PdfWord::*edge, double mm, size_t count, const char* what)
{
    EXPECT_EQ(words.size(), count) << what;
    for (const PdfWord& w : words)
        EXPECT_NEAR(w.*edge, mm, kTolerance) << what << ": " << w.text.toStdString();
}

TEST_F(Print, EveryColumnStandsWhereItBelongs)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    const auto words = print();
    ASSERT_EQ(pages(words), 1);

    // 3 loads and 15 debits, two gap entries.
    expectAll(wordsWhere(words, isEntryDate), &PdfWord::xMin, 25, 18, "dates at 25 mm");
    expectAll(wordsWhere(words, [](auto& w) { return matches(w.text, R"(\d\d:\d\d)"); }), &PdfWord::xMin, 47, 18,
              "times at 47 mm");
    expectAll(wordsWhere(words, [](auto& w) { return matches(w.text, R"(\d{16,19})"); }), &PdfWord::xMin, 61, 18,
              "terminal numbers at 61 mm");
    expectAll(wordsNamed(words, QString::fromUtf8("gelöschte")), &PdfWord::xMin, 61, 2, "gap entries at 61 mm");
    // 15 debits, and 3 loads plus 2 gap entries make the 5 words in the load column.
    expectAll(wordsNamed(words, "EUR-"), &PdfWord::xMax, 155, 15, "debits end at 155 mm");
    expectAll(wordsNamed(words, "EUR+"), &PdfWord::xMax, 178, 5, "loads and gaps end at 178 mm");

    expectAll(wordsNamed(words, "Datum"), &PdfWord::xMin, 25, 1, "heading Datum");
    expectAll(wordsNamed(words, "Zeit"), &PdfWord::xMin, 47, 1, "heading Zeit");
    expectAll(wordsNamed(words, "Buchungsterminal"), &PdfWord::xMin, 61, 1, "heading Buchungsterminal");
    expectAll(wordsNamed(words, "Abbuchen"), &PdfWord::xMax, 155, 1, "heading Abbuchen");
    expectAll(wordsNamed(words, "Laden"), &PdfWord::xMax, 178, 1, "heading Laden");

    const auto title = wordsNamed(words, QString::fromUtf8("Buchungsübersicht"));
    ASSERT_EQ(title.size(), 1u);
    // The margins lie at 25 and 190 mm, so the centre is (25 + 190) / 2 = 107.5 mm.
    EXPECT_NEAR((title[0].xMin + title[0].xMax) / 2, (25 + 190) / 2.0, kTolerance) << "centred between the margins";
    // The title's top lies 1 mm below the 20 mm top margin.
    EXPECT_NEAR(title[0].yMin, kTopMargin + 1, kTolerance);

    expectAll(wordsNamed(words, "BLZ:"), &PdfWord::xMin, 25, 1, "bank code");
    // 58 mm is 33 mm past the 25 mm margin, and 102 mm below is 25 + 77.
    expectAll(wordsNamed(words, "Konto:"), &PdfWord::xMin, 58, 1, "account at 33 mm");
    expectAll(wordsNamed(words, QString::fromUtf8("Kartenwährung:")), &PdfWord::xMin, 102, 1, "currency at 77 mm");
    // All words on the header's line, in order, joined by single blanks below.
    const auto header = lineOf(words, wordsNamed(words, "BLZ:")[0]);
    QStringList headerText;
    for (const PdfWord& w : header)
        headerText << w.text;
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    EXPECT_EQ(headerText.join(' ').toStdString(),
              QString::fromUtf8("BLZ: 76050101 Konto: 0012345678 Kartenwährung: EUR Datum: ").toStdString() +
                  today.toStdString());
    EXPECT_NEAR(header.back().xMax, 190, kTolerance) << "the date ends at the right margin";

    // The four words are "neues", "Kartenguthaben:", the amount and the currency, as the
    // empty-list test prints them; "neues" starts at 25 + 90 = 115 mm.
    const auto closing = lineOf(words, wordsNamed(words, "neues")[0]);
    ASSERT_EQ(closing.size(), 4u);
    EXPECT_NEAR(closing[0].xMin, 115, kTolerance) << "at 90 mm";
    EXPECT_EQ(closing[2].text, "135,45");
    EXPECT_NEAR(closing[3].xMax, 178, kTolerance) << "the balance ends in the load column";
}

TEST_F(Print, LinesAre120PercentOfTheFontApartAndEntriesThreeMillimetresMore)
{
    writeSettings(kEurSettings);  // one terminal named: its entries carry one name line
    readCard("geldkarte-eur.card");
    const auto words = print();
    // Every entry line carries its amount.
    const auto amounts = wordsWhere(words, [](auto& w) { return w.text == "EUR-" || w.text == "EUR+"; });
    // 15 debits plus 5 in the load column.
    ASSERT_EQ(amounts.size(), 20u);
    // Adjacent amounts are compared pairwise: one line plus the gap, or two lines plus the gap
    // when the entry's line holds the named terminal number. Worked: 4.23 + 3 = 7.23 mm, or 8.47 +
    // 3 = 11.47 mm.
    for (size_t i = 0; i + 1 < amounts.size(); ++i) {
        const auto line = lineOf(words, amounts[i]);
        const bool named =
            std::any_of(line.begin(), line.end(), [](auto& w) { return w.text == "2800000004711023001"; });
        EXPECT_NEAR(amounts[i + 1].yMin - amounts[i].yMin, (named ? 2 : 1) * kLine + kEntryGap, kTolerance)
            << "after entry " << i;
    }
    // Every word "Kiosk" in the printout starts at the terminal column, 61 mm.
    for (const PdfWord& kiosk : wordsNamed(words, "Kiosk"))
        EXPECT_NEAR(kiosk.xMin, 61, kTolerance);
}

TEST_F(Print, ALongTerminalNamePrintsOnSeveralLinesBelowItsEntry)
{
    const QString name =
        QString::fromUtf8("Stadtwerke Musterstadt Parkhaus am Marktplatz Einfahrt Nord Kassenautomat drei (überdacht)");
    // Settings that give terminal 2800000007650193017 the long name, in the INI form with CRLF
    // line ends.
    writeSettings("[FORM]\r\ndm = 0\r\n[Names]\r\n2800000007650193017 = " + name.toStdString() + "\r\n");
    readCard("geldkarte-eur.card");
    const auto words = print();

    // The first debit at that terminal, 09.01.2003, and the lines below it.
    const auto entry = wordsNamed(words, "09.01.2003");
    ASSERT_EQ(entry.size(), 1u);
    QStringList printed;
    // Walks down one kLine at a time from the entry's top until a step finds no word. The next
    // entry lies a further 3 mm down, 1.23 mm off the grid, outside the 0.5 mm tolerance, so the
    // walk stops before it.
    for (int i = 1;; ++i) {
        auto line = wordsWhere(words, [&](const PdfWord& w) {
            return w.page == entry[0].page && std::abs(w.yMin - (entry[0].yMin + i * kLine)) < kTolerance;
        });
        if (line.empty())
            break;
        EXPECT_NEAR(line[0].xMin, 61, kTolerance) << "name line " << i;
        QStringList text;
        for (const PdfWord& w : line)
            text << w.text;
        printed << text.join(' ');
    }
    ASSERT_GE(printed.size(), 3) << "the name does not fit in 36 mm";
    // The name has single blanks, so joining the printed lines with one blank gives it back only
    // if no word was split.
    EXPECT_EQ(printed.join(' '), name) << "broken at blanks only";
    // wrapTerminalName keeps the blanks at each break (its lines join back to the text), so they
    // are trimmed before the comparison with printed words.
    QStringList wrapped = wrapTerminalName(name);
    for (QString& line : wrapped)
        line = line.trimmed();
    EXPECT_EQ(printed, wrapped);
}

TEST(wrapTerminalName, BreaksLikeA270PixelTextBox)
{
    QFont font("Arial");
    font.setPixelSize(13);
    const QFontMetrics fm(font);
    // 270 px less 2 px of border on each side leaves 266 px for text.
    const int inside = 270 - 2 * 2;  // within the sunken border
    const struct {
        const char* name;
        QString text;
        int minLines;
    } cases[] = {
        {"a short name stays on one line", "Kiosk am Markt", 1},
        {"a long name breaks at blanks",
         "Stadtwerke Musterstadt Parkhaus am Marktplatz Einfahrt Nord Kassenautomat drei", 2},
        {"a word wider than the box is broken inside",
         "Parkhausbewirtschaftungsgesellschaftskassenautomatenaufstellungsort Nord", 2},
        {"blanks at a break stay on the upper line",
         "Tankstelle                                              "
         "                        an der Autobahnausfahrt Nord",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = wrapTerminalName(c.text);
        EXPECT_GE(lines.size(), c.minLines);
        // Joined with nothing in between, so every blank must stay on some line.
        EXPECT_EQ(lines.join(QString()), c.text) << "nothing lost, nothing added";
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Trailing blanks take no ink, so they are removed before measuring.
            const QString ink = QString(lines[i]).remove(QRegularExpression(" +$"));
            EXPECT_LE(fm.horizontalAdvance(ink), inside) << lines[i].toStdString();
            EXPECT_FALSE(i > 0 && lines[i].startsWith(' ')) << "no line starts with a blank";
            if (i + 1 == lines.size())
                continue;
            // The next line's first word did not fit on this one.
            const QString next = lines[i + 1].section(' ', 0, 0);
            // This line plus that word must be wider than 266 − 4 = 262 px, or the wrap broke too
            // early.
            EXPECT_GT(fm.horizontalAdvance(lines[i] + next), inside - 2 * 2) << lines[i].toStdString();
        }
    }
}

// Earlier loads of 1,00 EUR each from the card's archive, enough for a second page.
std::string archiveOfLoads(int count)
{
    std::ostringstream out;
    for (int i = 1; i <= count; ++i) {
        Transaction r;
        r.kind = TransactionKind::Load;
        // Month 1 + i / 28 and day 1 + i % 28 keep every day between 1 and 28: i = 27 gives 28
        // January, i = 28 gives 1 February, i = 40 gives 13 February.
        r.timestamp = makeTimestamp(2002, 1 + i / 28, 1 + i % 28, 10, 0, 0);
        r.amount = 1;
        // Each load adds 1, so the balance after load i is i.
        r.balance = i;
        r.loadTerminalId = "7605010100000999";
        out << r.formatArchiveLine({','}) << "\r\n";
    }
    return out.str();
}

TEST_F(Print, AnEntryThatDoesNotFitMovesToTheNextPageWithoutNewHeadings)
{
    // The archive file's name joins the card's account and bank code, 0012345678 and 76050101, as
    // the header shows them.
    writeSettings("[FORM]\r\ndm = 0\r\narchiv = 1\r\n");
    std::ofstream(dir.file("0012345678_76050101.txt"), std::ios::binary) << archiveOfLoads(40);
    readCard("geldkarte-eur.card");
    const auto words = print();
    // 40 archived loads plus the card's entries fill more than one page but not a third.
    ASSERT_EQ(pages(words), 2);

    // Each word appears once: title, header, headings and closing balance are not repeated on page
    // 2.
    for (const char* once : {"Buchungsübersicht", "Buchungsterminal", "Abbuchen", "Laden", "BLZ:", "neues"})
        EXPECT_EQ(wordsNamed(words, QString::fromUtf8(once)).size(), 1u) << once;

    const auto dates = wordsWhere(words, isEntryDate);
    const auto firstOnPage2 = std::find_if(dates.begin(), dates.end(), [](auto& w) { return w.page == 2; });
    ASSERT_NE(firstOnPage2, dates.end());
    // A first date on page 2 with one before it, so the entry before is the last one on page 1.
    ASSERT_NE(firstOnPage2, dates.begin());
    const PdfWord& last = *(firstOnPage2 - 1);
    const double limit = kPageHeight - kBottomMargin;
    // Worked: with the last entry at 270 mm, 270 + 4.23 = 274.23 < 277.5, while 270 + 4.23 + 3 +
    // 4.23 = 281.46 ≥ 276.5.
    EXPECT_LT(last.yMin + kLine, limit + kTolerance) << "the last entry of page 1 fits";
    EXPECT_GE(last.yMin + kLine + kEntryGap + kLine, limit - kTolerance) << "the next one would not have";
    EXPECT_NEAR(firstOnPage2->yMin, kTopMargin, kTolerance) << "it starts page 2 at the top margin";
    for (const PdfWord& w : lineOf(words, *firstOnPage2))
        EXPECT_EQ(w.page, 2) << "the whole entry moved: " << w.text.toStdString();
    const auto topOfPage2 = wordsWhere(words, [](auto& w) { return w.page == 2 && w.yMin < kTopMargin - 1; });
    EXPECT_TRUE(topOfPage2.empty()) << "nothing above the top margin: no repeated title or headings";
}

TEST_F(Print, AnEmptyListPrintsTitleHeaderHeadingsAndBalance)
{
    // The EUR card without its logs, and no archive.
    std::istringstream full(testkit::readFile(testkit::dataPath("cards/geldkarte-eur.card")));
    std::ofstream profile(dir.file("ohne-buchungen.card"));
    bool inLog = false;
    // Each "ef " line starts a section; inLog is true only in sections naming sfi 1C or 1D, and
    // only their record lines are dropped, every other line is copied.
    for (std::string line; std::getline(full, line);) {
        if (line.rfind("ef ", 0) == 0)
            inLog = line.find("sfi 1C") != std::string::npos || line.find("sfi 1D") != std::string::npos;
        if (!(inLog && line.rfind("record", 0) == 0))
            profile << line << "\n";
    }
    // Closed so the file is complete before readCard reads it.
    profile.close();
    writeSettings("[FORM]\r\ndm = 0\r\narchiv = 0\r\n");
    readCard(dir.file("ohne-buchungen.card"));
    // Without this precondition the word list below could not be exact.
    ASSERT_TRUE(window->snapshot()->transactions.empty());
    const auto words = print();

    ASSERT_EQ(pages(words), 1);
    QStringList all;
    for (const PdfWord& w : words)
        all << w.text;
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    // The whole printout as one string: any entry line would add words here.
    EXPECT_EQ(all.join(' ').toStdString(),
              QString::fromUtf8("Buchungsübersicht BLZ: 76050101 Konto: 0012345678 Kartenwährung: EUR Datum: %1 "
                                "Datum Zeit Buchungsterminal Abbuchen Laden neues Kartenguthaben: 135,45 EUR")
                  .arg(today)
                  .toStdString());
}

TEST_F(Print, ThePreviewShowsAsManyPagesAsThePrintout)
{
    // 0 loads gives one page, 40 gives two, as the page-break test shows.
    for (int loads : {0, 40}) {
        writeSettings("[FORM]\r\ndm = 0\r\narchiv = 1\r\n");
        std::ofstream(dir.file("0012345678_76050101.txt"), std::ios::binary) << archiveOfLoads(loads);
        readCard("geldkarte-eur.card");
        int previewPages = -1;
        dialogs.onPreview = [&](QPrintPreviewDialog& preview) {
            auto* widget = preview.findChild<QPrintPreviewWidget*>();
            ASSERT_NE(widget, nullptr);
            // Lays the pages out before they are counted.
            widget->updatePreview();
            previewPages = widget->pageCount();
        };
        ASSERT_TRUE(testkit::partsOf(*window).printPreviewAction->isEnabled());
        testkit::choose(testkit::partsOf(*window).printPreviewAction);
        // A print to PDF of the same card afterwards must give the same page count as the preview.
        EXPECT_EQ(previewPages, pages(print())) << loads << " archived loads";
        EXPECT_GE(previewPages, 1);
    }
}

TEST_F(Print, ACancelledPrintDialogPrintsNothing)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    bool asked = false;
    dialogs.onChoosePrinter = [&](QPrinter& printer, QWidget*) {
        asked = true;
        // The job's name, which a print to a file proposes as the file's.
        EXPECT_EQ(printer.docName(), "buchungen-0012345678-" + QDate::currentDate().toString(Qt::ISODate));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(dir.file("druck.pdf")));
        // Returning false cancels, so no file may be written even though one was named.
        return false;
    };
    testkit::choose(testkit::partsOf(*window).printAction);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(std::filesystem::exists(dir.file("druck.pdf")));
}

// A PDF file is the user's own work, as a CSV file: it starts among the
// documents, then where the last one went.
TEST_F(Print, APdfFileStartsAmongTheDocumentsThenWhereTheLastWent)
{
    readCard("geldkarte-eur.card");
    // Clears the remembered PDF folder, so the first proposal must come from the documents folder.
    lastUsedFolder(OwnFile::Pdf).clear();  // as at the program's start
    print();
    // The first print went to dir, so the second proposal is expected there.
    print();
    const QString name = "buchungen-0012345678-" + QDate::currentDate().toString(Qt::ISODate) + ".pdf";
    EXPECT_EQ(
        dialogs.proposedPdfFiles,
        (QStringList{QDir(documentsFolder()).filePath(name), QDir(QString::fromStdString(dir.path())).filePath(name)}));
}

// Qt's own print dialog, as the program opens it, shows the proposal in its
// file field.
TEST(PrintDialog, ProposesThePdfFileAmongTheDocuments)
{
    testkit::ProgramWindowsWithCard program;
    lastUsedFolder(OwnFile::Pdf).clear();
    // Stays as it is if no field named "filename" turns up, and the comparison then fails with a
    // readable value.
    QString shown = "no file field";
    // Waits until the program's QPrintDialog is the active modal window, reads its file field and
    // rejects it.
    modal::whenReady([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; },
                     [&] {
                         auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                         if (auto* field = dialog->findChild<QLineEdit*>("filename"))
                             shown = field->text();
                         dialog->reject();
                     });
    // choose returns once the dialog is rejected, so shown is set by then.
    testkit::choose(testkit::partsOf(program.windows.mainWindow()).printAction);
    const QString name = "buchungen-0012345678-" + QDate::currentDate().toString(Qt::ISODate) + ".pdf";
    EXPECT_EQ(shown.toStdString(), QDir(documentsFolder()).filePath(name).toStdString());
}

TEST_F(Print, APrinterThatCannotTakeTheJobIsSaid)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    dialogs.onChoosePrinter = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folder kein-ordner is never created, so the PDF cannot be written and one error
        // message is expected.
        printer.setOutputFileName(QString::fromStdString(dir.file("kein-ordner/druck.pdf")));
        return true;
    };
    testkit::choose(testkit::partsOf(*window).printAction);
    EXPECT_EQ(errors, QStringList{QString::fromUtf8("Die Buchungen konnten nicht gedruckt werden.")});
}

// The hourglass shows from the command on, before the print dialog opens,
// and goes with the command, printed or cancelled.
TEST_F(Print, TheHourglassComesBeforeThePrintDialog)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "printed" : "cancelled");
        // Starts as the arrow, so the check fails if no override cursor is set while the dialog is
        // asked.
        Qt::CursorShape whileAsked = Qt::ArrowCursor;
        dialogs.onChoosePrinter = [&](QPrinter& printer, QWidget*) {
            if (const QCursor* c = QApplication::overrideCursor())
                whileAsked = c->shape();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(dir.file("druck.pdf")));
            return accept;
        };
        testkit::choose(testkit::partsOf(*window).printAction);
        EXPECT_EQ(whileAsked, Qt::WaitCursor);
        // After the command, printed or cancelled, no override cursor is left.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The line position of OverviewPrinter on an A4 PDF page at 1200 dots per inch.
class Drucker : public testing::Test {
protected:
    void SetUp() override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(dir.file("seite.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setFullPage(true);
        // Measurements below need a started document at 1200 dots per inch.
        ASSERT_TRUE(d.startDocument());
        ASSERT_EQ(d.resolution(), 1200);
    }

    testkit::TempDir dir;
    QPrinter printer{QPrinter::HighResolution};
    // Declared after printer, so printer is constructed first; d is built on it.
    OverviewPrinter d{printer};
};

TEST_F(Drucker, StartsWithItsMarginsOnAnA4Page)
{
    const OverviewPrinter::Margins m = d.margins();
    EXPECT_EQ((std::array{m.left, m.right, m.top, m.bottom}), (std::array{20, 15, 15, 1}));
    // 210 × 1200 / 25.4 ≈ 9921 dots and 297 × 1200 / 25.4 ≈ 14031 dots, within 12 dots.
    EXPECT_NEAR(d.pageWidth(), 210 * 1200 / 25.4, 12);
    EXPECT_NEAR(d.pageHeight(), 297 * 1200 / 25.4, 12);
    EXPECT_EQ(d.lineDots(), 0);
    // 200 dots = 12 pt × 1200 / 72.
    EXPECT_EQ(d.lineHeight(), 200) << "12 pt at 1200 dpi";
}

TEST_F(Drucker, MovesTheLineByMillimetresTenthsAndLines)
{
    const struct {
        const char* name;
        std::function<void(OverviewPrinter&)> op;
        int from, to;
    } cases[] = {
        {"Feed(3) moves 3 mm", [](OverviewPrinter& p) { p.feed(3); }, 1000, 1000 + 142},
        {"Feed(-5) moves half a millimetre", [](OverviewPrinter& p) { p.feed(-5); }, 1000, 1000 + 24},
        {"NextLine moves one line", [](OverviewPrinter& p) { p.nextLine("x"); }, 1000, 1200},
        {"Rule(6) is 1 mm, the pen, 1 mm", [](OverviewPrinter& p) { p.rule(6); }, 1000, 1000 + 47 + 6 + 47},
        {"SetLinePosition counts from the top margin", [](OverviewPrinter& p) { p.setLinePosition(1); }, 5000,
         709 + 47},
        {"writing does not move the line", [](OverviewPrinter& p) { p.writeAt(36, "x"); }, 1000, 1000},
    };
    for (const auto& c : cases) {
        d.setLineDots(c.from);
        c.op(d);
        EXPECT_EQ(d.lineDots(), c.to) << c.name;
        // None of these moves starts a new page.
        EXPECT_EQ(d.pages(), 1) << c.name;
    }
}

TEST_F(Drucker, FontSizesAreLimitedTo2To128Points)
{
    d.setFontSize(1);
    // The line height is 20 dots per point: 2 × 20 = 40 and 128 × 20 = 2560, so 1 is raised to 2
    // and 500 lowered to 128.
    EXPECT_EQ(d.lineHeight(), 40) << "2 pt";
    d.setFontSize(500);
    EXPECT_EQ(d.lineHeight(), 2560) << "128 pt";
}

TEST_F(Drucker, ALineThatWouldReachTheBottomMarginStartsANewPage)
{
    // The 1 mm bottom margin is about 47 dots above the paper's end.
    const int bottom = d.pageHeight() - d.mmToDots(d.margins().bottom);
    const int top = d.mmToDots(d.margins().top);
    const int h = d.lineHeight();
    const struct {
        const char* name;
        std::function<void(OverviewPrinter&)> op;
        int from, to, pages;
    } cases[] = {
        {"a line that ends just above the margin stays", [](OverviewPrinter& p) { p.writeLeft("x"); }, bottom - h - 1,
         bottom - h - 1, 0},
        {"a line that would touch the margin moves", [](OverviewPrinter& p) { p.writeRight("x"); }, bottom - h, top, 1},
        {"NextLine onto the margin moves, below the top line", [](OverviewPrinter& p) { p.nextLine("x"); }, bottom - h,
         top + h, 1},
        {"a feed onto the margin moves to the top", [](OverviewPrinter& p) { p.feed(1); }, bottom - 10, top, 1},
    };
    for (const auto& c : cases) {
        // Pages add up across the cases, so each case counts only the pages it adds.
        const int before = d.pages();
        d.setLineDots(c.from);
        c.op(d);
        EXPECT_EQ(d.lineDots(), c.to) << c.name;
        EXPECT_EQ(d.pages() - before, c.pages) << c.name;
    }
}

}  // namespace
