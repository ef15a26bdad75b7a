/*
 * Turns the main window's pages into plain text for the clipboard or a text file, and its
 * transactions into CSV. buildExportText collects the lines of the card data list, the transaction
 * table and the system list, each section followed by an empty line. ExportCommands links the
 * window's export and copy callbacks to its commands. A copy first puts the lines into the hidden
 * memoClip, reads them back block by block, and ends each one with CR LF. saveAs asks the save
 * dialog for a name, adds the extension when the name has none, and writes the bytes, showing a
 * notice when the write fails.
 */
#include "ui/Export.h"

#include "system/SafeFile.h"
#include "transactions/CsvExport.h"
#include "ui/BalanceChart.h"
#include "ui/Convert.h"

#include "ui/MainWindow.h"
#include "ui/TransactionsPage.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextBlock>

#include <cstdio>

namespace zentavo::ui {

namespace {

// Counted in characters, not UTF-16 units: firstCharacters keeps a surrogate pair as one
// character.
constexpr qsizetype kMaxRowText = 255;  // a transaction line, in characters

// Spacer entries of the list boxes consist of blanks (or control characters) only.
bool isBlank(const QString& text)
{
    // Only codes above 0x20 count as content, so an empty item also counts as blank and is
    // skipped.
    for (QChar c : text)
        if (c.unicode() > ' ')
            return false;
    return true;
}

// The first max characters; a character outside the basic plane is never split.
QString firstCharacters(const QString& text, qsizetype max)
{
    // units counts UTF-16 units and chars counts characters. For "a😀b" with max 2, 'a' gives units
    // 1 and the emoji's pair gives units 3, so left(3) is "a😀". A high surrogate in the last unit
    // counts as one.
    qsizetype units = 0;
    for (qsizetype chars = 0; chars < max && units < text.size(); ++chars)
        units += text[units].isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return text.left(units);
}

void addListBox(const QListWidget* box, QStringList& lines, bool full)
{
    for (int i = 0; i < box->count(); ++i) {
        const QListWidgetItem* item = box->item(i);
        // full takes every item and otherwise only the selected ones; blank spacers are left out
        // either way.
        if ((full || item->isSelected()) && !isBlank(item->text()))
            lines << item->text();
    }
}

// The rows in the order the view shows them, i.e. the user's sort.
void addTransactionRows(const QTreeView* view, QStringList& lines, bool full)
{
    const QAbstractItemModel* model = view->model();
    const QItemSelectionModel* selection = view->selectionModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        // With an invalid parent, isRowSelected asks whether the whole top-level row is selected.
        if (!full && !selection->isRowSelected(row, {}))
            continue;
        // The Operation column comes first, then each column from DateTime up to Count, joined by
        // ';', and the whole line is cut to kMaxRowText characters.
        QString line = model->index(row, Column::Operation).data().toString();
        for (int col = Column::DateTime; col < Column::Count; ++col)
            line += ';' + model->index(row, col).data().toString();
        lines << firstCharacters(line, kMaxRowText);
    }
}

// Everything from the last dot of the file's name on is its extension, as the
// program has always taken it: ".daten" is a name with an extension.
bool hasExtension(const QString& path)
{
    // Any dot in the name counts, so "konto.v2" gets no ".txt" added.
    return QFileInfo(path).fileName().contains('.');
}

}  // namespace

void buildExportText(const MainWindow& window, QStringList& lines, bool allPages, bool full)
{
    // The caller's list is emptied first, so it holds only this export.
    lines.clear();
    const QWidget* active = window.pages->currentWidget();
    // With allPages every section is taken; otherwise only the section of the page shown. Head
    // lines come only with full, and the empty line follows a section even when it has no selected
    // lines.
    if (allPages || active == window.cardDataPage) {
        if (full)
            lines << QStringLiteral("KARTENINFOS:");
        addListBox(window.cardDataList, lines, full);
        lines << QString();
    }
    // The balance chart shows the transactions: copying that page copies them.
    const bool transactionsShown = active == window.transactionsPage || active == (const QWidget*)window.balanceChartPage;
    if (allPages || transactionsShown) {
        if (full)
            lines << QStringLiteral("BUCHUNGEN:");
        addTransactionRows(window.transactionsPage->view, lines, full);
        lines << QString();
    }
    if (allPages || active == window.systemPage) {
        if (full)
            lines << QStringLiteral("SYSTEMINFOS:");
        addListBox(window.systemList, lines, full);
        lines << QString();
    }
}

QString exportText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QByteArray exportBytes(const QStringList& lines)
{
    return exportText(lines).toUtf8();
}

QString exportFileName(const QString& chosen, const QString& extension)
{
    return hasExtension(chosen) ? chosen : chosen + extension;
}

QByteArray transactionsCsvBytes(const MainWindow& window)
{
    // The terminal names are looked up through the window, converting between std::string and
    // QString at each call.
    const std::string csv = transactionsCsv(window.transactions, window.displayDM, [&](const std::string& nr) {
        return fromQ(window.terminalName(toQ(nr)));
    });
    return QByteArray::fromStdString(csv);
}

bool writeExportFile(const QString& path, const QByteArray& bytes)
{
    // "-" writes to this process's standard output, so anything already buffered there must come
    // out before the export.
    std::fflush(stdout);  // anything buffered goes first
    const QString target = path == QStringLiteral("-") ? QStringLiteral("/dev/stdout") : path;
    return writeExport(QFile::encodeName(target).toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())))
        .ok();
}

ExportCommands::ExportCommands(MainWindow& window)
    : QObject(&window)
    , window_(window)
{
    setObjectName("exportCommands");
    // A hidden editor without wrapping, so each export line stays a single text block.
    memoClip = new QPlainTextEdit(window.systemPage);
    memoClip->setObjectName("memoClip");
    memoClip->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoClip->hide();

    // The default dialog gives an empty path when the user cancels or no file is selected.
    saveDialog = [](QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
                    const QString& filter) {
        QFileDialog dialog(parent, title, folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectFile(fileName);
        dialog.setSizeGripEnabled(true);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };

    // Each window callback runs the matching command of this object, which the window owns as its
    // QObject parent.
    window.onExport = [this] { exportToFile(); };
    window.onCopyAll = [this] { copyAll(); };
    window.onCopyPage = [this] { copyPage(); };
    window.onCopySelection = [this] { copySelection(); };
    window.onExportCsv = [this] { exportCsv(); };
}

void ExportCommands::fillMemoClip(bool allPages, bool full)
{
    QStringList lines;
    buildExportText(window_, lines, allPages, full);
    // Joined with '\n' so that each line becomes one block, which memoLines reads back.
    memoClip->setPlainText(lines.join('\n'));
}

QStringList ExportCommands::memoLines() const
{
    // Block by block: the document's plain text would turn no-break spaces into blanks.
    QStringList lines;
    for (QTextBlock b = memoClip->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

void ExportCommands::copyToClipboard(bool allPages, bool full)
{
    fillMemoClip(allPages, full);
    // The clipboard gets the lines read back from the editor, each ending in CR LF.
    QGuiApplication::clipboard()->setText(exportText(memoLines()));
}

void ExportCommands::copyAll()
{
    copyToClipboard(true, true);
}

void ExportCommands::copyPage()
{
    copyToClipboard(false, true);
}

void ExportCommands::copySelection()
{
    copyToClipboard(false, false);
}

void ExportCommands::saveAs(const QString& title, const QString& fileName, const QString& filter,
                     const QString& extension, const std::function<QByteArray()>& bytes)
{
    // With no saveDialog set, the empty answer is handled like a cancel.
    const QString chosen =
        saveDialog ? saveDialog(&window_, title, QString::fromStdString(window_.dataFolder()), fileName, filter)
                   : QString();
    if (chosen.isEmpty())
        return;
    // bytes() runs only after a name was chosen, so a cancelled dialog builds no export.
    if (writeExportFile(exportFileName(chosen, extension), bytes()))
        return;
    // Without a showNotice handler a failed write passes silently.
    if (window_.showNotice)
        window_.showNotice(QStringLiteral("Zentavo"),
                           QString::fromUtf8("Die Datei kann nicht erstellt werden.|"
                                             "Möglicherweise ist die Datei schreibgeschützt oder|"
                                             "wird von einer anderen Anwendung verwendet."),
                           NoticeKind::Error, &window_);
}

void ExportCommands::exportToFile()
{
    saveAs(QStringLiteral("Geldkartendaten speichern"), QStringLiteral("geldkarte.txt"), QStringLiteral("*.txt"),
           QStringLiteral(".txt"), [this] {
               // The file always holds all three pages in full, whatever page is shown or
               // selected.
               fillMemoClip(true, true);
               return exportBytes(memoLines());
           });
}

void ExportCommands::exportCsv()
{
    saveAs(QStringLiteral("Buchungen als CSV exportieren"), QStringLiteral("buchungen.csv"),
           QStringLiteral("CSV-Dateien (*.csv)"), QStringLiteral(".csv"),
           [this] { return transactionsCsvBytes(window_); });
}

}  // namespace zentavo::ui
