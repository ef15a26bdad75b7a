// The help file: where the program finds it, what it covers, and the help
// window that shows it.

#include "tests/ui/modal_helpers.h"

#include "ui/base/ApplicationTitle.h"
#include "commandline/CommandLine.h"
#include "ui/dialogs/HelpWindow.h"
#include "ui/base/Installation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace zentavo::ui;
namespace fs = std::filesystem;

namespace {

const QString kSource = QStringLiteral(ZENTAVO_HELP_SOURCE);

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Copies the source help file into folder under the name the search looks for, creating the
// folders and replacing an earlier copy.
void placeHelpFile(const std::string& folder)
{
    fs::create_directories(folder);
    fs::copy_file(ZENTAVO_HELP_SOURCE, folder + "/rizivi_z.ive", fs::copy_options::overwrite_existing);
}

// The desktop's data folders point into the test's own folder, so a help
// file installed on this machine does not answer for the one under test.
class HelpFile : public ::testing::Test {
protected:
    // Both data folder variables point into this test's folder for the whole test, and TearDown
    // unsets them.
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", dir.file("home-data").c_str(), 1);
        setenv("XDG_DATA_DIRS", dir.file("system-data").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DATA_DIRS");
    }
    testkit::TempDir dir;
};

// One search case; helpFolders are relative to the case's own temporary tree, where the program
// lives in app/.
struct FindCase {
    const char* name;
    std::vector<const char*> helpFolders;  // where copies of the help file lie
    const char* expected;                  // the one found; "" for none
};

// The search order is beside the program, then share/zentavo of the installation
// (app/../share/zentavo here), then the folders in XDG_DATA_DIRS; each case with two copies checks
// one step of that order.
const FindCase findCases[] = {
    {"beside the program", {"app"}, "app"},
    {"in share/zentavo of the installation", {"share/zentavo"}, "share/zentavo"},
    {"beside the program before the installation's", {"app", "share/zentavo"}, "app"},
    {"in the desktop's data folders", {"system-data/zentavo"}, "system-data/zentavo"},
    {"the installation's before the desktop's", {"share/zentavo", "system-data/zentavo"}, "share/zentavo"},
    {"nowhere", {}, ""},
};

TEST_F(HelpFile, IsFoundBesideTheProgramThenInTheInstallationThenInTheDataFolders)
{
    for (const FindCase& c : findCases) {
        SCOPED_TRACE(c.name);
        testkit::TempDir tree;
        // Re-pointed at this case's tree, so a copy in system-data/zentavo is found only through
        // the variable.
        setenv("XDG_DATA_DIRS", tree.file("system-data").c_str(), 1);
        fs::create_directories(tree.file("app"));
        for (const char* folder : c.helpFolders)
            placeHelpFile(tree.file(folder));
        // The expected path is normalised with cleanPath, so the result must come without ..
        // parts; an empty expected string means an empty QString is returned when nothing is
        // found.
        const QString expected =
            *c.expected ? QDir::cleanPath(qs(tree.file(c.expected)) + QStringLiteral("/rizivi_z.ive")) : QString();
        // The program lives in app/, the installation's bin/ beside share/.
        EXPECT_EQ(findHelpFile(qs(tree.file("app") + "/")), expected);
    }
}

// Runs cmake --install of the build tree into a temporary prefix, then checks that from
// prefix/bin/ the help file is found in prefix/share/zentavo, byte for byte the source file, and
// that the folder counts as installed.
TEST_F(HelpFile, TheInstalledProgramFindsItsHelpFile)
{
    const std::string prefix = dir.file("prefix");
    const std::string install =
        std::string("'" ZENTAVO_CMAKE "' --install '" ZENTAVO_BUILD_DIR "' --prefix '") + prefix + "' > /dev/null";
    // A failed install stops the test, as every later check reads installed files.
    ASSERT_EQ(std::system(install.c_str()), 0);
    ASSERT_TRUE(fs::exists(prefix + "/bin/zentavo"));

    const QString found = findHelpFile(qs(prefix + "/bin/"));
    EXPECT_EQ(found, qs(prefix + "/share/zentavo/rizivi_z.ive"));
    EXPECT_EQ(testkit::readFile(found.toStdString()), testkit::readFile(ZENTAVO_HELP_SOURCE));
    // Installed, it keeps its files out of its bin/.
    EXPECT_TRUE(isInstalledProgram(prefix + "/bin/"));
}

// In the build folder the help file lies beside the program, so the first search step answers.
TEST_F(HelpFile, TheBuiltProgramHasItsHelpFileBesideIt)
{
    EXPECT_EQ(findHelpFile(QStringLiteral(ZENTAVO_PROGRAM_DIR "/")),
              QDir::cleanPath(QStringLiteral(ZENTAVO_PROGRAM_DIR "/rizivi_z.ive")));
}

// What a user looks up in the help, and a phrase that answers it.
struct TopicCase {
    const char* topic;
    const char* phrase;
};

// The phrases are matched against the rendered plain text, not the HTML, so quotes, arrows and the
// diamond must come out as these characters after rendering.
const TopicCase topics[] = {
    {"the card data page", "Die Seite „Kartendaten“"},
    {"the transactions page", "Die Seite „Buchungen“"},
    {"the balance chart", "Die Seite „Verlauf“"},
    {"the chart's gap marker", "eine blaue Raute (◆)"},
    {"the system page", "Die Seite „System“"},
    {"the currency buttons", "Währungsknöpfe"},
    {"the archive", "Archiv benutzen"},
    {"the missing-transaction marks", "gelöschte Buchung(en)"},
    {"terminal names", "Terminalname für selektierten Eintrag setzen"},
    {"export", "In Datei exportieren"},
    {"CSV export", "Buchungen als CSV exportieren..."},
    {"the finance programs' formats", "Für Finanzprogramm exportieren (OFX, QIF)"},
    {"importing into a finance program", "In GnuCash Datei → Importieren"},
    {"the CSV columns", "Vorgang;Datum;Zeit;Betrag;Kartenguthaben;Währung;Terminalnummer;Terminalname;Herkunft"},
    {"copy", "Alle Daten kopieren"},
    {"print", "Buchungen drucken"},
    {"print preview", "Datei → Seitenansicht..."},
    {"quit", "Datei → Beenden (Strg+Q)"},
    {"read the card again", "Optionen → Karte neu lesen (F5)"},
    {"export from the command line", "zentavo --export DATEI [--timeout SEKUNDEN]"},
    {"CSV from the command line", "zentavo --export-csv DATEI [--timeout SEKUNDEN]"},
    {"a PDF from the command line", "zentavo --print-pdf DATEI [--timeout SEKUNDEN]"},
    {"exit codes", "Rückgabewerte der Befehlszeile"},
    {"files that cannot be read whole", "die Befehlszeile endet mit dem Rückgabewert 7"},
    {"the command line overview", "zentavo --help"},
    {"the version", "zentavo --version"},
    {"where files are kept", "~/.local/share/zentavo/"},
    {"the settings file", "zvm.ini"},
    {"no reader found", "Wenn kein Kartenleser gefunden wird"},
    {"the reader service", "pcscd"},
};

// The file is loaded through QTextBrowser for its plain text; then, on the raw HTML, each
// href="#x" needs a name="x" in the same file, and an id attribute would not count.
TEST_F(HelpFile, CoversEveryTopicInGerman)
{
    QTextBrowser browser;
    browser.setSource(QUrl::fromLocalFile(kSource), QTextDocument::HtmlResource);
    const QString text = browser.toPlainText();
    ASSERT_FALSE(text.isEmpty());
    for (const TopicCase& c : topics)
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.phrase))) << c.topic << ": " << c.phrase;
    // Every jump inside the file has its target.
    QFile file(kSource);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QString anchor = it.next().captured(1);
        EXPECT_TRUE(html.contains(QStringLiteral("name=\"%1\"").arg(anchor))) << anchor.toStdString();
    }
}

// What zentavo --help lists, the help file explains: each option by its name,
// each exit code as a row of its table.
TEST_F(HelpFile, NamesEveryOptionAndExitCodeOfHelp)
{
    QTextBrowser browser;
    browser.setSource(QUrl::fromLocalFile(kSource), QTextDocument::HtmlResource);
    const QString text = browser.toPlainText();
    QFile file(kSource);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    // The exit-code section runs from its anchor to the next <h2>; with no <h2> after it, indexOf
    // gives -1, the length turns negative and mid takes the rest of the file.
    const qsizetype codesFrom = html.indexOf(QStringLiteral("name=\"rueckgabewerte\""));
    ASSERT_GE(codesFrom, 0) << "the help file has no section of exit codes";
    const QString codesSection = html.mid(codesFrom, html.indexOf(QStringLiteral("<h2>"), codesFrom) - codesFrom);

    // Option lines begin with at most six blanks and the option; the names end
    // where two blanks begin the description.
    const QRegularExpression optionLine(QStringLiteral("^ {1,6}(-.*?)(  |$)"));
    // Picks every name out of an option line, so "-h, --help" counts as two options.
    const QRegularExpression optionName(QStringLiteral("-{1,2}[a-z][a-z-]*"));
    // An exit-code line is two blanks, the number, two blanks, then text; such a line starting
    // with 0 gives code 0.
    const QRegularExpression codeLine(QStringLiteral("^  ([0-9]+)  \\S"));
    int options = 0, codes = 0;
    for (const QString& line : helpText().split('\n')) {
        if (const auto m = optionLine.match(line); m.hasMatch()) {
            for (auto it = optionName.globalMatch(m.captured(1)); it.hasNext();) {
                const QString name = it.next().captured(0);
                ++options;
                // The name must stand alone, with no letter, digit, underscore or hyphen on either
                // side, so --export is not found inside --export-csv.
                const QRegularExpression word(
                    QStringLiteral("(^|[^-\\w])%1([^-\\w]|$)").arg(QRegularExpression::escape(name)));
                EXPECT_TRUE(text.contains(word)) << name.toStdString();
            }
        } else if (const auto c = codeLine.match(line); c.hasMatch()) {
            ++codes;
            // Each code must open a table row exactly as <tr><td>N</td>, and only inside the
            // exit-code section.
            EXPECT_TRUE(codesSection.contains(QStringLiteral("<tr><td>%1</td>").arg(c.captured(1))))
                << "exit code " << c.captured(1).toStdString();
        }
    }
    // Only lower bounds: options or codes added to --help later each need their own mention to
    // pass.
    EXPECT_GE(options, 7) << "--export, --export-csv, --print-pdf, --timeout, -h, --help, --version";
    EXPECT_GE(codes, 8) << "0 to 7";
}

// With no parent, showHelpContents shows one non-modal window and returns it; a second call
// returns the same pointer with the scroll reset to the top.
TEST_F(HelpFile, HelpWindowShowsTheFileUnderItsTitleAndIsReused)
{
    setHelpFile(kSource);
    HelpWindow* first = showHelpContents(nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Zentavo – Hilfe"));
    EXPECT_EQ(first->windowModality(), Qt::NonModal);
    EXPECT_TRUE(first->browser()->toPlainText().contains(QStringLiteral("GeldKarte")));

    // Scrolled down and asked again: the same window, back at the contents.
    first->browser()->verticalScrollBar()->setValue(first->browser()->verticalScrollBar()->maximum());
    EXPECT_EQ(showHelpContents(nullptr), first);
    EXPECT_EQ(first->browser()->verticalScrollBar()->value(), 0);

    // Escape closes it, wherever in it the focus is.
    QApplication::setActiveWindow(first);
    // A key only reaches the browser once the window is active; focus on the browser shows Escape
    // works from a child too.
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    first->browser()->setFocus();
    QTest::keyClick(first->browser(), Qt::Key_Escape);
    EXPECT_FALSE(first->isVisible());
}

// With the file missing no window is returned and one message box appears, captioned with the
// application title set just before; the title is set to Zentavo again at the end.
TEST_F(HelpFile, MissingFileIsReportedInGerman)
{
    const QString missing = qs(dir.file("gone/rizivi_z.ive"));
    setHelpFile(missing);
    setApplicationTitle(QStringLiteral("Zentavo V1.63"));
    QString caption, text;
    // The box blocks, so its caption and text are read and it is accepted from the watch callbacks
    // while showHelpContents waits.
    modal::Watch<QMessageBox> watch(
        [&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
        },
        [](QMessageBox* box) { box->accept(); });

    EXPECT_EQ(showHelpContents(nullptr), nullptr);

    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(caption, QStringLiteral("Zentavo V1.63"));
    // startsWith leaves room for more text after the sentence.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Die Hilfedatei ") + missing + QStringLiteral(" wurde nicht gefunden.")))
        << text.toStdString();
    setApplicationTitle(QStringLiteral("Zentavo"));
}

}  // namespace
