// "In Datei exportieren" and the three copy commands on a window that has
// read a simulated card: real files in a temporary folder, the real clipboard.

#include "tests/ui/window_parts.h"
#include "tests/finance/finance_clients.h"
#include "tests/ui/shown_card_window.h"
#include "tests/ui/modal_helpers.h"
#include "ui/pages/TransactionsPage.h"
#include "geldkarte/Timestamp.h"

#include <QClipboard>
#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QStandardPaths>
#include <QDir>
#include <QGuiApplication>
#include <QItemSelectionModel>

#include <filesystem>
#include <set>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace zentavo;
using namespace zentavo::ui;
using testkit::kEurSettings;
using testkit::ShownCardWindow;

namespace {

namespace fs = std::filesystem;

// Splits on CR LF, the export's line ending. A text ending in CR LF leaves an empty last piece,
// which is dropped, so "A\r\n\r\n" gives "A" and "".
QStringList splitLines(const QString& text)
{
    QStringList lines = text.split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the last line's CR LF
    return lines;
}

// The lines between "BUCHUNGEN:" and the empty line after it.
QStringList transactionLines(const QStringList& lines)
{
    const qsizetype head = lines.indexOf("BUCHUNGEN:");
    QStringList out;
    // Without the heading, head is -1, and the head >= 0 test ends the loop at once with an empty
    // list.
    for (qsizetype i = head + 1; head >= 0 && i < lines.size() && !lines[i].isEmpty(); ++i)
        out << lines[i];
    return out;
}

// The amount column of a transaction line, as a number of cents.
long signedCents(const QString& line)
{
    // The third ;-field, for example "-2,85 EUR", loses " EUR" and has its comma made a point.
    // -2.85 times 100 is then rounded to -285, so binary fractions cannot turn it into -284.
    QString amount = line.section(';', 2, 2);
    amount.chop(QStringLiteral(" EUR").size());
    return std::lround(amount.replace(',', '.').toDouble() * 100);
}

// Every path under the folder, recursively. Comparing two snapshots shows whether an export left
// any file behind.
std::set<std::string> folderContents(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.insert(e.path().string());
    return names;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

class Export : public ShownCardWindow {
protected:
    // Answers the save dialog with this path and runs "In Datei exportieren".
    void exportTo(const std::string& path)
    {
        dialogs.onSaveFileName = [this, path](QWidget* parent, const QString& title, const QString& folder,
                                              const QString& name, const QString& filter) {
            dialogSeen = QStringList{title, folder, name, filter};
            dialogParent = parent;
            return QString::fromStdString(path);
        };
        // The export runs only through the menu action, and a disabled action fails the test here.
        ASSERT_TRUE(testkit::partsOf(*window).exportAction->isEnabled());
        testkit::choose(testkit::partsOf(*window).exportAction);
    }

    QString exportedText()
    {
        // Every call writes the same file in the temporary folder and so replaces the previous
        // export. Tests that export several times read each result straight after writing it.
        exportTo(dir.file("geldkarte.txt"));
        return QString::fromUtf8(testkit::readFile(dir.file("geldkarte.txt")));
    }

    void showPage(QWidget* page) { testkit::partsOf(*window).pages->setCurrentWidget(page); }

    // Clears the selection, then selects whole rows of the transactions view by their row in its
    // model. An empty list leaves nothing selected.
    void selectRows(std::initializer_list<int> rows)
    {
        QTreeView* view = testkit::partsOf(*window).transactionsPage->findChild<QTreeView*>("transactionsView");
        view->selectionModel()->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Title, start folder, proposed name and filter from the last save dialog.
    QStringList dialogSeen;
    QWidget* dialogParent = nullptr;
};

struct GoldenCase {
    const char* name;
    const char* profile;
    const char* settings;
    bool switchToDM;
    const char* expected;  // under tests/data/export
};

TEST_F(Export, TheFileHoldsAllThreePagesAsShownByteForByte)
{
    const GoldenCase cases[] = {
        // clang-format off
        // name                                    card                  settings      to DM  expected
        {"EUR card in EUR, one terminal named",   "geldkarte-eur.card", kEurSettings, false, "geldkarte-eur.expected"},
        {"EUR card switched to DM before export", "geldkarte-eur.card", kEurSettings, true,  "geldkarte-eur-in-dm.expected"},
        {"DM card in DM",                          "geldkarte-dm.card",  "",           false, "geldkarte-dm.expected"},
        // clang-format on
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its settings, reads its card and compares the exported bytes with a
        // stored file. Window and settings are then reset, so the next case starts from nothing.
        writeSettings(c.settings);
        readCard(c.profile);
        if (c.switchToDM)
            testkit::partsOf(*window).dmButton->click();
        const std::string written = exportedText().toStdString();
        EXPECT_EQ(written, testkit::readFile(testkit::dataPath(std::string("export/") + c.expected)));
        window.reset();
        settings.reset();
    }
}

TEST_F(Export, TransactionLinesOfANamedDebitAndOfAGapEntry)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    const QStringList lines = splitLines(exportedText());
    EXPECT_TRUE(lines.contains(
        QString::fromUtf8("Abbuchen;19.03.2003 - 12:28:14;-2,85 EUR;135,45 EUR;2800000004711023001;Kiosk am Markt")));
    // A gap entry has no time stamp and no terminal, only the amount and the balance.
    EXPECT_TRUE(lines.contains(QString::fromUtf8("gelöschte Buchung(en);;+50,00 EUR;87,30 EUR;;")));
    EXPECT_EQ(lines.first(), "KARTENINFOS:");
    // Each of the three sections ends in a blank line, and no other line may be empty.
    EXPECT_EQ(lines.count(""), 3) << "each of the three sections ends in one empty line";
}

// A snapshot made by hand: the file written a line at a time must hold what
// the pages show, lines cut to 255 characters without splitting one, and a
// terminal number of bytes beyond ASCII (an archive may hold one) shown as
// the table shows it.
TEST(ExportByHand, TheWrittenFileIsThePagesTextWhateverTheRowsHold)
{
    // A snapshot built by hand and taken only from the archive. It has three rows: a load, a debit
    // whose terminal has a very long name, and a debit whose terminal id is not valid UTF-8.
    CardSnapshot card;
    card.finished = true;
    card.end = ReadEnd::Complete;
    card.fromArchiveOnly = true;
    card.currency = Currency::EUR;
    card.transactions = TransactionList();
    // Gives every row the same amount and balance. The terminal number goes into the load or the
    // debit id, depending on the kind.
    auto add = [&](TransactionKind kind, const std::string& terminal, double timestamp) {
        Transaction r(timestamp);
        r.kind = kind;
        r.operation = kind == TransactionKind::Load ? "Laden" : "Abbuchen";
        r.negative = kind != TransactionKind::Load;
        r.amount = 12.34;
        r.balance = 56.78;
        (kind == TransactionKind::Load ? r.loadTerminalId : r.debitTerminalId) = terminal;
        r.fromArchive = true;
        card.transactions.append(r);
    };
    add(TransactionKind::Load, "7605010100000001", makeTimestamp(2001, 4, 2, 12, 0, 0));
    add(TransactionKind::Debit, "2800000000000000007", makeTimestamp(2001, 4, 3, 12, 0, 0));
    add(TransactionKind::Debit,
        "28\xE4"
        "00\xFF",
        makeTimestamp(2001, 4, 4, 12, 0, 0));  // Latin-1 bytes, no UTF-8
    // A name that takes the line past 255 characters, the 255th a character
    // outside the basic plane (72 characters come before the name).
    const QString longName = QString(182, QChar(0xE4)) + QString::fromUtf8("\U0001F600") + "tail";
    // The long name belongs to one debit terminal. Every other number starting with 28 is named
    // "Kiosk", which includes the Latin-1 id, and the rest get no name.
    const TerminalNames names = [&](const QString& nr) {
        return nr == "2800000000000000007" ? longName : nr.startsWith("28") ? QStringLiteral("Kiosk") : QString();
    };
    testkit::TempDir dir;
    const std::string file = dir.file("export.txt");
    // The file written line by line must equal the bytes that the page text yields through
    // exportLines and exportBytes.
    ASSERT_TRUE(writeExportTextFile(QString::fromStdString(file), card, false, names));
    const QByteArray shown = exportBytes(exportLines(pageLines(&card, false, names)));
    EXPECT_EQ(testkit::readFile(file), shown.toStdString());

    const QStringList lines = transactionLines(splitLines(QString::fromUtf8(shown)));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Laden;02.04.2001 - 12:00:00;+12,34 EUR;56,78 EUR;7605010100000001;");
    EXPECT_EQ(lines[1].size(), 255 + 1) << "255 characters, the last one two UTF-16 units";
    EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8("\U0001F600")));
    EXPECT_EQ(lines[2],
              QString::fromUtf8("Abbuchen;04.04.2001 - 12:00:00;-12,34 EUR;56,78 EUR;") +
                  QString::fromUtf8("28\xE4"
                                    "00\xFF") +
                  ";Kiosk");
}

TEST_F(Export, TheSaveDialogProposesGeldkarteTxtInTheDataFolder)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    exportTo(dir.file("geldkarte.txt"));
    EXPECT_EQ(
        dialogSeen,
        (QStringList{"Geldkartendaten speichern", QString::fromStdString(dir.path() + "/"), "geldkarte.txt", "*.txt"}));
    // The save dialog must be parented to the main window.
    EXPECT_EQ(dialogParent, window.get());
}

// The CSV file is the user's own work: it starts among the user's documents
// (then where the last one went), named by the card's account and the day.
TEST_F(Export, TheCsvDialogStartsInTheDocumentsNamedByAccountAndDay)
{
    readCard("geldkarte-eur.card");
    QStringList folders, names;
    dialogs.onSaveFileName = [&](QWidget*, const QString&, const QString& folder, const QString& name, const QString&) {
        folders << folder;
        names << name;
        return QString::fromStdString(dir.file("meine.csv"));
    };
    testkit::choose(testkit::partsOf(*window).exportCsvAction);
    // The action is chosen twice. The first dialog starts in the documents folder, or in the home
    // folder when that does not exist; the second starts in the folder of the previous answer.
    testkit::choose(testkit::partsOf(*window).exportCsvAction);
    ASSERT_EQ(folders.size(), 2);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(folders[0], QFileInfo(documents).isDir() ? documents : QDir::homePath());
    EXPECT_EQ(folders[1], QString::fromStdString(dir.path())) << "the folder last used";
    // The proposed name is "buchungen-", the card's account number and today's date in ISO form.
    EXPECT_EQ(names[0], "buchungen-0012345678-" + QDate::currentDate().toString(Qt::ISODate) + ".csv");
    EXPECT_TRUE(std::filesystem::exists(dir.file("meine.csv")));
}

// "Für Finanzprogramm exportieren..." for a read card: a name ending in
// ".ofx" is an OFX statement whatever filter was left chosen.
TEST_F(Export, AReadCardGoesToAFinanceProgram)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    // The QIF filter is left chosen, yet the .ofx name decides the format.
    dialogs.filterChosen = QStringLiteral("QIF-Datei (*.qif)");
    dialogs.onSaveFileName = [this](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return QString::fromStdString(dir.file("auszug.ofx"));
    };
    testkit::choose(testkit::partsOf(*window).exportFinanceAction);
    const testfinance::Statement ofx = testfinance::readWithOfxdump(dir.file("auszug.ofx"));
    EXPECT_EQ(ofx.problems, "");
    EXPECT_EQ(ofx.bankCode + " " + ofx.accountNumber + " " + ofx.balance, "76050101 0012345678 135.45");
    ASSERT_EQ(ofx.bookings.size(), 18u);
    EXPECT_EQ(ofx.bookings.back(),
              (testfinance::Booking{"19.03.2003", "12:28:14", "-2.85", "Kiosk am Markt", "Abbuchen",
                                    ofx.bookings.back().id}));
}

// Qt's own save dialog for the finance programs' file: both formats
// offered, OFX first, the name without extension; the QIF filter chosen
// there gives a QIF file.
TEST(FinanceDialog, TheFilterChosenInQtsDialogGivesTheFormat)
{
    testkit::ProgramWindowsWithCard program;
    QStringList offered;
    QString proposed;
    // The real QFileDialog is answered from its own modal loop. The offered filters are recorded,
    // then the preselected one; after that QIF is chosen and a name without an extension is given.
    modal::whenReady(
        [] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible();
        },
        [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            offered = dialog->nameFilters();
            offered << dialog->selectedNameFilter();
            if (auto* field = dialog->findChild<QLineEdit*>("fileNameEdit"))
                proposed = field->text();
            dialog->selectNameFilter(QStringLiteral("QIF-Datei (*.qif)"));
            dialog->selectFile(QString::fromStdString(program.dir.file("auszug")));
            static_cast<QDialog*>(dialog)->accept();
        });
    testkit::choose(testkit::partsOf(program.windows.mainWindow()).exportFinanceAction);
    // The last element is the preselected filter, OFX.
    EXPECT_EQ(offered, (QStringList{"OFX-Kontoauszug (*.ofx)", "QIF-Datei (*.qif)", "OFX-Kontoauszug (*.ofx)"}));
    EXPECT_EQ(proposed, "buchungen-0012345678-" + QDate::currentDate().toString(Qt::ISODate));
    const testfinance::Statement qif = testfinance::readWithFinanceQif(program.dir.file("auszug.qif"));
    EXPECT_EQ(qif.problems, "");
    EXPECT_EQ(qif.bookings.size(), 18u);
    // The extension follows the chosen filter: auszug.qif is written and no auszug.ofx appears.
    EXPECT_FALSE(std::filesystem::exists(program.dir.file("auszug.ofx")));
}

TEST_F(Export, AChosenNameWithoutExtensionGetsTxt)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    // A folder deeper than 255 characters: the chosen path is never cut.
    std::string deep = "archiv.2003";
    // "archiv.2003" gets "/unterordner" added until the path has at least 300 characters. That
    // yields a path longer than 255 with a dot in a folder name.
    while (deep.size() < 300)
        deep += "/unterordner";
    fs::create_directories(dir.file(deep));
    const struct {
        const char* name;
        std::string chosen, written;
    } cases[] = {
        {"no extension gets .txt", "daten", "daten.txt"},
        {"another extension is kept", "daten.csv", "daten.csv"},
        {".txt stays as it is", "geldkarte.txt", "geldkarte.txt"},
        {"a dot in the folder is no extension", deep + "/daten", deep + "/daten.txt"},
        {"a name that is all extension keeps it", ".daten", ".daten"},
        {"a name ending in a dot keeps it", "daten.", "daten."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exportTo(dir.file(c.chosen));
        EXPECT_TRUE(fs::exists(dir.file(c.written)));
        // Where .txt is added, no file may appear under the bare chosen name.
        EXPECT_TRUE(c.chosen == c.written || !fs::exists(dir.file(c.chosen)));
    }
    // None of these names may lead to a notice.
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(Export, ATargetThatCannotBeWrittenGivesTheMessageAndChangesNothing)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    // kein-ordner is a plain file, ordner.txt is a folder with content inside, and fehlt does not
    // exist.
    std::ofstream(dir.file("kein-ordner")) << "a file, not a folder";
    fs::create_directory(dir.file("ordner.txt"));
    std::ofstream(dir.file("ordner.txt/inhalt")) << "stays";
    const struct {
        const char* name;
        std::string chosen;
        bool asRootToo;
    } cases[] = {
        {"its folder is a file", "kein-ordner/geldkarte.txt", true},
        {"it is a folder", "ordner.txt", true},
        {"its folder does not exist", "fehlt/geldkarte.txt", true},
    };
    // The one expected notice, its fields joined by |.
    const std::string kMessage =
        "Zentavo|Die Datei kann nicht erstellt werden.|Möglicherweise ist die Datei schreibgeschützt oder|"
        "wird von einer anderen Anwendung verwendet.|1|centred on the main window";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        // A snapshot of the folder before the export. A failed export must leave neither a file
        // nor a temporary file.
        const auto before = folderContents(dir.path());
        exportTo(dir.file(c.chosen));
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices[0].toStdString(), kMessage);
        EXPECT_EQ(folderContents(dir.path()), before) << "no file, no temporary file left behind";
    }
    EXPECT_EQ(testkit::readFile(dir.file("kein-ordner")), "a file, not a folder");
    EXPECT_EQ(testkit::readFile(dir.file("ordner.txt/inhalt")), "stays");
}

// A file size limit makes the write fail halfway, as a full disk would.
TEST_F(Export, AWriteThatFailsHalfwayLeavesTheOldFile)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    std::ofstream(dir.file("geldkarte.txt")) << "the export of last year";
    const auto before = folderContents(dir.path());

    // The file size limit is saved so it can be restored. SIGXFSZ is ignored, so passing the limit
    // makes the write fail instead of ending the process.
    struct rlimit saved { };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // A 100-byte limit makes the write fail partway through.
    small.rlim_cur = 100;  // bytes
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    exportTo(dir.file("geldkarte.txt"));
    // Limit and handler are restored straight after the export, before any check runs.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(notices.size(), 1);
    // The old content must survive the failed write.
    EXPECT_EQ(testkit::readFile(dir.file("geldkarte.txt")), "the export of last year");
    EXPECT_EQ(folderContents(dir.path()), before) << "no temporary file left behind";
}

// Also for root, whom the system would let write it: the mode is the user's word.
TEST_F(Export, AReadOnlyFileIsNotReplaced)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    std::ofstream(dir.file("alt.txt")) << "old";
    // Only the owner's read bit is set. The export must refuse to replace the file even where the
    // process could write it anyway.
    fs::permissions(dir.file("alt.txt"), fs::perms::owner_read);
    exportTo(dir.file("alt.txt"));
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(testkit::readFile(dir.file("alt.txt")), "old");
}

TEST_F(Export, ReplacingAnExistingFileKeepsItsPermissions)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    std::ofstream(dir.file("geldkarte.txt")) << "the export of last year";
    // Read and write for the owner only; the replaced file must keep exactly this mode.
    fs::permissions(dir.file("geldkarte.txt"), fs::perms::owner_read | fs::perms::owner_write);
    exportTo(dir.file("geldkarte.txt"));
    // The first 14 bytes are the first heading and its CR LF.
    EXPECT_EQ(testkit::readFile(dir.file("geldkarte.txt")).substr(0, 14), "KARTENINFOS:\r\n");
    EXPECT_EQ(fs::status(dir.file("geldkarte.txt")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Export, ACancelledDialogWritesNothing)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    const auto before = folderContents(dir.path());
    dialogs.onSaveFileName = [](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return QString();
    };
    testkit::choose(testkit::partsOf(*window).exportAction);
    EXPECT_EQ(folderContents(dir.path()), before);
    EXPECT_TRUE(notices.isEmpty());
}

// The card's archive and zvm.ini are the program's own: the dialog says so
// and comes again, until the user picks another name (or cancels).
TEST_F(Export, TheDataFoldersOwnFilesAreNeverWrittenOver)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    const std::string archive = dir.file("0012345678_76050101.txt");
    // einstellungen.txt is a link to zvm.ini, so writing through it would replace the settings.
    fs::create_symlink(dir.file("zvm.ini"), dir.file("einstellungen.txt"));
    const std::string archived = testkit::readFile(archive);
    const std::string settings = testkit::readFile(dir.file("zvm.ini"));
    // The answers come in turn: the archive, zvm.ini, einstellungen (which becomes the link
    // einstellungen.txt), then neu. Each of the first three gets a notice and the dialog is asked
    // again.
    QStringList answers{QString::fromStdString(archive), QString::fromStdString(dir.file("zvm.ini")),
                        QString::fromStdString(dir.file("einstellungen")), QString::fromStdString(dir.file("neu"))};
    int asked = 0;
    dialogs.onSaveFileName = [&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        ++asked;
        return answers.takeFirst();
    };
    testkit::choose(testkit::partsOf(*window).exportAction);

    EXPECT_EQ(asked, 4);
    EXPECT_EQ(notices.size(), 3) << notices.join('\n').toStdString();
    // The first notice names the archive file.
    EXPECT_TRUE(notices.value(0).contains("0012345678_76050101.txt|ist eine Datei von Zentavo"))
        << notices.value(0).toStdString();
    EXPECT_EQ(testkit::readFile(archive), archived);
    EXPECT_EQ(testkit::readFile(dir.file("zvm.ini")), settings);
    // neu gets .txt added and holds the export.
    EXPECT_EQ(testkit::readFile(dir.file("neu.txt")).substr(0, 14), "KARTENINFOS:\r\n");
}

TEST_F(Export, WithoutCardDataTheFileHoldsTheThreeHeads)
{
    // F2 works while the menu entry is disabled.
    open();
    ASSERT_FALSE(testkit::partsOf(*window).exportAction->isEnabled());
    dialogs.onSaveFileName = [this](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return QString::fromStdString(dir.file("leer"));
    };
    // The signal is emitted directly, not through the disabled action.
    emit window->exportRequested();
    EXPECT_EQ(testkit::readFile(dir.file("leer.txt")), "KARTENINFOS:\r\n\r\nBUCHUNGEN:\r\n\r\nSYSTEMINFOS:\r\n\r\n");
}

TEST_F(Export, RowsComeInTheOrderTheUserSorted)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    // The first export holds the rows in the order they were read.
    const QStringList chronological = transactionLines(splitLines(exportedText()));

    // One click sorts by amount ascending, and a second click sorts descending.
    testkit::partsOf(*window).transactionsPage->columnClicked(Column::Amount);
    const QStringList ascending = transactionLines(splitLines(exportedText()));
    testkit::partsOf(*window).transactionsPage->columnClicked(Column::Amount);
    const QStringList descending = transactionLines(splitLines(exportedText()));

    ASSERT_EQ(ascending.size(), chronological.size());
    EXPECT_NE(ascending, chronological);
    // The sorted export holds the same rows, only in a different order.
    EXPECT_EQ(QSet<QString>(ascending.begin(), ascending.end()),
              QSet<QString>(chronological.begin(), chronological.end()));
    for (qsizetype i = 1; i < ascending.size(); ++i) {
        EXPECT_LE(signedCents(ascending[i - 1]), signedCents(ascending[i])) << ascending[i].toStdString();
        EXPECT_GE(signedCents(descending[i - 1]), signedCents(descending[i])) << descending[i].toStdString();
    }
    // -400 cents is the lowest amount and 5000 the highest.
    EXPECT_EQ(signedCents(ascending.first()), -400) << "the largest debit first";
    EXPECT_EQ(signedCents(descending.first()), 5000) << "the largest load first";
}

// A page line of blanks is a spacer, not data; every other line is written
// as it stands, leading blanks and all. A selection takes its lines alone.
TEST_F(Export, BlankListEntriesAreLeftOut)
{
    PageLines pages;
    // Lines of blanks, tabs or CR alone are dropped. A line with text keeps its leading and
    // trailing blanks.
    pages.cardData = {" Leerzeichen vorn bleiben ", "   ", "Kurz BLZ:123456", "\t \r"};
    pages.transactions = {"Laden;01.01.2004 - 10:00:00;+1,00 EUR;1,00 EUR;1;"};
    pages.system = {"   ", "Kartenversion:0102"};
    EXPECT_EQ(exportLines(pages),
              (QStringList{"KARTENINFOS:", " Leerzeichen vorn bleiben ", "Kurz BLZ:123456", "",
                           "BUCHUNGEN:", pages.transactions[0], "", "SYSTEMINFOS:", "Kartenversion:0102", ""}));
    // The filter gets a page and a line's index within it. Here card-data lines from index 1 pass,
    // and the blank lines at 1 and 3 are dropped anyway. The selection result carries no heading
    // but keeps the closing empty line.
    const auto fromTheSecondCardLine = [](ExportPages page, int line) {
        return page == ExportPages::CardData && line >= 1;
    };
    EXPECT_EQ(exportLines(pages, ExportPages::CardData, fromTheSecondCardLine), (QStringList{"Kurz BLZ:123456", ""}));
}

TEST_F(Export, CopyingAllDataPutsTheFileTextOnTheClipboard)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    showPage(testkit::partsOf(*window).systemPage);  // the active page does not matter
    testkit::partsOf(*window).copyAllAction->trigger();
    // Copy all must give exactly the text of the export file.
    EXPECT_EQ(clipboardText(), exportedText());
}

TEST_F(Export, CopyingTheSystemPageTakesOnlyThatPage)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    showPage(testkit::partsOf(*window).systemPage);
    testkit::partsOf(*window).copyPageAction->trigger();
    // A page copy is its heading, its lines and a closing empty line.
    EXPECT_EQ(clipboardText(),
              "SYSTEMINFOS:\r\n"
              "Kartenversion:0212000500314417\r\n"
              "letzte Kartenfehler:CLA/INS:00B2 SW:6A83 Pfad:3F00D2760000\r\n"
              "letzte Kartenfehler:CLA/INS:0020 SW:63C2 Pfad:3F0000160000\r\n"
              "letzte Kartenfehler:CLA/INS:0000 SW:0000 Pfad:000000000000\r\n"
              "\r\n");
}

TEST_F(Export, CopyingTheSelectionTakesExactlyTheSelectedRows)
{
    writeSettings(kEurSettings);
    readCard("geldkarte-eur.card");
    const QStringList rows = transactionLines(splitLines(exportedText()));
    ASSERT_GT(rows.size(), 5);
    showPage(testkit::partsOf(*window).transactionsPage);

    // Rows 1 and 4 of the unsorted view match rows[1] and rows[4] of the export. Each is followed
    // by CR LF, then comes one closing empty line.
    selectRows({1, 4});
    testkit::partsOf(*window).copySelectionAction->trigger();
    EXPECT_EQ(clipboardText(), rows[1] + "\r\n" + rows[4] + "\r\n\r\n");

    selectRows({});
    testkit::partsOf(*window).copySelectionAction->trigger();
    EXPECT_EQ(clipboardText(), "\r\n") << "nothing selected: a single empty line";

    showPage(testkit::partsOf(*window).cardDataPage);
    // Item 3 of the card data list is the balance line. Only that line is copied, plus the closing
    // empty line, with no heading.
    testkit::partsOf(*window).cardDataList->item(3)->setSelected(true);
    testkit::partsOf(*window).copySelectionAction->trigger();
    EXPECT_EQ(clipboardText(), "aktuelles Guthaben:135,45 EUR\r\n\r\n");
}

}  // namespace
