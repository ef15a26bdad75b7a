#pragma once
// Printing the transaction overview: OverviewPrinter keeps a line position on the
// printer page, converts millimetres to printer dots and breaks pages by
// itself; printTransactions lays out the overview with it.

#include <QFont>
#include <QObject>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include "session/CardSnapshot.h"
#include "ui/outputs/Export.h"
#include "ui/base/TransactionRows.h"

#include <functional>

namespace zentavo::ui {

class WindowDialogs;

class OverviewPrinter {
public:
    // Draws on printer's pages; the line position starts at 0.
    explicit OverviewPrinter(QPrinter& printer);
    // Ends a print job that is still running, so an error never leaves one open.
    ~OverviewPrinter();
    OverviewPrinter(const OverviewPrinter&) = delete;
    OverviewPrinter& operator=(const OverviewPrinter&) = delete;

    // Margins 20, 15, 15, 1 mm; starts the job; Arial 10 pt regular; reads the
    // page size. False when the job cannot start (no printer, file not writable).
    bool startDocument();
    void setMargins(int left, int right, int top, int bottom);
    void endDocument();
    void setFontSize(int points);  // limited to 2 .. 128
    void setFontName(const QString& name);
    void boldOn();
    void boldOff();

    // Moves to the next line and draws text (if any) on the line just left.
    void nextLine(const QString& text = {});
    // These draw on the current line, after a page check, and do not move it.
    void writeLeft(const QString& text);
    void writeRight(const QString& text);
    void writeCentred(const QString& text);
    void writeAt(int mm, const QString& text);       // starts mm right of the left margin
    void writeRightAt(int mm, const QString& text);  // ends mm right of the left margin
    // A black line of pen width w dots across the page, with 1 mm above and below.
    void rule(int w);
    // n >= 0: n millimetres down; n < 0: -n tenths of a millimetre.
    void feed(int n);
    // The line position mm below the top margin, without a page check.
    void setLinePosition(int mm);

    // round(r * mm / 25.4), r the printer's vertical resolution.
    int mmToDots(double mm) const;
    // 120 % of the font size, in dots.
    int lineHeight() const;
    int resolution() const;

    struct Margins {
        int left, right, top, bottom;  // millimetres
    };
    Margins margins() const { return {leftMargin_, rightMargin_, topMargin_, bottomMargin_}; }
    // The current line, printer dots from the top of the page.
    int lineDots() const { return y_; }
    void setLineDots(int dots) { y_ = dots; }
    int pageWidth() const { return pageWidth_; }  // printer dots
    int pageHeight() const { return pageHeight_; }
    int pages() const { return pages_; }

private:
    void newPage();
    // The page check for a line: a line that would reach the bottom margin goes to the next page.
    void checkLine();
    void draw(int x, const QString& text);
    int textWidth(const QString& text) const;
    void applyFont();

    QPrinter& printer_;
    QPainter painter_;
    QFont font_;
    int leftMargin_ = 20;  // millimetres
    int rightMargin_ = 15;
    int topMargin_ = 15;
    int bottomMargin_ = 1;
    int y_ = 0;
    int pageWidth_ = 0;  // printer dots
    int pageHeight_ = 0;
    int pages_ = 0;
};

// Lays out the overview of a card's transactions on the printer, amounts in
// DM or EUR: title, header line, headings, one entry per record in
// chronological order, the closing balance. False when the print job could
// not start.
bool printTransactions(const CardSnapshot& card, bool displayDM, const TerminalNames& names, QPrinter& printer);

// The same overview into a PDF file (A4, the printable area the whole page),
// replacing the file in one step; "-" writes to standard output. False when
// it cannot be written.
bool printTransactionsToPdf(const CardSnapshot& card, bool displayDM, const TerminalNames& names, const QString& path);

// A terminal name broken into lines as a word-wrapping text box 270 pixels
// wide shows it in the window font (Arial, 13 px): at blanks, and within a
// word only when the word alone is wider than the box.
QStringList wrapTerminalName(const QString& name);

// "Buchungen drucken": the print dialog, then the overview of the card shown;
// a failure is said.
void printShown(const ShownCard& shown, WindowDialogs& dialogs, QWidget* parent);
// "Seitenansicht...": the same overview in Qt's print preview, from which the
// user may print it.
void previewShown(const ShownCard& shown, WindowDialogs& dialogs, QWidget* parent);

}  // namespace zentavo::ui
