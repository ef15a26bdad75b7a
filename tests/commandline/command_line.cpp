// The program itself on the command line, as a script runs it: no display,
// the real pcscd with the virtual reader and the simulated card, a data
// folder of its own.

#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/program_run.h"
#include "tests/transactions/python_csv.h"
#include "tests/ui/pdf_words.h"
#include "tests/ui/qt_print.h"
#include "commandline/CommandLine.h"
#include "ui/window/SingleInstance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

#include <cstdio>

using namespace zentavo::ui;
using testkit::SimCard;

namespace {

namespace fs = std::filesystem;

using CommandLineRun = testprogram::ProgramRun;
using testprogram::crlfLines;
using testprogram::kSettings;
using testprogram::Outcome;

// Reads the card once into a text file that must match the stored expected export. Afterwards
// zvm.ini must hold the card's currency beside its other settings, and the card's archive file
// must exist.
TEST_F(CommandLineRun, ExportWritesWhatTheMenuWritesLineByLine)
{
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());

    const Outcome r = zentavo({"--export", file("karte.txt")});
    EXPECT_EQ(r.exitCode, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    const QByteArray written = QByteArray::fromStdString(testkit::readFile(dir.file("karte.txt")));
    const QByteArray expected =
        QByteArray::fromStdString(testkit::readFile(testkit::dataPath("export/geldkarte-eur.expected")));
    // QStringList::value answers an empty string past the end. So when one side has more lines,
    // the extras show up as mismatches with their line number instead of reading out of range.
    const QStringList got = crlfLines(written), want = crlfLines(expected);
    for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i)
        EXPECT_EQ(got.value(i), want.value(i)) << "line " << i + 1;
    EXPECT_EQ(written, expected) << "byte for byte";

    // zvm.ini gains the card's currency, as after a read in the window, and
    // keeps every other setting.
    const zentavo::SettingsFile after(dir.file("zvm.ini"));
    EXPECT_EQ(after.readString("Kartenwaehrung", "0012345678_76050101", ""), "EUR");
    EXPECT_EQ(after.readString("FORM", "dm", ""), "0");
    EXPECT_EQ(after.readString("Names", "2800000004711023001", ""), "Kiosk am Markt");
    // Adding up the keys of every section to exactly 3 means the three settings checked above are
    // the only ones in the file.
    size_t keys = 0;
    for (size_t i = 0; i < after.sections().count(); ++i)
        keys += after.sections().section(i).count();
    EXPECT_EQ(keys, 3u) << testkit::readFile(dir.file("zvm.ini"));
    EXPECT_TRUE(fs::exists(dir.file("0012345678_76050101.txt"))) << "the card's archive, as at every start";
}

// The numbers follow the user's locale; a user who chose none (C, POSIX,
// LANG unset) reads them in German, like every word of the program.
TEST_F(CommandLineRun, NumbersAreGermanUnlessTheUserChoseAnotherFormat)
{
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    const struct {
        const char* locale;
        const char* balance;
    } cases[] = {
        {"C", "aktuelles Guthaben:135,45 EUR"},           {"POSIX", "aktuelles Guthaben:135,45 EUR"},
        {"C.UTF-8", "aktuelles Guthaben:135,45 EUR"},     {"", "aktuelles Guthaben:135,45 EUR"},
        {"en_US.UTF-8", "aktuelles Guthaben:135.45 EUR"}, {"de_DE.UTF-8", "aktuelles Guthaben:135,45 EUR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // All four variables are removed before each case, so only the case's LC_ALL decides the
        // format, or none when the string is empty. C, POSIX, C.UTF-8 and no setting give the
        // decimal comma; en_US.UTF-8 gives the dot.
        for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG", "LANGUAGE"})
            env.remove(variable);
        if (*c.locale)
            env.insert("LC_ALL", c.locale);
        const Outcome r = zentavo({"--export", "-"});
        EXPECT_EQ(r.exitCode, ExitOk) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.balance)) << r.out.left(400).toStdString();
    }
}

// Two readers, as smart-card tools show them; --reader reads the one named.
TEST_F(CommandLineRun, ReadersAreListedAndChosenByName)
{
    // The harness names two readers. The card goes into the second, so the first is listed as
    // holding no card.
    const std::string* names = testkit::Harness::get().readerName;
    SimCard card("geldkarte-dm.card", 1);
    ASSERT_TRUE(card.waitPresent());
    Outcome r = zentavo({"--list-readers"});
    ASSERT_EQ(r.exitCode, ExitOk) << r.err.toStdString();
    // Each reader takes one line: its name and its state text, separated by a semicolon.
    EXPECT_EQ(r.out.toStdString(), names[0] + ";keine Karte\n" + names[1] + ";Karte frei\n");

    r = zentavo({"--export", "-", "--reader", QString::fromStdString(names[1])});
    ASSERT_EQ(r.exitCode, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Kartennummer:5909120437")) << "the card in the reader named";
    // With the empty reader named and a timeout of 1 s, the run ends as no card and writes no
    // file. A name that no reader has ends the same way, and the error quotes the name.
    r = zentavo({"--export-csv", file("a.csv"), "--reader", QString::fromStdString(names[0]), "--timeout", "1"});
    EXPECT_EQ(r.exitCode, ExitNoCard) << "the reader named holds no card: " << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(file("a.csv")));
    r = zentavo({"--export-csv", file("a.csv"), "--reader", "kein solcher Leser"});
    EXPECT_EQ(r.exitCode, ExitNoCard);
    EXPECT_TRUE(r.err.contains("kein solcher Leser")) << r.err.toStdString();

    // Each combination must be refused as usage: listing readers together with an export, --show
    // or --timeout, --reader with no command or with --archive, and --reader missing its value.
    for (const QStringList& wrong :
         {QStringList{"--list-readers", "--export", file("x.txt")},
          QStringList{"--reader", QString::fromStdString(names[0])},
          QStringList{"--archive", "0012345678_76050101", "--reader", "x", "--export", file("x.txt")},
          QStringList{"--export", file("x.txt"), "--reader"}, QStringList{"--list-readers", "--show", "DM"},
          QStringList{"--list-readers", "--timeout", "3"}}) {
        SCOPED_TRACE(wrong.join(' ').toStdString());
        EXPECT_EQ(zentavo(wrong).exitCode, ExitUsage);
    }
}

TEST_F(CommandLineRun, ExportCsvGivesASpreadsheetTheTransactions)
{
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    // The target has no extension; the file is written under exactly the name given.
    const Outcome r = zentavo({"--export-csv", file("buchungen")});
    ASSERT_EQ(r.exitCode, ExitOk) << r.err.toStdString();
    const std::string bytes = testkit::readFile(dir.file("buchungen"));
    // The first three bytes must be the UTF-8 byte-order mark, checked on the raw bytes before the
    // rows are parsed.
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << "a byte-order mark, so spreadsheets take UTF-8";
    const testcsv::Rows rows = testcsv::readWithPython(dir.file("buchungen"));
    // 21 rows are one header, 18 transactions and two gap rows.
    ASSERT_EQ(rows.size(), 21u) << "the head, 18 transactions, and the gaps before the oldest and in the chain";
    EXPECT_EQ(rows[0][0], "Vorgang");
    EXPECT_EQ(rows[1][8], QString::fromUtf8("Lücke").toStdString()) << "the card's oldest record is a debit";
    // As row 2 shows, the columns are kind, date, time, amount, balance, currency, a number
    // written as ="…", a name and the origin. Amounts use a decimal comma.
    EXPECT_EQ(rows[2],
              (std::vector<std::string>{"Abbuchen", "08.01.2003", "12:31:07", "-2,85", "47,15", "EUR",
                                        "=\"2800000004711023001\"", "Kiosk am Markt", "Karte"}));
    EXPECT_EQ(rows.back()[3], "-2,85");
    EXPECT_EQ(rows.back()[4], "135,45");
}

TEST_F(CommandLineRun, ACardsArchiveIsListedAndWrittenWithoutPcscd)
{
    {
        SimCard card("geldkarte-eur.card");
        ASSERT_TRUE(card.waitPresent());
        // This read writes karte.csv for the comparison further down and creates the card's
        // archive in the data folder.
        ASSERT_EQ(zentavo({"--export-csv", file("karte.csv")}).exitCode, ExitOk);
    }
    // From now on no pcscd answers: nothing may need one.
    env.insert("PCSCLITE_CSOCK_NAME", file("kein-pcscd.comm"));
    const std::string archive = "0012345678_76050101";
    const std::string archived = testkit::readFile(dir.file(archive + ".txt"));

    // The read recorded the card's currency, as the window does.
    Outcome r = zentavo({"--list-archives"});
    ASSERT_EQ(r.exitCode, ExitOk) << r.err.toStdString();
    // The line holds the two parts of the archive name, the transaction count, two dates, the
    // balance and the currency the read recorded.
    EXPECT_EQ(r.out.toStdString(), "0012345678;76050101;18;08.01.2003;19.03.2003;135,45;EUR\n");
    // --show DM turns the archive's EUR amounts into DM in the output, while the recorded currency
    // stays EUR.
    r = zentavo({"--archive", QString::fromStdString(archive), "--show", "DM", "--export-csv", file("dm.csv")});
    ASSERT_EQ(r.exitCode, ExitOk) << r.err.toStdString();
    const std::vector<std::string> newest = testcsv::readWithPython(dir.file("dm.csv")).back();
    ASSERT_EQ(newest.size(), 9u);
    // Columns 3 to 5 are amount, balance and currency.
    EXPECT_EQ(std::vector(newest.begin() + 3, newest.begin() + 6), (std::vector<std::string>{"-5,57", "264,92", "DM"}))
        << "-2,85 EUR and 135,45 EUR shown in DM";
    EXPECT_EQ(testkit::readFile(dir.file("zvm.ini")).find("=DM"), std::string::npos)
        << "the card's currency is left as it is";

    // Without a recorded currency it comes from --currency.
    std::ofstream(dir.file("zvm.ini"), std::ios::binary) << kSettings;
    // kSettings was written back just before, which drops the currency the read recorded. Without
    // --currency the run must end as ExitNoArchive and name that option.
    r = zentavo({"--archive", QString::fromStdString(archive), "--export-csv", file("archiv.csv")});
    EXPECT_EQ(r.exitCode, ExitNoArchive);
    EXPECT_TRUE(r.err.contains("--currency")) << r.err.toStdString();
    r = zentavo(
        {"--archive", QString::fromStdString(archive), "--currency", "EUR", "--export-csv", file("archiv.csv")});
    ASSERT_EQ(r.exitCode, ExitOk) << r.err.toStdString();
    const std::string settings = testkit::readFile(dir.file("zvm.ini"));
    // Exact equality shows that the export with --currency wrote nothing into zvm.ini.
    EXPECT_EQ(settings, kSettings) << "an archive's export records nothing";
    r = zentavo({"--archive", QString::fromStdString(archive), "--currency", "EUR", "--print-pdf", file("archiv.pdf")});
    ASSERT_EQ(r.exitCode, ExitOk) << r.err.toStdString();
    EXPECT_EQ(testkit::readFile(dir.file("archiv.pdf")).substr(0, 5), "%PDF-");

    // The same rows as while the card was in the reader; where they come
    // from now, with the card in no reader, is the archive.
    const testcsv::Rows fromCard = testcsv::readWithPython(dir.file("karte.csv"));
    const testcsv::Rows fromArchive = testcsv::readWithPython(dir.file("archiv.csv"));
    ASSERT_EQ(fromArchive.size(), fromCard.size());
    // Row 0 is the header and is skipped. Every other row must match the card's export except in
    // the last column, where "Karte" becomes "Archiv" and gap rows keep their origin.
    for (size_t i = 1; i < fromCard.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string origin = fromCard[i][8] == "Karte" ? "Archiv" : fromCard[i][8];
        EXPECT_EQ(fromArchive[i][8], origin);
        EXPECT_EQ(std::vector(fromArchive[i].begin(), fromArchive[i].end() - 1),
                  std::vector(fromCard[i].begin(), fromCard[i].end() - 1));
    }

    // A link to the archive file under a .pdf name. It is used below to show that a target leading
    // back into the data folder is refused.
    fs::create_symlink(dir.file(archive + ".txt"), dir.file("link-to-archive.pdf"));
    // Each failing argument list with its exit code. A well-formed but unknown archive gives
    // ExitNoArchive. A name not of that form, even one digit short, is usage, as is any repeated
    // option. A target that is a data-folder file, or a link to one, gives ExitNotWritten.
    const std::pair<QStringList, int> failures[] = {
        {{"--archive", "0000000000_00000000", "--export-csv", file("x.csv")}, ExitNoArchive},
        {{"--archive", "irgendwas", "--print-pdf", file("x.pdf")}, ExitUsage},
        {{"--archive", "", "--export-csv", file("x.csv")}, ExitUsage},
        {{"--archive", "0012345678_7605010", "--export-csv", file("x.csv")}, ExitUsage},
        {{"--archive", QString::fromStdString(archive), "--archive", QString::fromStdString(archive), "--export",
          file("x.txt")},
         ExitUsage},
        {{"--archive", QString::fromStdString(archive), "--currency", "EUR", "--currency", "DM", "--export",
          file("x.txt")},
         ExitUsage},
        {{"--export", file("x.txt"), "--timeout", "5", "--timeout", "9"}, ExitUsage},
        // An export never writes over the data folder's own files, nor through a link to them.
        {{"--archive", QString::fromStdString(archive), "--export", file(archive + ".txt")}, ExitNotWritten},
        {{"--archive", QString::fromStdString(archive), "--export-csv", file("zvm.ini")}, ExitNotWritten},
        {{"--archive", QString::fromStdString(archive), "--print-pdf", file("link-to-archive.pdf")}, ExitNotWritten},
        {{"--export", file("zvm.ini"), "--timeout", "1"}, ExitNotWritten},
        {{"--archive", QString::fromStdString(archive)}, ExitUsage},
        {{"--list-archives", "--export", file("x.txt")}, ExitUsage},
        {{"--currency", "DM", "--export", file("x.txt")}, ExitUsage},
        {{"--archive", QString::fromStdString(archive), "--currency", "CHF", "--export", file("x.txt")}, ExitUsage},
        {{"--show", "CHF", "--export", file("x.txt")}, ExitUsage},
        {{"--show", "DM", "--show", "EUR", "--export", file("x.txt")}, ExitUsage},
        {{"--show", "DM"}, ExitUsage},
        {{"--list-archives", "--show", "DM"}, ExitUsage},
        {{"--export", file("x.txt"), "--show"}, ExitUsage},
    };
    // Each failure must write exactly one error line and leave no x.csv, x.pdf or x.txt behind.
    for (const auto& [args, code] : failures) {
        SCOPED_TRACE(args.join(' ').toStdString());
        r = zentavo(args);
        EXPECT_EQ(r.exitCode, code);
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(file("x.csv")) || QFile::exists(file("x.pdf")) || QFile::exists(file("x.txt")));
    }
    // Only the first settings.size() bytes are compared, so the settings written above must be
    // untouched. The archive must still be byte for byte what it was.
    EXPECT_EQ(testkit::readFile(dir.file("zvm.ini")).substr(0, settings.size()), settings) << "zvm.ini only read";
    EXPECT_EQ(testkit::readFile(dir.file(archive + ".txt")), archived);
}

TEST_F(CommandLineRun, ExportToStandardOutputAndPrintSendNothingAfterTheRead)
{
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    // Exported to "-", the text goes to standard output and must equal the stored export exactly.
    const Outcome exported = zentavo({"--export", "-", "--timeout", "20"});
    EXPECT_EQ(exported.exitCode, ExitOk) << exported.err.toStdString();
    EXPECT_EQ(exported.out.toStdString(), testkit::readFile(testkit::dataPath("export/geldkarte-eur.expected")));
    // Keeps the card's command log from the export run. The card is then pulled and put back with
    // a cleared log, so the print run's log holds only its own commands.
    const auto exportLog = card.log();

    card.pull();
    ASSERT_TRUE(card.waitAbsent());
    card.clearLog();
    card.insert();
    ASSERT_TRUE(card.waitPresent());
    const Outcome printed = zentavo({"--print-pdf", file("druck.pdf")});
    EXPECT_EQ(printed.exitCode, ExitOk) << printed.err.toStdString();
    const auto printLog = card.log();

    // The same read in both runs, and nothing after it.
    ASSERT_FALSE(exportLog.empty());
    // Equal logs show that printing sends the same commands as exporting and nothing after them.
    EXPECT_EQ(printLog, exportLog);
    EXPECT_EQ(exportLog.back().substr(0, 8), "00B20FEC") << "the last command reads the 15th debit";

    const auto words = testkit::readPdfWords(file("druck.pdf"));
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front().text, QString::fromUtf8("Buchungsübersicht"));
    // Counts the words that are dates in 2003; each of the 18 must start within 0.5 of x = 25.
    int dates = 0;
    for (const auto& w : words)
        if (QRegularExpression(R"(^\d\d\.\d\d\.2003$)").match(w.text).hasMatch()) {
            ++dates;
            EXPECT_NEAR(w.xMin, 25, 0.5) << "from the left edge of the page";
        }
    EXPECT_EQ(dates, 18);
}

// A file named like an archive whose lines are none of them an archive's (a
// link to some other file, a file damaged throughout) is no empty archive.
TEST_F(CommandLineRun, AFileWithoutOneReadableLineIsNoArchive)
{
    // Three files are named like archives: a link to a file that is no archive, a file whose only
    // line is damaged, and a file holding just a line break. The last counts as an archive with 0
    // transactions.
    std::ofstream(dir.file("passwd")) << "root:x:0:0:root:/root:/bin/bash\n";
    fs::create_symlink(dir.file("passwd"), dir.file("3333333333_44444444.txt"));
    std::ofstream(dir.file("5555555555_66666666.txt")) << "17;damaged\r\n";
    std::ofstream(dir.file("7777777777_88888888.txt")) << "\r\n";  // a card without any transaction yet

    // The listing ends with ExitDataFolder but still prints one line per file. The two unreadable
    // files get empty fields and the empty one gets a count of 0. Each unreadable file adds one
    // error line.
    Outcome r = zentavo({"--list-archives"});
    EXPECT_EQ(r.exitCode, ExitDataFolder);
    EXPECT_EQ(r.out.toStdString(), "3333333333;44444444;;;;;\n5555555555;66666666;;;;;\n7777777777;88888888;0;;;;\n");
    EXPECT_EQ(r.err.count("kann nicht gelesen werden: keine Zeile ist lesbar"), 2) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 2) << r.err.toStdString();

    // Choosing the link as the archive fails as ExitNoArchive with a single error line. No CSV is
    // written and the file behind the link stays unchanged.
    r = zentavo({"--archive", "3333333333_44444444", "--currency", "EUR", "--export-csv", file("x.csv")});
    EXPECT_EQ(r.exitCode, ExitNoArchive);
    EXPECT_TRUE(r.err.contains("keine Zeile ist lesbar") && r.err.count('\n') == 1) << r.err.toStdString();
    EXPECT_FALSE(fs::exists(dir.file("x.csv")));
    EXPECT_EQ(testkit::readFile(dir.file("passwd")), "root:x:0:0:root:/root:/bin/bash\n");
}

// Each case gives an optional card profile with simulator options, an optional other socket and
// the arguments. It expects an exit code, one "zentavo: " line on standard error, and whether
// out.txt exists. Only the card pulled after 14 commands leaves a file.
TEST_F(CommandLineRun, EveryFailureHasItsOwnExitCodeAndOneLine)
{
    // "datei" is a plain file, so any target under "datei/" cannot be created.
    std::ofstream(dir.file("datei")) << "a file, not a folder";
    const struct {
        const char* name;
        const char* profile;  // none: an empty reader
        std::vector<std::string> simArgs;
        QStringList args;
        const char* socket;  // another pcscd socket, or none
        int exitCode;
        bool written;
    } cases[] = {
        {"no pcscd", nullptr, {}, {"--export", "out.txt"}, "/nonexistent/pcscd.comm", ExitNoPcsc, false},
        {"no card within the timeout",
         nullptr,
         {},
         {"--export", "out.txt", "--timeout", "1"},
         nullptr,
         ExitNoCard,
         false},
        {"a card that is no GeldKarte",
         "not-geldkarte.card",
         {},
         {"--export", "out.txt"},
         nullptr,
         ExitNoGeldKarte,
         false},
        {"a card pulled during the read",
         "geldkarte-eur.card",
         {"--drop-after", "14"},
         {"--export", "out.txt"},
         nullptr,
         ExitReadBroken,
         true},
        {"a target whose folder is a file",
         "geldkarte-eur.card",
         {},
         {"--export", "datei/out.txt"},
         nullptr,
         ExitNotWritten,
         false},
        {"a PDF whose folder is a file",
         "geldkarte-eur.card",
         {},
         {"--print-pdf", "datei/out.pdf"},
         nullptr,
         ExitNotWritten,
         false},
        {"an unknown option", nullptr, {}, {"--exprot", "out.txt"}, nullptr, ExitUsage, false},
        {"a short option it does not know", nullptr, {}, {"-v"}, nullptr, ExitUsage, false},
        {"a word that is no option", nullptr, {}, {"--export", "out.txt", "karte"}, nullptr, ExitUsage, false},
        {"a window option with a command",
         nullptr,
         {},
         {"--export", "out.txt", "-style", "Fusion"},
         nullptr,
         ExitUsage,
         false},
        {"an export without a file", nullptr, {}, {"--export"}, nullptr, ExitUsage, false},
        {"a timeout that is no number",
         nullptr,
         {},
         {"--export", "out.txt", "--timeout", "bald"},
         nullptr,
         ExitUsage,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so the written check reflects this run alone.
        fs::remove(dir.file("out.txt"));
        std::unique_ptr<SimCard> card;
        // Cases without a profile run against an empty reader.
        if (c.profile) {
            card = std::make_unique<SimCard>(c.profile, 0, c.simArgs);
            ASSERT_TRUE(card->waitPresent());
        }
        // The socket is saved first and restored right after the run, so one case's socket never
        // reaches the next.
        const QString socket = env.value("PCSCLITE_CSOCK_NAME");
        if (c.socket)
            env.insert("PCSCLITE_CSOCK_NAME", c.socket);
        QStringList args = c.args;
        // Relative targets are turned into paths inside the test folder.
        for (QString& a : args)
            if (a.startsWith("out.") || a.startsWith("datei/"))
                a = file(a.toUtf8().constData());
        const Outcome r = zentavo(args);
        env.insert("PCSCLITE_CSOCK_NAME", socket);

        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("zentavo: ") && r.err.endsWith("\n") && r.err.count('\n') == 1)
            << "one line on standard error: " << r.err.toStdString();
        EXPECT_EQ(fs::exists(dir.file("out.txt")), c.written);
    }
}

TEST_F(CommandLineRun, ABrokenReadStillWritesWhatWasRead)
{
    // The card drops after 14 commands. Standard output still gets the card data page with its
    // balance, but the transaction section stays empty.
    SimCard card("geldkarte-eur.card", 0, {"--drop-after", "14"});
    ASSERT_TRUE(card.waitPresent());
    const Outcome r = zentavo({"--export", "-"});
    EXPECT_EQ(r.exitCode, ExitReadBroken);
    const QStringList lines = crlfLines(r.out);
    EXPECT_EQ(lines.value(0), "KARTENINFOS:");
    EXPECT_EQ(lines.value(4), "aktuelles Guthaben:135,45 EUR") << "the card data page was filled";
    EXPECT_TRUE(r.out.contains("BUCHUNGEN:\r\n\r\nSYSTEMINFOS:")) << "no logs were read";
}

TEST_F(CommandLineRun, RunsBesideAnOpenWindow)
{
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    // Starts the program with no arguments on the offscreen platform. The test then polls every 50
    // ms, for up to 10 s, until the single-instance lock file appears in the data folder.
    QProcess window;
    QProcessEnvironment windowEnv = env;
    windowEnv.insert("QT_QPA_PLATFORM", "offscreen");
    window.setProcessEnvironment(windowEnv);
    window.start(ZENTAVO_PROGRAM, {});
    ASSERT_TRUE(window.waitForStarted());
    QElapsedTimer t;
    t.start();
    const QString lock = QString::fromStdString(dir.path()) + "/" + SingleInstance::kName + ".lock";
    while (t.elapsed() < 10000 && !QFile::exists(lock))
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(lock)) << "the window holds the single-instance lock";

    // While the window holds the lock, the command-line export must still read and write, and the
    // window must still be running afterwards.
    const Outcome r = zentavo({"--export", file("karte.txt")});
    EXPECT_EQ(r.exitCode, ExitOk) << r.err.toStdString();
    EXPECT_TRUE(fs::exists(dir.file("karte.txt")));
    EXPECT_EQ(window.state(), QProcess::Running);
    window.terminate();
    window.waitForFinished(5000);
}

TEST_F(CommandLineRun, HelpListsTheOptionsAndExitCodes)
{
    const Outcome help = zentavo({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    const QString text = QString::fromUtf8(help.out);
    for (const char* option : {"--export DATEI", "--print-pdf DATEI", "--timeout SEKUNDEN", "--help", "--version"})
        EXPECT_TRUE(text.contains(option)) << option;
    // Each exit code must appear in the help on its own line, as "\n  N  " with two spaces on each
    // side.
    for (int code :
         {ExitOk, ExitNotWritten, ExitUsage, ExitNoPcsc, ExitNoCard, ExitNoGeldKarte, ExitReadBroken, ExitDataFolder})
        EXPECT_TRUE(text.contains(QString("\n  %1  ").arg(code))) << "exit code " << code;

    const Outcome version = zentavo({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.toStdString(), "zentavo 1.63\n") << "the name and version as GNU programs give them";
}

}  // namespace

namespace {

// A PC/SC service that takes every connection and never answers: pcscd hung.
class DeafService {
public:
    // Binding and listening succeed without anyone accepting. Clients connect into the backlog of
    // 16 and wait forever for an answer. ok_ is false if socket, bind or listen fails, and
    // snprintf cuts a path longer than sun_path.
    explicit DeafService(const std::string& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 16) == 0;
    }
    // Only the descriptor is closed; the socket file stays on disk.
    ~DeafService()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return ok_; }

private:
    int fd_ = -1;  // the kernel takes connections into the backlog; nobody reads them
    bool ok_ = false;
};

}  // namespace

namespace {

// pcscd that answers the first messages its clients send, then no more: a
// proxy in front of the real one that stops passing requests on.
class StallingService {
public:
    // messages counts successful forwards from clients across all connections together. The thread
    // starts only when socket, wake pipe, bind and listen have all succeeded.
    StallingService(const std::string& path, const std::string& realService, int messages)
        : realService_(realService)
        , messagesLeft_(messages)
    {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un addr = address(path);
        ok_ = listener_ >= 0 && ::pipe2(wake_, O_CLOEXEC) == 0 &&
            ::bind(listener_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
            ::listen(listener_, 16) == 0;
        if (ok_)
            thread_ = std::thread([this] { run(); });
    }
    // Writing one byte to the wake pipe makes run()'s poll report fds[0], so run() returns and the
    // join can finish. Descriptors are closed only after the thread is gone.
    ~StallingService()
    {
        if (thread_.joinable()) {
            (void)!::write(wake_[1], "x", 1);
            thread_.join();
        }
        for (int fd : {listener_, wake_[0], wake_[1]})
            if (fd >= 0)
                ::close(fd);
        for (const auto& [client, upstream] : pairs_) {
            ::close(client);
            ::close(upstream);
        }
    }
    bool ok() const { return ok_; }

private:
    static sockaddr_un address(const std::string& path)
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        return addr;
    }

    // One read and one write of up to 64 KiB. Returns false on end of file, on a read error, or
    // when the write does not take every byte.
    static bool pass(int from, int to)
    {
        char buf[65536];
        const ssize_t n = ::read(from, buf, sizeof buf);
        return n > 0 && ::write(to, buf, size_t(n)) == n;
    }

    // The poll list is rebuilt on every pass because pairs_ grows. Index 0 is the wake pipe and
    // index 1 the listener; then each pair adds its client while messages are left, and always its
    // upstream. poll waits with no timeout, and an error or any event on the wake pipe ends the
    // thread.
    void run()
    {
        for (;;) {
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const auto& [client, upstream] : pairs_) {
                if (messagesLeft_ > 0)
                    fds.push_back({client, POLLIN, 0});  // past the last message, requests stay unread
                fds.push_back({upstream, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0 || fds[0].revents)
                return;
            if (fds[1].revents & POLLIN) {
                // Each accepted client gets its own connection to the real service. If that
                // connect fails, both ends are closed and the client sees a hang-up.
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                const int upstream = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_un addr = address(realService_);
                if (::connect(upstream, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
                    pairs_[client] = upstream;
                else
                    ::close(client), ::close(upstream);
            }
            // Entries from index 2 on belong to pairs. A client entry is a request; any other
            // entry is an upstream whose answer goes back to the client that owns it.
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const auto request = pairs_.find(fds[i].fd);
                if (request != pairs_.end()) {
                    // Trace with 2 messages: the first two successful reads from any client are
                    // passed on and counted. The counter then reaches 0, and from the next pass on
                    // client sockets are left out of poll, so later requests sit unread.
                    if (messagesLeft_ > 0 && pass(request->first, request->second))
                        --messagesLeft_;
                } else {
                    // The owning client is found by a linear search over all pairs.
                    for (const auto& [client, upstream] : pairs_)
                        if (upstream == fds[i].fd)
                            pass(upstream, client);  // answers to what was passed on still come
                }
            }
        }
    }

    std::string realService_;
    // One counter shared by every client connection.
    int messagesLeft_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    bool ok_ = false;
    std::map<int, int> pairs_;  // client -> the real pcscd
    std::thread thread_;
};

}  // namespace

// A read that stalls is never "no card": a card that stops answering after
// its first commands is a read that broke off (FILE holds what was read), and
// pcscd that stops answering before any card was read is a service that does
// not answer.
TEST_F(CommandLineRun, AReadThatStallsEarlyIsABrokenReadOrADeafService)
{
    // A card that goes silent after 0, 2 or 4 commands must end as a broken read with one error
    // line. out.txt must exist and begin with the card-info heading.
    for (const char* commands : {"0", "2", "4"}) {
        SCOPED_TRACE(std::string("a card silent after ") + commands + " commands");
        fs::remove(dir.file("out.txt"));
        SimCard card("geldkarte-eur.card", 0, {"--silent-after", commands});
        ASSERT_TRUE(card.waitPresent());
        const Outcome r = zentavo({"--export", file("out.txt"), "--timeout", "2"}, 20000);
        EXPECT_EQ(r.exitCode, ExitReadBroken) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_EQ(crlfLines(QByteArray::fromStdString(testkit::readFile(dir.file("out.txt")))).value(0),
                  "KARTENINFOS:");
    }

    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    // The real socket is kept so each proxy can forward to it and the variable can be restored
    // after each run.
    const QString socket = env.value("PCSCLITE_CSOCK_NAME");
    for (int messages : {2, 4, 6, 8, 10}) {
        SCOPED_TRACE("pcscd silent after " + std::to_string(messages) + " messages");
        fs::remove(dir.file("out.txt"));
        // An AF_UNIX bind fails when the path already exists, so the previous proxy's socket file
        // is removed first.
        fs::remove(dir.file("stalling.comm"));
        StallingService stalling(dir.file("stalling.comm"), socket.toStdString(), messages);
        ASSERT_TRUE(stalling.ok());
        env.insert("PCSCLITE_CSOCK_NAME", file("stalling.comm"));
        const Outcome r = zentavo({"--export", file("out.txt"), "--timeout", "2"}, 20000);
        env.insert("PCSCLITE_CSOCK_NAME", socket);
        // Between 2 and 10 messages, the stall may come before or after the card is reached, so
        // either result is accepted. But out.txt must exist exactly when the run counts as a
        // broken read.
        EXPECT_TRUE(r.exitCode == ExitNoPcsc || r.exitCode == ExitReadBroken)
            << r.exitCode << " " << r.err.toStdString();
        EXPECT_EQ(fs::exists(dir.file("out.txt")), r.exitCode == ExitReadBroken);
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
}

// --timeout bounds the whole run, whatever blocks it: a service that never
// answers, or a card that stops answering in the middle of a read, where
// the PC/SC call itself never returns.
TEST_F(CommandLineRun, TheTimeoutEndsTheRunWhateverBlocks)
{
    // Nothing answers on the deaf socket. With --timeout 3 the run must end on its own, well under
    // 10 s, as ExitNoPcsc with no file written.
    DeafService deaf(dir.file("deaf.comm"));
    ASSERT_TRUE(deaf.ok());
    const QString socket = env.value("PCSCLITE_CSOCK_NAME");
    env.insert("PCSCLITE_CSOCK_NAME", file("deaf.comm"));
    QElapsedTimer t;
    t.start();
    Outcome r = zentavo({"--export", file("out.txt"), "--timeout", "3"}, 20000);
    env.insert("PCSCLITE_CSOCK_NAME", socket);
    EXPECT_LT(t.elapsed(), 10000) << "ends at the timeout of 3 s, not when killed";
    EXPECT_EQ(r.exitCode, ExitNoPcsc) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_FALSE(fs::exists(dir.file("out.txt")));

    // The card answers the system and card data, then nothing more.
    SimCard card("geldkarte-eur.card", 0, {"--silent-after", "14"});
    ASSERT_TRUE(card.waitPresent());
    t.restart();
    // This card goes silent after 14 commands. The file must still hold the balance, and no
    // archive may be created from the partial read.
    r = zentavo({"--export", file("out.txt"), "--timeout", "3"}, 20000);
    EXPECT_LT(t.elapsed(), 10000) << "ends at the timeout of 3 s, not when killed";
    EXPECT_EQ(r.exitCode, ExitReadBroken) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    const QStringList lines = crlfLines(QByteArray::fromStdString(testkit::readFile(dir.file("out.txt"))));
    EXPECT_EQ(lines.value(4), "aktuelles Guthaben:135,45 EUR") << "what the card gave is written";
    EXPECT_FALSE(fs::exists(dir.file("0012345678_76050101.txt"))) << "no archive from half a read";
}

// The command line works from the card session alone: after an export not
// one widget exists, and the file is the menu's export to the byte.
TEST(CommandLineInProcess, AnExportCreatesNoWidget)
{
    // Runs inside the test process. It needs the harness's port and a data folder holding
    // kSettings, passed through ZENTAVO_HOME with a trailing slash, and parses a three-word argv
    // into an export.
    ASSERT_NE(testkit::Harness::get().port, 0);
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    testkit::TempDir dir;
    std::ofstream(dir.file("zvm.ini"), std::ios::binary) << kSettings;
    setenv("ZENTAVO_HOME", (dir.path() + "/").c_str(), 1);
    const std::string target = dir.file("karte.txt");
    const char* argv[] = {"zentavo", "--export", target.c_str()};
    const CommandLine command = parseCommandLine(3, argv);
    ASSERT_EQ(command.action, CommandLine::Action::Export);

    // writeFirstCardRead returns the exit code directly. ZENTAVO_HOME is unset right after, so
    // later tests do not use this folder.
    EXPECT_EQ(writeFirstCardRead(command), ExitOk);
    unsetenv("ZENTAVO_HOME");
    // After the export, QApplication must hold no widget at all.
    EXPECT_TRUE(QApplication::allWidgets().isEmpty()) << QApplication::allWidgets().size() << " widgets";
    EXPECT_EQ(testkit::readFile(target), testkit::readFile(testkit::dataPath("export/geldkarte-eur.expected")));
}
