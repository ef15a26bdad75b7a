// Nothing lost, nothing replaced: the program run as a script runs it, with
// the real pcscd, the virtual reader and the simulated card, against data
// folders and targets that are not what they seem.

#include "tests/ui/window_parts.h"
#include "system/SafeFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/by_hand.h"
#include "tests/ui/card_window.h"
#include "tests/ui/program_run.h"
#include "commandline/CommandLine.h"
#include "ui/pages/TransactionsPage.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <winscard.h>

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using namespace zentavo::ui;
using testkit::SimCard;

namespace {

namespace fs = std::filesystem;

// The archive's file name in the data folder. The read-error case also passes it to the preloaded
// shim, so only reads of this file fail.
constexpr const char* kArchive = "0012345678_76050101.txt";

// An archived debit of 18.12.2002 that the demo card no longer holds: any
// write of the archive would add the card's eighteen entries to it.
constexpr const char* kOlderLine = "1;1;18;12;2002;10;00;00;2,00;50,00;2800000004711023001;";

// Prefixes a body with its check value, written in decimal with a ';' between. The value is the
// XOR of all the body's bytes, so for the body "AB" it is 0x41 ^ 0x42 = 3, giving "3;AB".
std::string archiveLine(const std::string& body)
{
    // An unsigned char keeps the running XOR in 0..255, whatever the sign of char on the platform.
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return std::to_string(sum) + ";" + body;
}

// What a path is, as far as anyone could tell it had been touched: its kind,
// where a link points, the bytes of a file.
std::string describe(const std::string& path)
{
    struct stat st { };
    // lstat rather than stat, so a link is reported as a link and not followed. Only a path that
    // is itself absent counts as missing; a dangling link does not.
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    if (S_ISLNK(st.st_mode))
        return "link to " + fs::read_symlink(path).string();
    if (S_ISFIFO(st.st_mode))
        return "fifo";
    if (S_ISCHR(st.st_mode))
        return "character device";
    if (S_ISDIR(st.st_mode))
        return "folder";
    // The permission bits are printed in decimal. A 0444 file therefore reads "file of mode 292",
    // which is why the before and after strings only need to be compared, not parsed.
    std::string text = "file of mode " + std::to_string(st.st_mode & 07777) + ", size " + std::to_string(st.st_size);
    // Only files under 1 MiB have their bytes compared, so the 65 MiB case is judged by mode and
    // size alone.
    if (st.st_size < (1 << 20)) {
        ::chmod(path.c_str(), st.st_mode | S_IRUSR);
        text += ": " + testkit::readFile(path);
        ::chmod(path.c_str(), st.st_mode & 07777);
    }
    return text;
}

bool isRoot()
{
    return ::geteuid() == 0;
}

// A device node like the system's own, made here; false where device nodes
// cannot be made or opened (no root, a file system mounted nodev).
bool makeDevice(const std::string& path, unsigned minor)
{
    // Without root, mknod is never attempted, because the || stops first.
    if (!isRoot() || ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0)
        return false;
    // Opening the node for writing is what shows it works; on a nodev mount mknod can succeed
    // while open fails.
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Runs the program against the fixture's folder dir. The archive sits there under its fixed name.
class NothingLost : public testprogram::ProgramRun {
public:
    std::string archive() const { return dir.file(kArchive); }
    // Binary mode, so the "\r\n" endings reach the file exactly as written.
    void writeArchive(const std::string& text) const { std::ofstream(archive(), std::ios::binary) << text; }
};

// ---- an archive that cannot be taken whole ------------------------------------

struct ArchiveCase {
    const char* name;
    // NotRoot exists because root reads a 0200 file regardless of its mode. RootOnly exists
    // because mknod needs root.
    enum {
        Anyone,
        NotRoot,
        RootOnly
    } who;
    // Builds the archive's state in the fixture before the run; the run must then leave that state
    // unchanged.
    std::function<void(NothingLost&)> make;
    int exitCode;
    const char* says;  // on standard error
};

// For each case the export must fail with exactly one line on standard error, still write out.txt,
// and leave the archive, and anything it links to, as describe() saw them before.
TEST_F(NothingLost, AnArchiveThatCannotBeTakenWholeIsNeverWritten)
{
    const std::string older = archiveLine(kOlderLine) + "\r\n";
    const ArchiveCase cases[] = {
        {"a file its owner may write but not read", ArchiveCase::NotRoot,
         [&](NothingLost& t) {
             t.writeArchive(older);
             ::chmod(t.archive().c_str(), 0200);
         },
         ExitDataFolder, "kann nicht gelesen werden: keine Berechtigung"},
        {"a read error half-way through, as on a network folder", ArchiveCase::Anyone,
         [&](NothingLost& t) {
             // Two copies, so the file is long enough for a read to fail after part of it has
             // already arrived.
             t.writeArchive(older + older);
             // The preloaded shim is told through the next variable which file's reads are to
             // fail.
             t.env.insert("LD_PRELOAD", READ_ERROR_SHIM);
             t.env.insert("ZENTAVO_TEST_READ_ERROR", kArchive);
             // A preloaded library ahead of the sanitizer runtime would otherwise make
             // AddressSanitizer stop the program at start-up.
             t.env.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
         },
         ExitDataFolder, "kann nicht gelesen werden: Ein-/Ausgabefehler"},
        {"a link into a folder that is not mounted", ArchiveCase::Anyone,
         [](NothingLost& t) { fs::create_symlink(t.dir.file("stick/archiv/" + std::string(kArchive)), t.archive()); },
         ExitDataFolder, "kann nicht gelesen werden: die symbolische Verknüpfung zeigt ins Leere"},
        {"a FIFO", ArchiveCase::Anyone, [](NothingLost& t) { ASSERT_EQ(::mkfifo(t.archive().c_str(), 0600), 0); },
         ExitDataFolder, "kann nicht gelesen werden: es ist keine gewöhnliche Datei"},
        {"a link to a device", ArchiveCase::RootOnly,
         [](NothingLost& t) {
             ASSERT_TRUE(makeDevice(t.dir.file("null"), 3));
             fs::create_symlink(t.dir.file("null"), t.archive());
         },
         ExitDataFolder, "kann nicht gelesen werden: es ist keine gewöhnliche Datei"},
        {"a file larger than any archive", ArchiveCase::Anyone,
         [&](NothingLost& t) {
             t.writeArchive(older);
             // Grows the file to 65 << 20 bytes (65 MiB), filled with zeros after the line.
             fs::resize_file(t.archive(), std::uintmax_t(65) << 20);
         },
         ExitDataFolder, "kann nicht gelesen werden: die Datei ist zu groß"},
        {"a link planted to another file the user may write", ArchiveCase::Anyone,
         [&](NothingLost& t) {
             // The link's target is a file the user may write, holding other content than the
             // archive.
             std::ofstream(t.dir.file(".profile"), std::ios::binary) << "export PATH\n" << older;
             fs::create_symlink(t.dir.file(".profile"), t.archive());
         },
         ExitDataFolder, "kann nicht geschrieben werden: es ist eine symbolische Verknüpfung auf eine fremde Datei"},
        {"a read-only archive, also for root", ArchiveCase::Anyone,
         [&](NothingLost& t) {
             t.writeArchive(older);
             ::chmod(t.archive().c_str(), 0444);
         },
         ExitDataFolder, "kann nicht geschrieben werden: die Datei ist schreibgeschützt"},
    };
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.who == ArchiveCase::NotRoot && isRoot()) || (c.who == ArchiveCase::RootOnly && !isRoot()))
            continue;
        // Reruns the fixture's setup for each case, since one fixture object serves the whole
        // loop.
        testprogram::ProgramRun::SetUp();
        // Clears what an earlier case left behind. On a link, fs::remove deletes the link, not its
        // target.
        fs::remove(archive());
        fs::remove(dir.file("out.txt"));
        c.make(*this);
        const std::string before = describe(archive());
        // For a link, describe() only shows where it points, so the target's own state is taken as
        // well.
        const std::string linkedBefore = fs::is_symlink(archive()) ? describe(fs::read_symlink(archive())) : "";

        const testprogram::Outcome r = zentavo({"--export", file("out.txt")});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        // Exactly one newline means the error is a single line.
        EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err.toStdString();
        EXPECT_TRUE(fs::exists(dir.file("out.txt"))) << "the export is written all the same";
        EXPECT_EQ(describe(archive()), before) << "the archive is left as it was";
        if (!linkedBefore.empty()) {
            EXPECT_EQ(describe(fs::read_symlink(archive())), linkedBefore) << "and so is what it links to";
        }
    }
}

// Each line must come back byte for byte in the archive after a successful export, and the large
// amount must not appear in the output.
TEST_F(NothingLost, AnAmountTheArchiveCannotWriteBackKeepsItsLineAsItStands)
{
    // From 10^8 on the written form keeps ten significant digits: read and
    // written again, these amounts would come back as other values.
    const std::string lines[] = {
        archiveLine("0;01;12;2002;10;00;00;123456789,12;123456789,12;7605010100000317;"),
        archiveLine("0;08;01;2002;10;00;00;999999999999.99;1,00;1;"),
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    writeArchive(text);
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    // "-" as the target sends the export to standard output, which r.out then holds.
    const testprogram::Outcome r = zentavo({"--export", "-"});
    EXPECT_EQ(r.exitCode, ExitOk) << r.err.toStdString();
    const std::string after = testkit::readFile(archive());
    for (const std::string& line : lines)
        EXPECT_NE(after.find(line + "\r\n"), std::string::npos) << line << " is kept byte for byte:\n" << after;
    EXPECT_FALSE(r.out.contains("123456789")) << "and not shown with another value";
}

// ---- files that are not the program's own -------------------------------------

struct TargetCase {
    const char* name;
    bool needsRoot;
    // Creates whatever the case needs and returns the path passed to --export.
    std::function<std::string(NothingLost&)> make;  // the export target
    int exitCode;
    // Null means the kind is not checked in the loop; those cases are checked by content after it.
    const char* after;  // what the target is then
};

TEST_F(NothingLost, AnExportTargetThatIsNoFileIsWrittenNotReplaced)
{
    const std::string expected = testkit::readFile(testkit::dataPath("export/geldkarte-eur.expected"));
    // Shared across cases: the reader thread outlives its lambda and is joined only after the
    // loop.
    std::string fromFifo;
    std::thread fifoReader;
    const TargetCase cases[] = {
        {"a null device", true,
         [](NothingLost& t) {
             // EXPECT and not ASSERT, since gtest's ASSERT macros only work in functions returning
             // void, and this lambda returns the path.
             EXPECT_TRUE(makeDevice(t.dir.file("null"), 3));
             return t.dir.file("null");
         },
         ExitOk, "character device"},
        {"a full device", true,
         [](NothingLost& t) {
             EXPECT_TRUE(makeDevice(t.dir.file("full"), 7));
             return t.dir.file("full");
         },
         ExitNotWritten, "character device"},
        {"a FIFO a reader waits on", false,
         [&](NothingLost& t) {
             EXPECT_EQ(::mkfifo(t.dir.file("fifo").c_str(), 0600), 0);
             // The thread's open blocks until a writer opens the FIFO. It then reads to end of
             // file into fromFifo, which is captured by reference.
             fifoReader = std::thread([&fromFifo, path = t.dir.file("fifo")] { fromFifo = testkit::readFile(path); });
             return t.dir.file("fifo");
         },
         ExitOk, "fifo"},
        {"a FIFO no one reads, which would wait forever", false,
         [](NothingLost& t) {
             // With no reader, a plain open for writing would block for good; the expected
             // ExitNotWritten shows the program must not do that.
             EXPECT_EQ(::mkfifo(t.dir.file("unread-fifo").c_str(), 0600), 0);
             return t.dir.file("unread-fifo");
         },
         ExitNotWritten, "fifo"},
        {"a name as long as the system allows", false,
         [](NothingLost& t) { return t.dir.file(std::string(NAME_MAX - 4, 'x') + ".txt"); }, ExitOk, nullptr},
        {"a link to a file elsewhere", false,
         [](NothingLost& t) {
             // The old content is to be replaced through the link, while the link itself stays
             // (both checked after the loop).
             std::ofstream(t.dir.file("elsewhere.txt")) << "old";
             fs::create_symlink(t.dir.file("elsewhere.txt"), t.dir.file("link.txt"));
             return t.dir.file("link.txt");
         },
         ExitOk, nullptr},
    };
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !isRoot())
            continue;
        const std::string target = c.make(*this);
        const testprogram::Outcome r = zentavo({"--export", QString::fromStdString(target)});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        if (c.after) {
            EXPECT_EQ(describe(target), c.after);
        }
    }
    // Should the program never have opened it, the reader is let go here.
    if (const int fd = ::open(dir.file("fifo").c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
        ::close(fd);
    fifoReader.join();
    EXPECT_EQ(fromFifo, expected) << "the FIFO's reader got the export";
    // The file with the longest name must hold the full export.
    EXPECT_EQ(testkit::readFile(dir.file(std::string(NAME_MAX - 4, 'x') + ".txt")), expected);
    EXPECT_EQ(describe(dir.file("link.txt")), "link to " + dir.file("elsewhere.txt"));
    EXPECT_EQ(testkit::readFile(dir.file("elsewhere.txt")), expected);

    // Standard output by its device name, for every user.
    const testprogram::Outcome r = zentavo({"--export", "/dev/stdout"});
    EXPECT_EQ(r.exitCode, ExitOk) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), expected);
}

TEST_F(NothingLost, ASettingsFileThatIsNoFileIsNeitherWaitedOnNorWritten)
{
    const struct {
        const char* name;
        bool needsRoot;
        std::function<void(NothingLost&)> make;
    } cases[] = {
        {"a FIFO", false, [](NothingLost& t) { ASSERT_EQ(::mkfifo(t.dir.file("zvm.ini").c_str(), 0600), 0); }},
        {"a link to an endless device", true,
         [](NothingLost& t) {
             // With root, a character device node with minor 5 is made under the name "zero", and
             // zvm.ini is a link to it.
             ASSERT_TRUE(makeDevice(t.dir.file("zero"), 5));
             fs::create_symlink(t.dir.file("zero"), t.dir.file("zvm.ini"));
         }},
    };
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !isRoot())
            continue;
        // Removes the settings file, or the link, that the previous case left behind.
        fs::remove(dir.file("zvm.ini"));
        c.make(*this);
        const std::string before = describe(dir.file("zvm.ini"));
        // The run must end with a data-folder error naming the settings file, and leave that
        // file's kind and target unchanged.
        const testprogram::Outcome r = zentavo({"--export", file("out.txt")}, 20000);
        EXPECT_EQ(r.exitCode, ExitDataFolder) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Die Einstellungsdatei")) << r.err.toStdString();
        EXPECT_EQ(describe(dir.file("zvm.ini")), before);
    }
}

// ---- results that mislead --------------------------------------------------------

// The demo card with one more fixed answer.
std::string cardAnswering(const testkit::TempDir& dir, const std::string& answer)
{
    // The answer is part of the file name, so each extra answer gets its own profile.
    const std::string path = dir.file("answering " + answer + ".card");
    // The demo profile is copied whole and one "answer" line is added after it.
    std::ofstream(path) << testkit::readFile(testkit::dataPath("cards/geldkarte-eur.card")) << "\nanswer " << answer
                        << "\n";
    return path;
}

TEST_F(NothingLost, AReadThatWentWrongIsNeverPassedOffAsAnother)
{
    const struct {
        const char* name;
        std::string profile;
        std::vector<std::string> simArgs;
        bool heldByAnotherProgram;
        int exitCode;
        const char* says;
    } cases[] = {
        {"a card pulled before its first answer",
         "geldkarte-eur.card",
         {"--drop-after", "0"},
         false,
         ExitReadBroken,
         "abgebrochen"},
        {"a debit record answered with a technical error",
         cardAnswering(dir, "00 B2 03 EC 25 = 6F 00"),
         {},
         false,
         ExitReadBroken,
         "abgebrochen"},
        {"the amounts answered with a warning",
         cardAnswering(dir, "00 B2 01 C4 0C = 62 81"),
         {},
         false,
         ExitReadBroken,
         "abgebrochen"},
        {"a card another program holds", "geldkarte-eur.card", {}, true, ExitNoCard, "anderen Programm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(archive());
        // Each case starts its own simulated card, so "--drop-after 0" affects only the first
        // case.
        SimCard card(c.profile, 0, c.simArgs);
        ASSERT_TRUE(card.waitPresent());
        std::unique_ptr<testkit::OtherProgram> other;
        if (c.heldByAnotherProgram) {
            // Holds the reader with an exclusive share; a result of 0 is SCARD_S_SUCCESS, so the
            // card really is taken.
            other = std::make_unique<testkit::OtherProgram>(card.readerName(), SCARD_SHARE_EXCLUSIVE);
            ASSERT_EQ(other->result(), 0);
        }
        // The timeout is passed so the run against a held card ends within the test.
        const testprogram::Outcome r = zentavo({"--export", file("out.txt"), "--timeout", "3"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        // The archive was removed before the case, so any file here would come from the failed
        // read.
        EXPECT_FALSE(fs::exists(archive())) << "nothing of a broken read is archived";
    }
}

TEST_F(NothingLost, AnArchiveThatCannotBeWrittenIsNamedOnTheCommandLine)
{
    SimCard card("geldkarte-eur.card");
    ASSERT_TRUE(card.waitPresent());
    fs::create_directory(dir.file("fixed"));
    std::ofstream(dir.file("fixed/zvm.ini")) << testprogram::kSettings;
    ::chmod(dir.file("fixed").c_str(), 0555);
    // The trailing slash joins the folder to file names without one in between.
    env.insert("ZENTAVO_HOME", file("fixed/"));
    const testprogram::Outcome r = zentavo({"--export", file("out.txt")});
    ::chmod(dir.file("fixed").c_str(), 0755);
    EXPECT_EQ(r.exitCode, ExitDataFolder) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("kann nicht geschrieben werden: keine Berechtigung")) << r.err.toStdString();
    // The archive failure does not stop the export itself.
    EXPECT_TRUE(fs::exists(dir.file("out.txt")));
}

// ---- the window -------------------------------------------------------------------

using NothingLostInTheWindow = testkit::CardWindow;

// Another program holds the card archive's lock (a second copy merging a
// long history): switching the archive option does not wait for it on the
// window's thread; the page follows once the lock is free.
TEST_F(NothingLostInTheWindow, TheArchiveOptionNeverWaitsForAnotherProgramsLock)
{
    writeSettings(testkit::kEurSettings);
    std::ofstream(dir.file(kArchive), std::ios::binary)
        << archiveLine("1;18;12;2002;10;00;00;2,00;50,00;2800000004711023001;") << "\r\n";
    readCard("geldkarte-eur.card");
    // The row count with the archive merged; every later state of the page is compared to it.
    const int withArchive = testkit::partsOf(*window).transactionsPage->model().rowCount();
    QSignalSpy merged(window.get(), &MainWindow::archiveMerged);
    {
        // Taken in this process, but the test treats it as another process's lock.
        const zentavo::FileLock held(dir.file(kArchive));  // a lock of its own, as another process's
        ASSERT_TRUE(held.locked());
        window->toggleArchive();  // off: would wait here for the lock
        window->toggleArchive();  // on
        // Lets the event loop run. With the lock still held, no merge may arrive and the page must
        // stay as it was.
        QTest::qWait(200);
        EXPECT_TRUE(merged.isEmpty()) << "merged only once the lock is free";
        EXPECT_EQ(testkit::partsOf(*window).transactionsPage->model().rowCount(), withArchive);
    }
    // The lock was released when held left scope, so the merge can now complete.
    ASSERT_TRUE(merged.wait(20000));
    // Two switches give one merge: only the last state, on, is applied.
    EXPECT_EQ(merged.size(), 1) << "the last switch counts";
    EXPECT_TRUE(testkit::partsOf(*window).useArchiveAction->isChecked());
    EXPECT_EQ(testkit::partsOf(*window).transactionsPage->model().rowCount(), withArchive);
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
}

TEST_F(NothingLostInTheWindow, AnArchiveThatCannotBeReadIsNamedOnceAndLeftAlone)
{
    writeSettings(testkit::kEurSettings);
    // A FIFO in the archive's place; reading it would block.
    ASSERT_EQ(::mkfifo(dir.file(kArchive).c_str(), 0600), 0);
    readCard("geldkarte-eur.card");
    // Reading the card raises exactly one notice, for the archive, and the card's entries are
    // still shown.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains("kann nicht gelesen werden: es ist keine gewöhnliche Datei"))
        << notices[0].toStdString();
    EXPECT_TRUE(notices[0].endsWith("|1|centred on the main window")) << "as an error, over the window";
    const int cardRows = testkit::partsOf(*window).transactionsPage->model().rowCount();
    EXPECT_EQ(cardRows, 20) << "the card's eighteen entries and their two gaps";

    // Switches the archive option twice. The same unreadable archive is not reported again, and
    // the rows and the FIFO stay as they were.
    testkit::switchArchive(*window, 2);  // off, and on again: the same archive, said once
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(testkit::partsOf(*window).transactionsPage->model().rowCount(), cardRows);
    EXPECT_EQ(describe(dir.file(kArchive)), "fifo");
}

}  // namespace
