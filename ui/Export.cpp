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

constexpr qsizetype kMaxRowText = 255;  // a transaction line, in characters

// Spacer entries of the list boxes consist of blanks (or control characters) only.
bool isBlank(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > ' ')
            return false;
    return true;
}

// The first max characters; a character outside the basic plane is never split.
QString firstCharacters(const QString& text, qsizetype max)
{
    qsizetype units = 0;
    for (qsizetype chars = 0; chars < max && units < text.size(); ++chars)
        units += text[units].isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return text.left(units);
}

void addListBox(const QListWidget* box, QStringList& lines, bool full)
{
    for (int i = 0; i < box->count(); ++i) {
        const QListWidgetItem* item = box->item(i);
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
        if (!full && !selection->isRowSelected(row, {}))
            continue;
        QString line = model->index(row, colVorgang).data().toString();
        for (int col = colDatum; col < kColumnCount; ++col)
            line += ';' + model->index(row, col).data().toString();
        lines << firstCharacters(line, kMaxRowText);
    }
}

// Everything from the last dot of the file's name on is its extension, as the
// program has always taken it: ".daten" is a name with an extension.
bool hasExtension(const QString& path)
{
    return QFileInfo(path).fileName().contains('.');
}

}  // namespace

void BuildExportText(const MainWindow& window, QStringList& lines, bool allPages, bool full)
{
    lines.clear();
    const QWidget* active = window.PageControl->currentWidget();
    if (allPages || active == window.Kartensheet) {
        if (full)
            lines << QStringLiteral("KARTENINFOS:");
        addListBox(window.Kartendatenlistbox, lines, full);
        lines << QString();
    }
    // The balance chart shows the transactions: copying that page copies them.
    const bool transactionsShown = active == window.BuchungenSheet || active == (const QWidget*)window.VerlaufSheet;
    if (allPages || transactionsShown) {
        if (full)
            lines << QStringLiteral("BUCHUNGEN:");
        addTransactionRows(window.BuchungenSheet->BuchungenListView, lines, full);
        lines << QString();
    }
    if (allPages || active == window.SystemSheet) {
        if (full)
            lines << QStringLiteral("SYSTEMINFOS:");
        addListBox(window.SystemListBox, lines, full);
        lines << QString();
    }
}

QString ExportText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QByteArray ExportBytes(const QStringList& lines)
{
    return ExportText(lines).toUtf8();
}

QString ExportFileName(const QString& chosen, const QString& extension)
{
    return hasExtension(chosen) ? chosen : chosen + extension;
}

QByteArray TransactionsCsvBytes(const MainWindow& window)
{
    const std::string csv = TransactionsCsv(window.Transactions, window.DisplayDM, [&](const std::string& nr) {
        return fromQ(window.TerminalName(toQ(nr)));
    });
    return QByteArray::fromStdString(csv);
}

bool WriteExportFile(const QString& path, const QByteArray& bytes)
{
    std::fflush(stdout);  // anything buffered goes first
    const QString target = path == QStringLiteral("-") ? QStringLiteral("/dev/stdout") : path;
    return writeExport(QFile::encodeName(target).toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())))
        .ok();
}

ExportCommands::ExportCommands(MainWindow& window)
    : QObject(&window)
    , window_(window)
{
    setObjectName("ExportCommands");
    MemoClip = new QPlainTextEdit(window.SystemSheet);
    MemoClip->setObjectName("MemoClip");
    MemoClip->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoClip->hide();

    SaveDialog = [](QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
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

    window.OnExport = [this] { MenuSpeichernClick(); };
    window.OnCopyAll = [this] { AlleDatenkopieren1Click(); };
    window.OnCopyPage = [this] { Kopieren1Click(); };
    window.OnCopySelection = [this] { Auswahlkopieren1Click(); };
    window.OnExportCsv = [this] { MenuCsvExportClick(); };
}

void ExportCommands::FillMemoClip(bool allPages, bool full)
{
    QStringList lines;
    BuildExportText(window_, lines, allPages, full);
    MemoClip->setPlainText(lines.join('\n'));
}

QStringList ExportCommands::MemoLines() const
{
    // Block by block: the document's plain text would turn no-break spaces into blanks.
    QStringList lines;
    for (QTextBlock b = MemoClip->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

void ExportCommands::copyToClipboard(bool allPages, bool full)
{
    FillMemoClip(allPages, full);
    QGuiApplication::clipboard()->setText(ExportText(MemoLines()));
}

void ExportCommands::AlleDatenkopieren1Click()
{
    copyToClipboard(true, true);
}

void ExportCommands::Kopieren1Click()
{
    copyToClipboard(false, true);
}

void ExportCommands::Auswahlkopieren1Click()
{
    copyToClipboard(false, false);
}

void ExportCommands::saveAs(const QString& title, const QString& fileName, const QString& filter,
                     const QString& extension, const std::function<QByteArray()>& bytes)
{
    const QString chosen =
        SaveDialog ? SaveDialog(&window_, title, QString::fromStdString(window_.DataFolder()), fileName, filter)
                   : QString();
    if (chosen.isEmpty())
        return;
    if (WriteExportFile(ExportFileName(chosen, extension), bytes()))
        return;
    if (window_.ShowNotice)
        window_.ShowNotice(QStringLiteral("Zentavo"),
                           QString::fromUtf8("Die Datei kann nicht erstellt werden.|"
                                             "Möglicherweise ist die Datei schreibgeschützt oder|"
                                             "wird von einer anderen Anwendung verwendet."),
                           1, &window_);
}

void ExportCommands::MenuSpeichernClick()
{
    saveAs(QStringLiteral("Geldkartendaten speichern"), QStringLiteral("geldkarte.txt"), QStringLiteral("*.txt"),
           QStringLiteral(".txt"), [this] {
               FillMemoClip(true, true);
               return ExportBytes(MemoLines());
           });
}

void ExportCommands::MenuCsvExportClick()
{
    saveAs(QStringLiteral("Buchungen als CSV exportieren"), QStringLiteral("buchungen.csv"),
           QStringLiteral("CSV-Dateien (*.csv)"), QStringLiteral(".csv"),
           [this] { return TransactionsCsvBytes(window_); });
}

}  // namespace zentavo::ui
