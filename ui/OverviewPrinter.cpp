/*
 * Prints the transaction overview of the window's card onto a QPrinter: a title, the purse account
 * line, a column header, one entry per transaction with its terminal name wrapped below it, and
 * the new balance. OverviewPrinter keeps a vertical position Y in device dots, turns millimetre
 * positions into dots through the printer's logical resolution, and starts a new page whenever a
 * line or feed would reach the bottom margin. StartDocument must come before any write, because it
 * starts the painter, applies the font and sets PageWidth and PageHeight. PrintCommand wires the
 * window's print and preview entries to PrintTransactions, and PrintTransactionsToPdf sends the
 * same document to a PDF file.
 */
#include "ui/OverviewPrinter.h"

#include "geldkarte/Timestamp.h"
#include "ui/Convert.h"
#include "ui/Export.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFontMetrics>
#include <QPrintDialog>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zentavo::ui {

namespace {

// The hidden text box the names were wrapped in: 270 pixels wide outside;
// its sunken border takes 2 pixels a side and the text keeps 2 pixels from it.
constexpr int kNameBoxWidth = 270;
// The text gets 270 - 4 - 4 = 262 pixels; WrapTerminalName breaks lines against this width.
constexpr int kNameTextWidth = kNameBoxWidth - 2 * 2 - 2 * 2;

// Round to nearest, halves to even, as the printer arithmetic always did.
int roundEven(double v)
{
    // std::lrint rounds in the default mode, so 2.5 becomes 2 and 3.5 becomes 4.
    return int(std::lrint(v));
}

// Day, month and four-digit year joined with dots, each padded with zeros.
QString printedDate(double timestamp)
{
    const DateTimeFields f = SplitTimestamp(timestamp);
    return QString::asprintf("%02d.%02d.%04d", f.day, f.month, f.year);
}

QString printedTime(double timestamp)
{
    const DateTimeFields f = SplitTimestamp(timestamp);
    return QString::asprintf("%02d:%02d", f.hour, f.minute);
}

// Ends the hourglass however the print command is left.
struct WaitCursor {
    // Processing events lets the hourglass appear before the blocking work that follows.
    WaitCursor()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();
    }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Gap rows print only their notice at 36 mm. Other rows print date, time and terminal id, taking
// the load terminal for loads and the debit terminal otherwise. Only these rows look up a name.
// Each entry ends with a 3 mm feed.
void printEntry(OverviewPrinter& d, MainWindow& window, const Transaction& r, char sep)
{
    QString name;
    if (r.Kind == KindGap) {
        d.WriteAt(36, QString::fromUtf8("gelöschte Buchung(en)"));
    } else {
        const QString terminal = toQ(r.Kind == KindLoad ? r.LoadTerminalId : r.DebitTerminalId);
        d.WriteLeft(printedDate(r.Timestamp));
        d.WriteAt(22, printedTime(r.Timestamp));
        d.WriteAt(36, terminal);
        name = window.TerminalName(terminal);
    }
    const QString amount = toQ(r.AmountTextWithSign(sep));
    // Negative amounts end at 130 mm, all others at 153 mm, both right-aligned under their
    // headers.
    if (r.Negative)
        d.WriteRightAt(130, amount);  // column "Abbuchen"
    else
        d.WriteRightAt(153, amount);  // column "Laden"
    d.NextLine();
    // A known name adds one line per wrapped piece at the terminal column; an empty name adds
    // none.
    if (!name.isEmpty()) {
        for (const QString& line : WrapTerminalName(name)) {
            d.WriteAt(36, line);
            d.NextLine();
        }
    }
    d.Feed(3);
}

}  // namespace

// ---- OverviewPrinter ----

OverviewPrinter::OverviewPrinter(QPrinter& printer)
    : printer_(printer)
{
}

// Ends the document on every exit path; EndDocument checks isActive, so calling it a second time
// does nothing.
OverviewPrinter::~OverviewPrinter()
{
    EndDocument();
}

// Returns false, and changes nothing else, when the painter cannot start on the printer. The font
// is applied only after begin, because applyFont skips an inactive painter.
bool OverviewPrinter::StartDocument()
{
    SetMargins(20, 15, 15, 1);
    if (!painter_.begin(&printer_))
        return false;
    pages_ = 1;
    painter_.setPen(Qt::black);
    font_ = QFont(QStringLiteral("Arial"));
    font_.setPointSize(10);
    applyFont();
    painter_.drawText(QPoint(0, painter_.fontMetrics().ascent()), QStringLiteral(" "));
    PageWidth = printer_.width();
    PageHeight = printer_.height();
    return true;
}

void OverviewPrinter::SetMargins(int left, int right, int top, int bottom)
{
    LeftMargin = left;
    RightMargin = right;
    TopMargin = top;
    BottomMargin = bottom;
}

void OverviewPrinter::EndDocument()
{
    if (painter_.isActive())
        painter_.end();
}

// Sizes outside 2..128 points are clamped, so 200 becomes 128.
void OverviewPrinter::SetFontSize(int points)
{
    font_.setPointSize(std::clamp(points, 2, 128));
    applyFont();
}

void OverviewPrinter::SetFontName(const QString& name)
{
    font_.setFamily(name);
    applyFont();
}

void OverviewPrinter::BoldOn()
{
    font_.setBold(true);
    applyFont();
}

void OverviewPrinter::BoldOff()
{
    font_.setBold(false);
    applyFont();
}

// Before StartDocument the font is only stored; StartDocument applies it once the painter is
// active.
void OverviewPrinter::applyFont()
{
    if (painter_.isActive())
        painter_.setFont(font_);
}

int OverviewPrinter::Resolution() const
{
    return printer_.logicalDpiY();
}

// Example at 600 dpi: 25 mm gives 600 * 25 / 25.4 = 590.55, which rounds to 591 dots.
int OverviewPrinter::MmToDots(double mm) const
{
    return roundEven(Resolution() * mm / 25.4);
}

int OverviewPrinter::LineHeight() const
{
    // Line height is 1.2 times the point size: 10 pt at 600 dpi gives 10 * 600 * 1.2 / 72 = 100
    // dots.
    return std::abs(roundEven(font_.pointSize() * Resolution() * 1.2 / 72));
}

void OverviewPrinter::newPage()
{
    printer_.newPage();
    ++pages_;
}

// The page breaks before a line is written if its bottom would reach the bottom margin; the line
// then starts at the top margin of the new page.
void OverviewPrinter::checkLine()
{
    if (Y + LineHeight() >= PageHeight - MmToDots(BottomMargin)) {
        newPage();
        Y = MmToDots(TopMargin);
    }
}

// Y marks the top of the line, so the baseline sits one ascent below it.
void OverviewPrinter::draw(int x, const QString& text)
{
    // Text is placed by the top of its line, as the printer canvas always did.
    painter_.drawText(QPoint(x, Y + painter_.fontMetrics().ascent()), text);
}

int OverviewPrinter::textWidth(const QString& text) const
{
    return painter_.fontMetrics().horizontalAdvance(text);
}

// Moves Y down one line. Text given here lands on the line just left, because Y steps back, the
// text is drawn and Y steps forward again. After a page break, Y is set one line below the top
// margin, so that text lands on the new page's first line and not past the margin.
void OverviewPrinter::NextLine(const QString& text)
{
    const int h = LineHeight();
    Y += h;
    if (Y >= PageHeight - MmToDots(BottomMargin)) {
        newPage();
        Y = MmToDots(TopMargin) + h;
    }
    if (text.isEmpty())
        return;
    Y -= h;
    draw(MmToDots(LeftMargin), text);
    Y += h;
}

// Writes keep Y where it is, so several of them share one line until NextLine.
void OverviewPrinter::WriteLeft(const QString& text)
{
    checkLine();
    draw(MmToDots(LeftMargin), text);
}

void OverviewPrinter::WriteRight(const QString& text)
{
    checkLine();
    // The text ends exactly at the right margin.
    draw(PageWidth - MmToDots(RightMargin) - textWidth(text), text);
}

void OverviewPrinter::WriteCentred(const QString& text)
{
    checkLine();
    const int left = MmToDots(LeftMargin);
    // The text is centred between the two margins, not on the whole page.
    draw(left + (PageWidth - left - MmToDots(RightMargin) - textWidth(text)) / 2, text);
}

void OverviewPrinter::WriteAt(int mm, const QString& text)
{
    checkLine();
    // Positions count from the left margin: with a 25 mm margin, column 36 lies 61 mm from the
    // paper edge.
    draw(MmToDots(LeftMargin) + MmToDots(mm), text);
}

void OverviewPrinter::WriteRightAt(int mm, const QString& text)
{
    checkLine();
    // The text's right edge sits at the given position, so the amounts line up on their last
    // digit.
    draw(MmToDots(LeftMargin) + MmToDots(mm) - textWidth(text), text);
}

// A rule is a 1 mm feed, a line w dots thick between the margins, then Y moves down by w and feeds
// another 1 mm. The pen is reset afterwards so later text does not take the thick width.
void OverviewPrinter::Rule(int w)
{
    Feed(1);
    QPen pen(Qt::black);
    pen.setWidth(w);
    pen.setCapStyle(Qt::RoundCap);
    painter_.setPen(pen);
    painter_.drawLine(MmToDots(LeftMargin), Y, PageWidth - MmToDots(RightMargin), Y);
    painter_.setPen(Qt::black);
    Y += w;
    Feed(1);
    if (Y >= PageHeight - MmToDots(BottomMargin)) {
        newPage();
        Y = MmToDots(TopMargin);
    }
}

void OverviewPrinter::Feed(int n)
{
    Y += n >= 0 ? MmToDots(n) : MmToDots(-n / 10.0);
    if (Y >= PageHeight - MmToDots(BottomMargin)) {
        newPage();
        Y = MmToDots(TopMargin);
    }
}

// Sets Y absolutely, measured from the top margin.
void OverviewPrinter::SetLinePosition(int mm)
{
    Y = MmToDots(TopMargin) + MmToDots(mm);
}

// ---- the overview ----

QStringList WrapTerminalName(const QString& name)
{
    // Text is measured at Arial 13 px, and each line takes the longest stretch that still fits.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    const QFontMetrics fm(font);
    auto fits = [&](qsizetype from, qsizetype to) {
        return fm.horizontalAdvance(name.mid(from, to - from)) <= kNameTextWidth;
    };

    QStringList lines;
    const qsizetype n = name.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && fits(start, end + 1))
            ++end;
        if (end == n) {
            lines << name.mid(start);
            break;
        }
        // Blanks at a break stay at the end of the upper line, where they take no room.
        qsizetype brk = end;
        if (name[end] != ' ') {
            // Example: if only "Kiosk am Ma" of "Kiosk am Markt" fits, the blank at index 8 gives
            // a break at 9, so the lines are "Kiosk am " and "Markt". Without a blank after start,
            // the word is cut where the width ends.
            const qsizetype blank = name.lastIndexOf(' ', end - 1);
            if (blank > start)
                brk = blank + 1;
            else if (end == start)
                brk = start + 1;  // not even one character fits: it gets a line of its own
        }
        // Blanks after the break are skipped. Every branch moves start forward, so the loop ends.
        while (brk < n && name[brk] == ' ')
            ++brk;
        lines << name.mid(start, brk - start);
        start = brk;
    }
    return lines;
}

// Returns false only when the document cannot start. Exceptions reach the caller, and both
// commands catch them.
bool PrintTransactions(MainWindow& window, QPrinter& printer)
{
    OverviewPrinter d(printer);
    if (!d.StartDocument())
        return false;

    // These margins replace the defaults from StartDocument, and column positions below count from
    // the 25 mm left margin.
    d.SetMargins(25, 20, 20, 20);
    d.BoldOn();
    d.SetFontName(QStringLiteral("Arial"));
    d.SetLinePosition(1);
    d.SetFontSize(12);
    d.WriteCentred(QString::fromUtf8("Buchungsübersicht"));
    d.BoldOff();
    d.SetFontSize(10);
    d.NextLine();
    d.Feed(3);
    d.Rule(8);

    const PurseAccount purse = window.Card.ReadPurseAccount();
    // Bank code and account number are digits: a cut never splits a character.
    d.WriteLeft(("BLZ: " + toQ(purse.BankCode)).left(13));
    d.WriteAt(33, ("Konto: " + toQ(purse.AccountNumber)).left(17));
    d.WriteAt(77, QString::fromUtf8(window.CardCurrencyDM ? "Kartenwährung: DM" : "Kartenwährung: EUR"));
    d.WriteRight("Datum: " + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    d.NextLine();
    d.Rule(6);
    d.NextLine();
    d.Rule(6);

    d.WriteLeft(QStringLiteral("Datum"));
    d.WriteAt(22, QStringLiteral("Zeit"));
    d.WriteAt(36, QStringLiteral("Buchungsterminal"));
    d.WriteRightAt(130, QStringLiteral("Abbuchen"));
    d.WriteRightAt(153, QStringLiteral("Laden"));
    d.NextLine();
    d.Rule(6);

    TransactionList& list = window.Transactions;
    // Entries print in list order, with the list's own decimal separator.
    for (const Transaction& r : list)
        printEntry(d, window, r, list.decimalSeparator());

    d.Rule(3);
    d.BoldOn();
    d.WriteAt(90, QStringLiteral("neues Kartenguthaben: "));
    // The balance ends at the same 153 mm edge as the "Laden" column.
    d.WriteRightAt(153, toQ(window.Card.ReadAmounts().FormatBalance()));
    d.NextLine();
    d.BoldOff();
    d.Rule(8);
    d.EndDocument();
    return true;
}

bool PrintTransactionsToPdf(MainWindow& window, const QString& path)
{
    // Printed into a private folder first, so the target is replaced in one
    // step (or written to standard output) only once the document is complete.
    QTemporaryDir scratch;
    // The scratch folder and the PDF inside it are removed when this function returns.
    if (!scratch.isValid())
        return false;
    const QString pdf = scratch.filePath(QStringLiteral("overview.pdf"));
    {
        // The printer lives in its own scope, so it is gone before its file is read back.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // With full-page mode, coordinates start at the paper edge, so OverviewPrinter's margins
        // are the only margins.
        printer.setFullPage(true);
        printer.setCreator(QStringLiteral("Zentavo"));
        printer.setDocName(QString::fromUtf8("Buchungsübersicht"));
        if (!PrintTransactions(window, printer) || printer.printerState() == QPrinter::Error)
            return false;
    }
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // A finished PDF ends with the %%EOF marker; trimming allows a trailing line break after it.
    if (!bytes.trimmed().endsWith("%%EOF"))
        return false;  // cut short, by a full disk for one

    return WriteExportFile(path, bytes);
}

// ---- the command ----

PrintCommand::PrintCommand(MainWindow& window)
    : QObject(&window)
    , window_(window)
{
    // The command is a child of the window, so it lives as long as the window does. PrintDialog
    // and ShowPreview are replaceable functions that the menu handlers call.
    setObjectName("PrintCommand");
    PrintDialog = [](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);  // gathering the printers takes its time, under the hourglass
        // Inside the dialog the user works: the normal pointer there.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        QApplication::restoreOverrideCursor();
        return accepted;
    };
    window.OnPrint = [this] { MenuDruckenClick(); };
    window.OnPrintPreview = [this] { MenuSeitenansichtClick(); };
    ShowPreview = [](QPrintPreviewDialog& preview) { preview.exec(); };
}

// Qt may ask for the pages more than once, and each request lays out the whole document again on
// the printer it is given. An error is shown only when ShowErrorBox is set.
void PrintCommand::MenuSeitenansichtClick()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, &window_);
    preview.setWindowTitle(QStringLiteral("Seitenansicht"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        try {
            PrintTransactions(window_, *target);
        } catch (const std::exception& e) {
            if (window_.ShowErrorBox)
                window_.ShowErrorBox(QString::fromUtf8(e.what()));
        }
    });
    if (ShowPreview)
        ShowPreview(preview);
}

// WaitCursor restores the pointer on every way out, including a cancelled dialog. With no
// PrintDialog set, or a cancelled one, nothing is printed.
void PrintCommand::MenuDruckenClick()
{
    // The hourglass from the start, as the program always did: the dialog
    // takes a moment to gather the printers, and printing follows it.
    WaitCursor wait;
    QPrinter printer(QPrinter::HighResolution);
    if (!PrintDialog || !PrintDialog(printer, &window_))
        return;
    try {
        PrintTransactions(window_, printer);
    } catch (const std::exception& e) {
        // The job is already ended; the error is shown like every other unexpected one.
        if (window_.ShowErrorBox)
            window_.ShowErrorBox(QString::fromUtf8(e.what()));
    }
}

}  // namespace zentavo::ui
