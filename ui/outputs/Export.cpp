#include "ui/outputs/Export.h"

#include "system/SafeFile.h"
#include "transactions/ArchiveFolder.h"
#include "transactions/CsvExport.h"
#include "transactions/FinanceExport.h"
#include "geldkarte/Timestamp.h"
#include "transactions/RowText.h"
#include "ui/base/CardLines.h"
#include "ui/base/Convert.h"

#include "ui/base/TransactionRows.h"
#include "ui/base/WindowDialogs.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QDate>
#include <QDir>
#include <QStandardPaths>
#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zentavo::ui {

namespace {

// Spacer entries of the list boxes consist of blanks (or control characters) only.
bool isBlank(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > ' ')
            return false;
    return true;
}

void addPage(const QStringList& pageLines, ExportPages page, const LineSelected& selected, QStringList& lines)
{
    for (int i = 0; i < pageLines.size(); ++i)
        if ((!selected || selected(page, i)) && !isBlank(pageLines[i]))
            lines << pageLines[i];
    lines << QString();
}

// Everything from the last dot of the file's name on is its extension, a
// leading dot too: ".daten" is a name with an extension, and gets no ".txt".
bool hasExtension(const QString& path)
{
    return QFileInfo(path).fileName().contains('.');
}

// The user's terminal names as the core asks for them; a long history names
// the same few terminals again and again, so each is looked up once.
TerminalNameLookup namesOnce(const TerminalNames& names)
{
    auto known = std::make_shared<std::unordered_map<std::string, std::string>>();
    return [names, known](const std::string& nr) -> std::string {
        auto [at, added] = known->try_emplace(nr);
        if (added && names)
            at->second = fromQ(names(toQ(nr)));
        return at->second;
    };
}

// Calls line with the export line of each transaction, in order, in UTF-8
// and without line end.
void forEachTransactionLine(const CardSnapshot& card, bool displayDM, const TerminalNames& names, RowOrder order,
                            const std::function<void(const std::string&)>& line)
{
    const TransactionList& shown = card.transactions;
    const AmountView view = amountView(shown.currency(), displayDM);
    const TerminalNameLookup name = namesOnce(names);
    std::string text;
    auto lineOf = [&](const Transaction& r, const QString* nameShown) {
        text.clear();
        const std::string terminal(rowTerminalNumber(r));
        if (appendRowLine(text, r, view, nameShown ? fromQ(*nameShown) : name(terminal)))
            return line(text);
        // A terminal number that is not plain ASCII shows as the table shows it.
        line(fromQ(transactionLine(rowTexts(makeTableRow(r, names), view))));
    };
    if (order.column == RowOrder::kListOrder) {  // a row at a time, none kept
        for (const Transaction& r : shown)
            lineOf(r, nullptr);
        return;
    }
    for (const TableRow& row : transactionRows(shown, names, order, view))
        lineOf(*row.record, &row.terminalName);
}

const char* pageHead(ExportPages page)
{
    switch (page) {
    case ExportPages::CardData:
        return "KARTENINFOS:";
    case ExportPages::Transactions:
        return "BUCHUNGEN:";
    default:
        return "SYSTEMINFOS:";
    }
}

}  // namespace

PageLines pageLines(const CardSnapshot* card, bool displayDM, const TerminalNames& names, RowOrder order)
{
    PageLines pages;
    if (!card)
        return pages;
    pages.cardData = lineTexts(cardDataLines(*card, displayDM));
    forEachTransactionLine(*card, displayDM, names, order,
                           [&](const std::string& line) { pages.transactions << toQ(line); });
    pages.system = lineTexts(systemLines(*card));
    return pages;
}

QStringList exportLines(const PageLines& pages, ExportPages which, const LineSelected& selected)
{
    QStringList lines;
    const bool heads = !selected;
    const std::pair<ExportPages, const QStringList*> parts[] = {
        {ExportPages::CardData, &pages.cardData},
        {ExportPages::Transactions, &pages.transactions},
        {ExportPages::System, &pages.system},
    };
    for (const auto& [page, text] : parts) {
        if (which != ExportPages::All && which != page)
            continue;
        if (heads)
            lines << QString::fromLatin1(pageHead(page));
        addPage(*text, page, selected, lines);
    }
    return lines;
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

namespace {

bool writeExportContent(const QString& path, const ContentWriter& content)
{
    std::fflush(stdout);  // anything buffered goes first
    const QString target = path == QStringLiteral("-") ? QStringLiteral("/dev/stdout") : path;
    return writeExport(QFile::encodeName(target).toStdString(), content).ok();
}

}  // namespace

QByteArray transactionsCsvBytes(const CardSnapshot* card, bool displayDM, const TerminalNames& names)
{
    if (!card)
        return QByteArray::fromStdString(transactionsCsv(TransactionList(), shownCurrency(displayDM), {}));
    return QByteArray::fromStdString(transactionsCsv(card->transactions, shownCurrency(displayDM), namesOnce(names)));
}

bool writeTransactionsCsvFile(const QString& path, const CardSnapshot& card, bool displayDM, const TerminalNames& names)
{
    const TerminalNameLookup lookup = namesOnce(names);
    return writeExportContent(path, [&](const ContentSink& put) {
        return writeTransactionsCsv(card.transactions, shownCurrency(displayDM), lookup, put);
    });
}

bool writeExportTextFile(const QString& path, const CardSnapshot& card, bool displayDM, const TerminalNames& names)
{
    // The pages around the transactions are short; the transactions go out
    // a line at a time, never held whole as text.
    PageLines pages;
    pages.cardData = lineTexts(cardDataLines(card, displayDM));
    pages.system = lineTexts(systemLines(card));
    return writeExportContent(path, [&](const ContentSink& put) {
        PieceBuffer out(put);
        bool ok = true;
        auto putLine = [&](std::string_view line) {
            out.text().append(line).append("\r\n");
            ok = ok && out.pass();
        };
        auto putLines = [&](const QStringList& lines) {
            for (const QString& line : lines)
                putLine(fromQ(line));
        };
        putLines(exportLines(pages, ExportPages::CardData));
        putLine(pageHead(ExportPages::Transactions));
        forEachTransactionLine(card, displayDM, names, {}, putLine);
        putLine({});
        putLines(exportLines(pages, ExportPages::System));
        return ok && out.flush();
    });
}

bool writeExportFile(const QString& path, const QByteArray& bytes)
{
    const std::string_view content(bytes.constData(), size_t(bytes.size()));
    return writeExportContent(path, [content](const ContentSink& put) { return put(content); });
}

bool writeFinanceFile(const QString& path, const CardSnapshot& card, bool displayDM, const TerminalNames& names,
                      FinanceFormat format)
{
    FinanceStatement statement;
    statement.transactions = &card.transactions;
    statement.shown = shownCurrency(displayDM);
    statement.accountNumber = card.purseAccount.accountNumber;
    statement.bankCode = card.purseAccount.bankCode;
    statement.balanceKnown = card.cardDataRead;
    statement.balance = card.amounts.balance;
    statement.balanceAt = card.balanceAt;
    statement.writtenAt = currentTimestamp();
    statement.names = namesOnce(names);
    return writeExportContent(path, [&](const ContentSink& put) {
        return format == FinanceFormat::Ofx ? writeOfxStatement(statement, put) : writeQifStatement(statement, put);
    });
}

namespace {

// A kind of file the save dialog offers: its filter and the extension a
// name without one gets.
struct FileKind {
    QString filter;
    QString extension;
};

// The save dialog, again while the name chosen is one of the data folder's
// own files, then write(file, kind), which says whether it was written; the
// message window when it was not. startFolder: where the dialog starts;
// kinds: what it offers, the first one chosen at first. A name that ends in
// one of the kinds' extensions is of that kind, whatever filter was chosen.
// Returns the file written; empty when nothing was.
QString saveAs(const QString& title, const QString& fileName, const std::vector<FileKind>& kinds,
               const QString& startFolder, const std::string& dataFolder, WindowDialogs& dialogs, QWidget* parent,
               const std::function<bool(const QString& file, size_t kind)>& write)
{
    QStringList filters;
    for (const FileKind& k : kinds)
        filters << k.filter;
    QString chosen = fileName;
    QString filter = filters.first();
    QString target;
    size_t kind = 0;
    for (;;) {
        chosen = dialogs.saveFileName(parent, title, startFolder, chosen, filters.join(";;"), &filter);
        if (chosen.isEmpty())
            return {};
        kind = size_t(std::max<qsizetype>(0, filters.indexOf(filter)));
        for (size_t i = 0; i < kinds.size(); ++i)
            if (chosen.endsWith(kinds[i].extension, Qt::CaseInsensitive))
                kind = i;
        target = exportFileName(chosen, kinds[kind].extension);
        if (!isDataFolderFile(dataFolder, QFile::encodeName(target).toStdString()))
            break;
        // The card archives and the settings are the program's own: the
        // dialog comes again for another name.
        dialogs.notice(QStringLiteral("Zentavo"),
                       QString::fromUtf8("%1|ist eine Datei von Zentavo (ein Kartenarchiv oder zvm.ini)|"
                                         "und wird nicht überschrieben. Bitte einen anderen Namen wählen.")
                           .arg(target),
                       NoticeKind::Error, parent);
    }
    if (write(target, kind))
        return target;
    dialogs.notice(QStringLiteral("Zentavo"),
                   QString::fromUtf8("Die Datei kann nicht erstellt werden.|"
                                     "Möglicherweise ist die Datei schreibgeschützt oder|"
                                     "wird von einer anderen Anwendung verwendet."),
                   NoticeKind::Error, parent);
    return {};
}

// A file for the user's own work: it starts among the user's documents (or
// where the last one of its kind went), named by the card's account and the day.
void saveOwnFile(OwnFile ownFile, const QString& title, const QString& fileName, const std::vector<FileKind>& kinds,
                 const std::string& dataFolder, WindowDialogs& dialogs, QWidget* parent,
                 const std::function<bool(const QString& file, size_t kind)>& write)
{
    const QString written = saveAs(title, fileName, kinds, ownFileFolder(ownFile), dataFolder, dialogs, parent, write);
    if (!written.isEmpty())
        lastUsedFolder(ownFile) = QFileInfo(written).absolutePath();
}

}  // namespace

QString& lastUsedFolder(OwnFile kind)
{
    static QString folders[3];  // in this run: of the CSV files, the finance programs' files, the PDF files
    return folders[size_t(kind)];
}

QString ownFileFolder(OwnFile kind)
{
    return lastUsedFolder(kind).isEmpty() ? documentsFolder() : lastUsedFolder(kind);
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString outputBaseName(const CardSnapshot* card, const QDate& date)
{
    QString name = QStringLiteral("buchungen");
    if (card && !card->purseAccount.accountNumber.empty())
        name += "-" + toQ(card->purseAccount.accountNumber);
    return name + "-" + date.toString(Qt::ISODate);
}

void exportToFile(const ShownCard& shown, const std::string& dataFolder, WindowDialogs& dialogs, QWidget* parent)
{
    saveAs(QStringLiteral("Geldkartendaten speichern"), QStringLiteral("geldkarte.txt"),
           {{QStringLiteral("*.txt"), QStringLiteral(".txt")}}, QString::fromStdString(dataFolder), dataFolder, dialogs,
           parent, [&shown](const QString& file, size_t) {
               return writeExportFile(
                   file,
                   exportBytes(exportLines(pageLines(shown.card.get(), shown.displayDM, shown.names, shown.order))));
           });
}

void exportCsvToFile(const ShownCard& shown, const std::string& dataFolder, WindowDialogs& dialogs, QWidget* parent)
{
    saveOwnFile(OwnFile::Csv, QStringLiteral("Buchungen als CSV exportieren"),
                outputBaseName(shown.card.get(), QDate::currentDate()) + ".csv",
                {{QStringLiteral("CSV-Dateien (*.csv)"), QStringLiteral(".csv")}}, dataFolder, dialogs, parent,
                [&shown](const QString& file, size_t) {
                    return writeExportFile(file, transactionsCsvBytes(shown.card.get(), shown.displayDM, shown.names));
                });
}

void exportForFinanceProgram(const ShownCard& shown, const std::string& dataFolder, WindowDialogs& dialogs,
                             QWidget* parent)
{
    if (!shown.card)
        return;
    // The name has no extension: the filter chosen gives it one.
    saveOwnFile(OwnFile::Finance, QStringLiteral("Für Finanzprogramm exportieren"),
                outputBaseName(shown.card.get(), QDate::currentDate()),
                {{QStringLiteral("OFX-Kontoauszug (*.ofx)"), QStringLiteral(".ofx")},
                 {QStringLiteral("QIF-Datei (*.qif)"), QStringLiteral(".qif")}},
                dataFolder, dialogs, parent, [&shown](const QString& file, size_t kind) {
                    return writeFinanceFile(file, *shown.card, shown.displayDM, shown.names,
                                            kind == 0 ? FinanceFormat::Ofx : FinanceFormat::Qif);
                });
}

void copyToClipboard(const QStringList& lines)
{
    QGuiApplication::clipboard()->setText(exportText(lines));
}

}  // namespace zentavo::ui
