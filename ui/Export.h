#pragma once
// Export and clipboard: the three pages turned into plain text exactly as the
// user sees them (current currency, current sort, current selection), written
// to a file or put on the clipboard.

#include <QByteArray>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

#include <functional>

namespace zentavo::ui {

class MainWindow;

// Empties lines and fills them from the page controls of the window. With
// allPages false only the active page takes part; with full false only the
// selected entries, and without the head lines. Every section ends in an
// empty line. Blank list entries are left out.
void buildExportText(const MainWindow& window, QStringList& lines, bool allPages, bool full);

// Every line followed by CR LF, in UTF-8: the export file and the clipboard text.
QString exportText(const QStringList& lines);
QByteArray exportBytes(const QStringList& lines);

// The chosen file name with ".txt" appended when its name has no extension;
// any other extension is kept. Never cut.
QString exportFileName(const QString& chosen, const QString& extension = QStringLiteral(".txt"));

// The transactions for a spreadsheet: chronological, one row each, in the
// currency the buttons show, with the terminal names; UTF-8 with a byte-order mark.
QByteArray transactionsCsvBytes(const MainWindow& window);

// Replaces the file with bytes in one step: they go to a temporary file in
// the same folder, which reaches the disk and is then renamed over the file.
// False when that fails; the old file (or its absence) is then left as it was.
// A device or a FIFO is written as it is, never replaced; "-" is standard output.
bool writeExportFile(const QString& path, const QByteArray& bytes);

// The four commands of the main window, wired into its hooks (onExport,
// onCopyAll, onCopyPage, onCopySelection) when created; owned by the window.
class ExportCommands : public QObject {
    Q_OBJECT
public:
    explicit ExportCommands(MainWindow& window);

    // The hidden text field on the system page that every command fills first.
    QPlainTextEdit* memoClip;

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

    // buildExportText into memoClip, and memoClip's lines.
    void fillMemoClip(bool allPages, bool full);
    QStringList memoLines() const;

private:
    void copyToClipboard(bool allPages, bool full);
    // The save dialog, then the write; the message window when it fails.
    void saveAs(const QString& title, const QString& fileName, const QString& filter, const QString& extension,
                const std::function<QByteArray()>& bytes);

    MainWindow& window_;
};

}  // namespace zentavo::ui
