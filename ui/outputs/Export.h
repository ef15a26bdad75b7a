#pragma once
// Export and clipboard: a card's read turned into plain text exactly as the
// pages show it (currency shown, the table's order, the selection), written
// to a file or put on the clipboard.

#include <QByteArray>
#include <QObject>
#include "session/CardSnapshot.h"
#include "ui/base/TransactionRows.h"
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>

namespace zentavo::ui {

class WindowDialogs;

// What the window shows when the user asks for an output: the card (none
// before one was read), the currency shown, the terminal names and the
// table's order. The outputs take it and never ask the window.
struct ShownCard {
    CardSnapshotPtr card;
    bool displayDM = false;
    TerminalNames names;
    RowOrder order;
};

// The text of the three pages as the user sees them: amounts in the currency
// shown, terminal names, the table in the user's order. Nothing before a
// card was read.
struct PageLines {
    QStringList cardData;
    QStringList transactions;
    QStringList system;
};
PageLines pageLines(const CardSnapshot* card, bool displayDM, const TerminalNames& names, RowOrder order = {});

// The pages an export or a copy takes.
enum class ExportPages {
    All,
    CardData,
    Transactions,
    System
};

// Whether line i of a page is selected, for "Auswahl kopieren".
using LineSelected = std::function<bool(ExportPages page, int line)>;

// The export's lines: each page taken, with its head line ("KARTENINFOS:",
// "BUCHUNGEN:", "SYSTEMINFOS:") and an empty line after it. With selected,
// only the selected lines and no head lines. Blank lines are left out.
QStringList exportLines(const PageLines& pages, ExportPages which = ExportPages::All,
                        const LineSelected& selected = {});

// Every line followed by CR LF, in UTF-8: the export file and the clipboard text.
QString exportText(const QStringList& lines);
QByteArray exportBytes(const QStringList& lines);

// The chosen file name with ".txt" appended when its name has no extension;
// any other extension is kept. Never cut.
QString exportFileName(const QString& chosen, const QString& extension = QStringLiteral(".txt"));

// The transactions for a spreadsheet: chronological, one row each, in the
// currency shown, with the terminal names; UTF-8 with a byte-order mark.
QByteArray transactionsCsvBytes(const CardSnapshot* card, bool displayDM, const TerminalNames& names);
// Writes the same bytes to path as writeExportFile does, piece by piece: a
// long archive's CSV is never held whole.
bool writeTransactionsCsvFile(const QString& path, const CardSnapshot& card, bool displayDM,
                              const TerminalNames& names);

// The formats finance programs import a bank statement in.
enum class FinanceFormat {
    Ofx,
    Qif
};
// Writes the card's loads and debits with its account and balance as an
// OFX or a QIF file, in the currency shown (the CSV file's rule), as
// writeExportFile does, piece by piece.
bool writeFinanceFile(const QString& path, const CardSnapshot& card, bool displayDM, const TerminalNames& names,
                      FinanceFormat format);

// Writes the export of all three pages (exportLines) to path as
// writeExportFile does, the transactions a line at a time.
bool writeExportTextFile(const QString& path, const CardSnapshot& card, bool displayDM, const TerminalNames& names);

// Replaces the file with bytes in one step: they go to a temporary file in
// the same folder, which reaches the disk and is then renamed over the file.
// False when that fails; the old file (or its absence) is then left as it was.
// A device or a FIFO is written as it is, never replaced; "-" is standard output.
bool writeExportFile(const QString& path, const QByteArray& bytes);

// "In Datei exportieren...": the save dialog (again while the name chosen is
// one of the data folder's own files), then the pages' text as shown
// written to the file; a failure is said.
void exportToFile(const ShownCard& shown, const std::string& dataFolder, WindowDialogs& dialogs, QWidget* parent);
// "Buchungen als CSV exportieren...": the same for the CSV file.
void exportCsvToFile(const ShownCard& shown, const std::string& dataFolder, WindowDialogs& dialogs, QWidget* parent);

// "Für Finanzprogramm exportieren...": the same for an OFX or a QIF file,
// the format chosen by the dialog's filter (or by the name's extension).
void exportForFinanceProgram(const ShownCard& shown, const std::string& dataFolder, WindowDialogs& dialogs,
                             QWidget* parent);

// Where files for the user's own work start: the documents folder, or the
// home folder when there is none.
QString documentsFolder();
// The user's own files: CSV files, files for finance programs, and
// overviews printed to PDF files.
enum class OwnFile {
    Csv,
    Finance,
    Pdf
};
// The folder such a file was last written to in this run, empty before.
QString& lastUsedFolder(OwnFile kind);
// Where the next one starts: that folder, else the documents folder.
QString ownFileFolder(OwnFile kind);
// "buchungen-<account>-<yyyy-mm-dd>": the name of a CSV file, a finance
// program's file or a printed PDF of the card on that day (without the account when none was read).
QString outputBaseName(const CardSnapshot* card, const QDate& date);
// The lines on the clipboard, as exportText joins them.
void copyToClipboard(const QStringList& lines);

}  // namespace zentavo::ui
