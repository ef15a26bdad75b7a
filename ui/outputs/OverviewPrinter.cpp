#include "ui/outputs/OverviewPrinter.h"

#include "geldkarte/Amount.h"
#include "geldkarte/Timestamp.h"
#include "ui/base/Convert.h"
#include "ui/outputs/Export.h"
#include "ui/base/WindowDialogs.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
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
constexpr int kNameTextWidth = kNameBoxWidth - 2 * 2 - 2 * 2;

// Round to nearest, halves to even (the FPU's own rounding): the positions
// of the printed overview's lines, which tests/ui/outputs/print_overview.cpp
// pins in millimetres, come out of it.
int roundEven(double v)
{
    return int(std::lrint(v));
}

QString printedDate(double timestamp)
{
    const DateTimeFields f = splitTimestamp(timestamp);
    return QString::asprintf("%02d.%02d.%04d", f.day, f.month, f.year);
}

QString printedTime(double timestamp)
{
    const DateTimeFields f = splitTimestamp(timestamp);
    return QString::asprintf("%02d:%02d", f.hour, f.minute);
}

// Ends the hourglass however the print command is left.
struct WaitCursor {
    WaitCursor()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();
    }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

void printEntry(OverviewPrinter& d, const TerminalNames& names, const Transaction& r, const AmountView& view)
{
    QString name;
    if (r.kind == TransactionKind::Gap) {
        d.writeAt(36, QString::fromUtf8("gelöschte Buchung(en)"));
    } else {
        const QString terminal = toQ(r.kind == TransactionKind::Load ? r.loadTerminalId : r.debitTerminalId);
        d.writeLeft(printedDate(r.timestamp));
        d.writeAt(22, printedTime(r.timestamp));
        d.writeAt(36, terminal);
        name = names(terminal);
    }
    const QString amount = toQ(recordAmountTextWithSign(r, view));
    if (r.negative)
        d.writeRightAt(130, amount);  // column "Abbuchen"
    else
        d.writeRightAt(153, amount);  // column "Laden"
    d.nextLine();
    if (!name.isEmpty()) {
        for (const QString& line : wrapTerminalName(name)) {
            d.writeAt(36, line);
            d.nextLine();
        }
    }
    d.feed(3);
}

}  // namespace

// ---- OverviewPrinter ----

OverviewPrinter::OverviewPrinter(QPrinter& printer)
    : printer_(printer)
{ }

OverviewPrinter::~OverviewPrinter()
{
    endDocument();
}

bool OverviewPrinter::startDocument()
{
    setMargins(20, 15, 15, 1);
    if (!painter_.begin(&printer_))
        return false;
    pages_ = 1;
    painter_.setPen(Qt::black);
    font_ = QFont(QStringLiteral("Arial"));
    font_.setPointSize(10);
    applyFont();
    painter_.drawText(QPoint(0, painter_.fontMetrics().ascent()), QStringLiteral(" "));
    pageWidth_ = printer_.width();
    pageHeight_ = printer_.height();
    return true;
}

void OverviewPrinter::setMargins(int left, int right, int top, int bottom)
{
    leftMargin_ = left;
    rightMargin_ = right;
    topMargin_ = top;
    bottomMargin_ = bottom;
}

void OverviewPrinter::endDocument()
{
    if (painter_.isActive())
        painter_.end();
}

void OverviewPrinter::setFontSize(int points)
{
    font_.setPointSize(std::clamp(points, 2, 128));
    applyFont();
}

void OverviewPrinter::setFontName(const QString& name)
{
    font_.setFamily(name);
    applyFont();
}

void OverviewPrinter::boldOn()
{
    font_.setBold(true);
    applyFont();
}

void OverviewPrinter::boldOff()
{
    font_.setBold(false);
    applyFont();
}

void OverviewPrinter::applyFont()
{
    if (painter_.isActive())
        painter_.setFont(font_);
}

int OverviewPrinter::resolution() const
{
    return printer_.logicalDpiY();
}

int OverviewPrinter::mmToDots(double mm) const
{
    return roundEven(resolution() * mm / 25.4);
}

int OverviewPrinter::lineHeight() const
{
    return std::abs(roundEven(font_.pointSize() * resolution() * 1.2 / 72));
}

void OverviewPrinter::newPage()
{
    printer_.newPage();
    ++pages_;
}

void OverviewPrinter::checkLine()
{
    if (y_ + lineHeight() >= pageHeight_ - mmToDots(bottomMargin_)) {
        newPage();
        y_ = mmToDots(topMargin_);
    }
}

void OverviewPrinter::draw(int x, const QString& text)
{
    // Text is placed by the top of its line (y_ is where the line starts), so
    // a line's height is the font's and the next line starts below it.
    painter_.drawText(QPoint(x, y_ + painter_.fontMetrics().ascent()), text);
}

int OverviewPrinter::textWidth(const QString& text) const
{
    return painter_.fontMetrics().horizontalAdvance(text);
}

void OverviewPrinter::nextLine(const QString& text)
{
    const int h = lineHeight();
    y_ += h;
    if (y_ >= pageHeight_ - mmToDots(bottomMargin_)) {
        newPage();
        y_ = mmToDots(topMargin_) + h;
    }
    if (text.isEmpty())
        return;
    y_ -= h;
    draw(mmToDots(leftMargin_), text);
    y_ += h;
}

void OverviewPrinter::writeLeft(const QString& text)
{
    checkLine();
    draw(mmToDots(leftMargin_), text);
}

void OverviewPrinter::writeRight(const QString& text)
{
    checkLine();
    draw(pageWidth_ - mmToDots(rightMargin_) - textWidth(text), text);
}

void OverviewPrinter::writeCentred(const QString& text)
{
    checkLine();
    const int left = mmToDots(leftMargin_);
    draw(left + (pageWidth_ - left - mmToDots(rightMargin_) - textWidth(text)) / 2, text);
}

void OverviewPrinter::writeAt(int mm, const QString& text)
{
    checkLine();
    draw(mmToDots(leftMargin_) + mmToDots(mm), text);
}

void OverviewPrinter::writeRightAt(int mm, const QString& text)
{
    checkLine();
    draw(mmToDots(leftMargin_) + mmToDots(mm) - textWidth(text), text);
}

void OverviewPrinter::rule(int w)
{
    feed(1);
    QPen pen(Qt::black);
    pen.setWidth(w);
    pen.setCapStyle(Qt::RoundCap);
    painter_.setPen(pen);
    painter_.drawLine(mmToDots(leftMargin_), y_, pageWidth_ - mmToDots(rightMargin_), y_);
    painter_.setPen(Qt::black);
    y_ += w;
    feed(1);
    if (y_ >= pageHeight_ - mmToDots(bottomMargin_)) {
        newPage();
        y_ = mmToDots(topMargin_);
    }
}

void OverviewPrinter::feed(int n)
{
    y_ += n >= 0 ? mmToDots(n) : mmToDots(-n / 10.0);
    if (y_ >= pageHeight_ - mmToDots(bottomMargin_)) {
        newPage();
        y_ = mmToDots(topMargin_);
    }
}

void OverviewPrinter::setLinePosition(int mm)
{
    y_ = mmToDots(topMargin_) + mmToDots(mm);
}

// ---- the overview ----

QStringList wrapTerminalName(const QString& name)
{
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
            const qsizetype blank = name.lastIndexOf(' ', end - 1);
            if (blank > start)
                brk = blank + 1;
            else if (end == start)
                brk = start + 1;  // not even one character fits: it gets a line of its own
        }
        while (brk < n && name[brk] == ' ')
            ++brk;
        lines << name.mid(start, brk - start);
        start = brk;
    }
    return lines;
}

bool printTransactions(const CardSnapshot& card, bool displayDM, const TerminalNames& names, QPrinter& printer)
{
    OverviewPrinter d(printer);
    if (!d.startDocument())
        return false;

    d.setMargins(25, 20, 20, 20);
    d.boldOn();
    d.setFontName(QStringLiteral("Arial"));
    d.setLinePosition(1);
    d.setFontSize(12);
    d.writeCentred(QString::fromUtf8("Buchungsübersicht"));
    d.boldOff();
    d.setFontSize(10);
    d.nextLine();
    d.feed(3);
    d.rule(8);

    const PurseAccount& purse = card.purseAccount;
    // Bank code and account number are digits: a cut never splits a character.
    d.writeLeft(("BLZ: " + toQ(purse.bankCode)).left(13));
    d.writeAt(33, ("Konto: " + toQ(purse.accountNumber)).left(17));
    d.writeAt(77, QString::fromUtf8("Kartenwährung: ") + currencyCode(card.currency));
    d.writeRight("Datum: " + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    d.nextLine();
    d.rule(6);
    d.nextLine();
    d.rule(6);

    d.writeLeft(QStringLiteral("Datum"));
    d.writeAt(22, QStringLiteral("Zeit"));
    d.writeAt(36, QStringLiteral("Buchungsterminal"));
    d.writeRightAt(130, QStringLiteral("Abbuchen"));
    d.writeRightAt(153, QStringLiteral("Laden"));
    d.nextLine();
    d.rule(6);

    const AmountView view = amountView(card.transactions.currency(), displayDM);
    for (const Transaction& r : card.transactions)
        printEntry(d, names, r, view);

    d.rule(3);
    d.boldOn();
    d.writeAt(90, QStringLiteral("neues Kartenguthaben: "));
    d.writeRightAt(153, toQ(amountText(card.amounts.balance, amountView(card.currency, displayDM))));
    d.nextLine();
    d.boldOff();
    d.rule(8);
    d.endDocument();
    return true;
}

bool printTransactionsToPdf(const CardSnapshot& card, bool displayDM, const TerminalNames& names, const QString& path)
{
    // Printed into a private folder first, so the target is replaced in one
    // step (or written to standard output) only once the document is complete.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString pdf = scratch.filePath(QStringLiteral("overview.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setFullPage(true);
        printer.setCreator(QStringLiteral("Zentavo"));
        printer.setDocName(QString::fromUtf8("Buchungsübersicht"));
        if (!printTransactions(card, displayDM, names, printer) || printer.printerState() == QPrinter::Error)
            return false;
    }
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (!bytes.trimmed().endsWith("%%EOF"))
        return false;  // cut short, by a full disk for one

    return writeExportFile(path, bytes);
}

// ---- the commands ----

namespace {

// The card shown, in the currency it shows; false when the printer did not
// take the whole overview.
bool printShownCard(const ShownCard& shown, QPrinter& printer)
{
    const CardSnapshot none;
    return printTransactions(shown.card ? *shown.card : none, shown.displayDM, shown.names, printer);
}

}  // namespace

void previewShown(const ShownCard& shown, WindowDialogs& dialogs, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("Seitenansicht"));
    // A preview that cannot be painted shows no pages, which says it all.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter* target) { (void)printShownCard(shown, *target); });
    dialogs.showPreview(preview);
}

void printShown(const ShownCard& shown, WindowDialogs& dialogs, QWidget* parent)
{
    // The hourglass from the start: the dialog takes a moment to gather the
    // printers, and printing follows it.
    WaitCursor wait;
    QPrinter printer(QPrinter::HighResolution);
    // The job's name: the print queue shows it, and a print to a PDF file
    // proposes it as the file's name.
    printer.setDocName(outputBaseName(shown.card.get(), QDate::currentDate()));
    // A PDF file is the user's own, as a CSV file: among the documents.
    const QString pdfFile = QDir(ownFileFolder(OwnFile::Pdf)).filePath(printer.docName() + ".pdf");
    if (!dialogs.choosePrinter(printer, pdfFile, parent))
        return;
    if (!printShownCard(shown, printer)) {
        dialogs.errorBox(QString::fromUtf8("Die Buchungen konnten nicht gedruckt werden."));
        return;
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        lastUsedFolder(OwnFile::Pdf) = QFileInfo(printer.outputFileName()).absolutePath();
}

}  // namespace zentavo::ui
