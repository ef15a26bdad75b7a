#pragma once
// Export and clipboard: a card's read turned into plain text exactly as the
// pages show it (currency shown, the table's order, the selection), written
// to a file or put on the clipboard.

#include <QByteArray>
#include <QObject>
#include "session/CardSnapshot.h"
#include "ui/TransactionsPage.h"
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>

namespace zentavo::ui {

class MainWindow;
class WindowDialogs;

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
enum class ExportPages { All, CardData, Transactions, System };

// Whether line i of a page is selected, for "Auswahl kopieren".
using LineSelected = std::function<bool(ExportPages page, int line)>;

// The export's lines: each page taken, with its head line ("KARTENINFOS:",
// "BUCHUNGEN:", "SYSTEMINFOS:") and an empty line after it. With selected,
// only the selected lines and no head lines. Blank lines are left out.
QStringList exportLines(const PageLines& pages, ExportPages which = ExportPages::All, const LineSelected& selected = {});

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
bool writeTransactionsCsvFile(const QString& path, const CardSnapshot& card, bool displayDM, const TerminalNames& names);

// Writes the export of all three pages (exportLines) to path as
// writeExportFile does, the transactions a line at a time.
bool writeExportTextFile(const QString& path, const CardSnapshot& card, bool displayDM, const TerminalNames& names);

// Replaces the file with bytes in one step: they go to a temporary file in
// the same folder, which reaches the disk and is then renamed over the file.
// False when that fails; the old file (or its absence) is then left as it was.
// A device or a FIFO is written as it is, never replaced; "-" is standard output.
bool writeExportFile(const QString& path, const QByteArray& bytes);

// The window's export, CSV and copy commands, connected to what the window
// says the user asked for when created; owned by the window.
class ExportCommands : public QObject {
    Q_OBJECT
public:
    // dialogs: where a failure is said.
    ExportCommands(MainWindow& window, WindowDialogs& dialogs);

    // The save dialog. Receives title, folder, proposed name and filter, and
    // gives the chosen path, or an empty text when the user cancelled.
    // Tests put their answer here.
    std::function<QString(QWidget* parent, const QString& title, const QString& folder,
                          const QString& fileName, const QString& filter)>
        saveDialog;

    void exportToFile();
    void copyAll();
    void copyPage();
    void copySelection();
    // "Buchungen als CSV exportieren..."
    void exportCsv();

private:
    void copyToClipboard(bool allPages, bool full);
    // The save dialog, then the write; the message window when it fails.
    void saveAs(const QString& title, const QString& fileName, const QString& filter, const QString& extension,
                const std::function<QByteArray()>& bytes);

    MainWindow& window_;
    WindowDialogs& dialogs_;
};

}  // namespace zentavo::ui
