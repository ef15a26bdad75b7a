// The settings file zvm.ini, through real files in a temporary folder.

#include "system/SettingsFile.h"

#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace zentavo;
using testkit::dataPath;
using testkit::readFile;
using testkit::TempDir;

namespace {

// Writes the bytes unchanged in binary mode. The temporary stream closes at the end of the
// statement, so the file is complete before the next line reads it.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// What a folder holds besides the lock files that saves leave for the next one.
std::vector<std::string> folderEntries(const std::string& folder)
{
    // Sorting makes the comparisons against literal vectors independent of the order in which the
    // directory lists its entries.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() != ".lock")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ------------------------------------------------------------------ loading

struct Expect {
    const char* section;
    // Looked up inside the named section. Matching of keys ignores case, as the load cases show.
    const char* key;
    const char* value;  // what readString answers with the default "?"
};

// One file content, given as raw bytes, together with every lookup it must answer.
struct LoadCase {
    const char* name;
    const char* file;
    std::vector<Expect> expect;
};

// Each row is a complete file. Its expectations use "?" wherever the key must be absent or its
// value empty. In the remark row, "k = v   # ..." loses the remark and the blanks before it,
// leaving "v". In the header-remark row, "[A] # window" ends in a blank once the remark is cut. It
// is therefore no header but a value "[A]" under an empty key in section "[]".
const LoadCase loadCases[] = {
    {"a key with no blanks around the equals sign", "[A]\r\nk=v\r\n", {{"A", "k", "v"}}},
    {"a key with single blanks around the equals sign", "[A]\r\nk = v\r\n", {{"A", "k", "v"}}},
    {"a key with runs of blanks and tabs around everything", "[A]\r\n  k \t =   v  \r\n", {{"A", "k", "v"}}},
    {"a remark after the value is dropped with the blanks before it",
     "[A]\r\nk = v   # the shop at the station\r\n",
     {{"A", "k", "v"}}},
    {"a line that is only a remark sets nothing", "[A]\r\n# k = v\r\n", {{"A", "k", "?"}}},
    {"a line with two equals signs splits at the first", "[A]\r\nk = a=b\r\n", {{"A", "k", "a=b"}}},
    {"keys before any header go to the section named []",
     "k = v\r\n[A]\r\nj = w\r\n",
     {{"[]", "k", "v"}, {"A", "j", "w"}, {"A", "k", "?"}}},
    {"headers that differ only in case are two sections",
     "[form]\r\nk = 1\r\n[FORM]\r\nk = 2\r\n",
     {{"form", "k", "1"}, {"FORM", "k", "2"}}},
    {"a section is found only by its exact name", "[Names]\r\nk = v\r\n", {{"names", "k", "?"}, {"Names", "k", "v"}}},
    {"keys that differ only in case are one key, the later value lower-cased",
     "[A]\r\nKey = First\r\nKEY = Tankstelle S\xC3\x9C"
     "D\r\n",
     {{"A", "key",
       "tankstelle s\xC3\x9C"
       "d"},
      {"A", "KEY",
       "tankstelle s\xC3\x9C"
       "d"}}},
    {"an empty value reads back as the default", "[A]\r\nk =\r\n", {{"A", "k", "?"}}},
    {"an empty line is skipped and the lines after it still load",
     "[A]\r\na = 1\r\n\r\nb = 2\r\n\r\n\r\n[B]\r\nc = 3\r\n",
     {{"A", "a", "1"}, {"A", "b", "2"}, {"B", "c", "3"}}},
    {"a line without an equals sign is a value with an empty key", "[A]\r\nnur text\r\n", {{"A", "", "nur text"}}},
    {"a remark after a header leaves a blank behind the bracket: no header, a value with an empty key",
     "[A] # window\r\nk = v\r\n",
     {{"[]", "", "[A]"}, {"[]", "k", "v"}, {"A", "k", "?"}}},
    {"blanks inside the brackets of a header are not part of the name", "[ A ]\r\nk = v\r\n", {{"A", "k", "v"}}},
    {"lines ended by LF alone load the same", "[A]\nk = v\nj = w\n", {{"A", "k", "v"}, {"A", "j", "w"}}},
    {"the last line loads without a line end", "[A]\r\nk = v", {{"A", "k", "v"}}},
    {"a byte order mark does not hide the first header", "\xEF\xBB\xBF[A]\r\nk = v\r\n", {{"A", "k", "v"}}},
    {"unbalanced brackets are an empty key's value", "[A\r\nk = v\r\n", {{"[]", "", "[A"}, {"[]", "k", "v"}}},
};

// Lets gtest print a case by its name instead of dumping the raw bytes of the file.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsLoad : public ::testing::TestWithParam<LoadCase> { };

TEST_P(SettingsLoad, ReadsWhatTheFileSays)
{
    TempDir dir;
    writeFile(dir.file("zvm.ini"), GetParam().file);
    SettingsFile ini(dir.file("zvm.ini"));
    for (const Expect& e : GetParam().expect)
        EXPECT_EQ(ini.readString(e.section, e.key, "?"), e.value) << "[" << e.section << "] " << e.key;
}

// Gtest names may hold only letters, digits and underscores, so every other character becomes '_'.
// The cast to unsigned char keeps isalnum defined for bytes of 0x80 and above.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsLoad, ::testing::ValuesIn(loadCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

TEST(SettingsLoadFile, MissingFileGivesEmptySettingsAndEveryDefault)
{
    TempDir dir;
    SettingsFile ini(dir.file("zvm.ini"));
    // A missing file loads as no sections at all, so every read returns its default.
    EXPECT_EQ(ini.sections().count(), 0u);
    EXPECT_EQ(ini.readString("FORM", "dm", "1"), "1");
    EXPECT_EQ(ini.readInteger("FORM", "breite", 620), 620);
}

TEST(SettingsLoadFile, KeyKeepsTheCaseItWasFirstSetWith)
{
    TempDir dir;
    writeFile(dir.file("zvm.ini"), "[A]\r\nBreite = 1\r\nBREITE = 2\r\n");
    // The saved bytes show the program's format. A line holding a single blank comes before each
    // header, lines end in CRLF and keys use " = ". The key keeps the spelling "Breite" from its
    // first line but takes the value of the later one.
    EXPECT_TRUE(SettingsFile(dir.file("zvm.ini")).save());
    EXPECT_EQ(readFile(dir.file("zvm.ini")), " \r\n[A]\r\nBreite = 2\r\n");
}

// Settings are saved when asked, never by being freed: a program that only
// looks at them leaves the file as it was.
TEST(SettingsSave, FreeingTheSettingsWritesNothing)
{
    TempDir dir;
    writeFile(dir.file("zvm.ini"), "[FORM]\r\ndm = 1\r\n");
    {
        SettingsFile ini(dir.file("zvm.ini"));
        ini.writeString("FORM", "dm", "0");
    }
    EXPECT_EQ(readFile(dir.file("zvm.ini")), "[FORM]\r\ndm = 1\r\n");
}

TEST(SettingsLoadFile, HeaderWithoutKeysMakesNoSection)
{
    TempDir dir;
    // Only "[A]" has a key. The two empty headers leave no sections, so the count is one.
    writeFile(dir.file("zvm.ini"), "[Leer]\r\n[A]\r\nk = v\r\n[Auch leer]\r\n");
    SettingsFile ini(dir.file("zvm.ini"));
    ASSERT_EQ(ini.sections().count(), 1u);
    EXPECT_EQ(ini.sections().section(0).name(), "A");
}

struct IntegerCase {
    const char* name;
    const char* stored;
    int expected;  // with the default 99
};

// Each row is stored under its own key, and a failed conversion must give the default 99.
// "-2147483648" checks that the lowest int is accepted, not rejected as overflow.
const IntegerCase integerCases[] = {
    {"plain digits", "620", 620},
    {"a minus sign", "-1", -1},
    {"a plus sign", "+7", 7},
    {"digits followed by text give the default", "12px", 99},
    {"text gives the default", "breit", 99},
    {"a number beyond 32 bits gives the default", "4294967296", 99},
    {"the smallest 32-bit number", "-2147483648", INT_MIN},
    {"a sign alone gives the default", "-", 99},
    {"two signs give the default", "+-5", 99},
    {"an empty value gives the default", "", 99},
};

TEST(SettingsReadInteger, ConvertsSignedDecimalsAndFallsBackOnAnythingElse)
{
    TempDir dir;
    std::string file = "[FORM]\r\n";
    for (const auto& c : integerCases)
        file += std::string("k") + std::to_string(&c - integerCases) + " = " + c.stored + "\r\n";
    writeFile(dir.file("zvm.ini"), file);
    SettingsFile ini(dir.file("zvm.ini"));
    for (const auto& c : integerCases)
        EXPECT_EQ(ini.readInteger("FORM", "k" + std::to_string(&c - integerCases), 99), c.expected) << c.name;
    // Both a missing key in an existing section and a missing section give the default.
    EXPECT_EQ(ini.readInteger("FORM", "missing", 99), 99);
    EXPECT_EQ(ini.readInteger("NOFORM", "k0", 99), 99);
}

// ---------------------------------------------------- writing and byte format

TEST(SettingsSave, ProgramWrittenFileSurvivesLoadAndSaveByteForByte)
{
    TempDir dir;
    // Fixture files come from the test data folder and are copied into the temporary folder, so
    // the save cannot change the originals.
    const std::string original = readFile(dataPath("settings/program-written.ini"));
    writeFile(dir.file("zvm.ini"), original);
    {
        SettingsFile ini(dir.file("zvm.ini"));
        EXPECT_TRUE(ini.save());
        EXPECT_EQ(readFile(dir.file("zvm.ini")), original);
    }  // and once more when the object goes
    EXPECT_EQ(readFile(dir.file("zvm.ini")), original);
}

TEST(SettingsSave, HandEditedFileIsWrittenBackInTheProgramsFormat)
{
    TempDir dir;
    writeFile(dir.file("zvm.ini"), readFile(dataPath("settings/hand-edited.ini")));
    SettingsFile ini(dir.file("zvm.ini"));
    EXPECT_TRUE(ini.save());
    EXPECT_EQ(readFile(dir.file("zvm.ini")), readFile(dataPath("settings/hand-edited.expected")));
}

TEST(SettingsSave, SettingsWrittenInMemoryReachTheFileInTheProgramsFormat)
{
    TempDir dir;
    {
        SettingsFile ini(dir.file("zvm.ini"));
        // Keys within a section keep the order they were written in. "hoehe" goes into FORM even
        // though it was written after Names was created, and sections keep the order of their
        // first write.
        ini.writeString("FORM", "breite", "620");
        ini.writeString("FORM", "dm", "1");
        ini.writeStringVerbatim("Names", "0012345678901234", "Kiosk");
        ini.writeString("FORM", "hoehe", "440");
        EXPECT_TRUE(ini.save());
    }
    EXPECT_EQ(readFile(dir.file("zvm.ini")),
              " \r\n[FORM]\r\nbreite = 620\r\ndm = 1\r\nhoehe = 440\r\n"
              " \r\n[Names]\r\n0012345678901234 = Kiosk\r\n");
}

struct WriteCase {
    const char* name;
    bool keyExists;
    bool verbatim;
    const char* stored;  // what a fresh load of the saved file reads
};

// Only the first row differs: a replacing write over an existing key lower-cases the value, while
// every other combination keeps it as given.
const WriteCase writeCases[] = {
    {"the replacing write lower-cases an existing key's value", true, false, "kiosk am markt"},
    {"the verbatim write keeps an existing key's value as given", true, true, "Kiosk am Markt"},
    {"the replacing write keeps a new key's value as given", false, false, "Kiosk am Markt"},
    {"the verbatim write keeps a new key's value as given", false, true, "Kiosk am Markt"},
};

TEST(SettingsWrite, TheTwoWritesDifferOnlyOverAnExistingKey)
{
    for (const WriteCase& c : writeCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The file spells the key "T1" while the write uses "t1", so the write finds it only
        // because keys match regardless of case.
        if (c.keyExists)
            writeFile(dir.file("zvm.ini"), "[Names]\r\nT1 = alt\r\n");
        {
            SettingsFile ini(dir.file("zvm.ini"));
            if (c.verbatim)
                ini.writeStringVerbatim("Names", "t1", "Kiosk am Markt");
            else
                ini.writeString("Names", "t1", "Kiosk am Markt");
            EXPECT_TRUE(ini.save());
        }
        SettingsFile reread(dir.file("zvm.ini"));
        EXPECT_EQ(reread.readString("Names", "T1", "?"), c.stored);
        // key(0) shows the spelling that was stored. An existing key keeps "T1", while a new one
        // takes the "t1" it was written with.
        EXPECT_EQ(reread.sections().find("Names")->key(0), c.keyExists ? "T1" : "t1");
    }
}

// "[A] = [B] # x" is no header (the remark leaves a blank behind the "]"):
// written as "[A] = [B]" it would be one. The file keeps it a key line.
TEST(SettingsWrite, AKeyLineThatLooksLikeAHeaderStaysAKeyLine)
{
    TempDir dir;
    writeFile(dir.file("zvm.ini"), "[Names]\r\n[A] = [B] # x\r\n");
    {
        SettingsFile ini(dir.file("zvm.ini"));
        ASSERT_EQ(ini.readString("Names", "[A]", "?"), "[B]");
        EXPECT_TRUE(ini.save());
    }
    SettingsFile again(dir.file("zvm.ini"));
    EXPECT_EQ(again.readString("Names", "[A]", "?"), "[B]");
    // Like every line that begins with "[", it has a blank line before it.
    EXPECT_EQ(readFile(dir.file("zvm.ini")), " \r\n[Names]\r\n \r\n[A] = [B] #\r\n");
}

TEST(SettingsWrite, LineBreakInsideAValueCannotSplitTheFile)
{
    TempDir dir;
    {
        SettingsFile ini(dir.file("zvm.ini"));
        // The value holds a CRLF pair and a lone LF, which would become new lines and a "[FORM]"
        // header if written as they stand.
        ini.writeStringVerbatim("Names", "T1", "Kiosk\r\n[FORM]\ndm = 0");
        EXPECT_TRUE(ini.save());
    }
    SettingsFile reread(dir.file("zvm.ini"));
    EXPECT_EQ(reread.sections().count(), 1u);
    EXPECT_EQ(reread.readString("FORM", "dm", "?"), "?");
    // Each line-end byte is replaced by one blank, so "\r\n" leaves two blanks and "\n" leaves
    // one. This keeps the value on a single line and adds no FORM section.
    EXPECT_EQ(reread.readString("Names", "T1", "?"), "Kiosk  [FORM] dm = 0");
}

// -------------------------------------------------------------- character set

TEST(SettingsCharacterSet, NameWithUmlautsSurvivesSaveAndLoad)
{
    TempDir dir;
    const std::string name = "B\xC3\xA4"
                             "ckerei M\xC3\xBCller, Stra\xC3\x9F"
                             "e 5";
    {
        SettingsFile ini(dir.file("zvm.ini"));
        ini.writeStringVerbatim("Names", "0012345678901234", name);
        EXPECT_TRUE(ini.save());
    }
    // The exact bytes of the name must appear in the file, which shows they were written without
    // any conversion.
    EXPECT_NE(readFile(dir.file("zvm.ini")).find(name), std::string::npos) << "written in UTF-8";
    SettingsFile reread(dir.file("zvm.ini"));
    EXPECT_EQ(reread.readString("Names", "0012345678901234", ""), name);
}

TEST(SettingsCharacterSet, FileFromTheWindowsVersionLoadsItsUmlauts)
{
    TempDir dir;
    writeFile(dir.file("zvm.ini"), readFile(dataPath("settings/windows-1252.ini")));
    {
        SettingsFile ini(dir.file("zvm.ini"));
        EXPECT_EQ(ini.readString("Names", "0012345678901234", ""),
                  "B\xC3\xA4"
                  "ckerei M\xC3\xBCller");
        // The fixture's bytes are converted on loading, so the reads compare against the same byte
        // strings the program uses elsewhere.
        EXPECT_EQ(ini.readString("Names", "0098765432109876", ""), "Caf\xC3\xA9 \xE2\x82\xAC-Wechsel");
        // A line that already is UTF-8 stays as it is.
        EXPECT_EQ(ini.readString("Names", "0011111111111111", ""),
                  "Stra\xC3\x9F"
                  "enbahn");
        EXPECT_TRUE(ini.save());
    }
    const std::string rewritten = readFile(dir.file("zvm.ini"));
    // After the save, the converted name is found in the file followed directly by CRLF.
    EXPECT_NE(rewritten.find("B\xC3\xA4"
                             "ckerei M\xC3\xBCller\r\n"),
              std::string::npos)
        << "saved again in UTF-8";
}

// ------------------------------------------------- two programs, one file

// The settings are shared by everything run on one data folder: a program
// that saves after another one did keeps the other's settings and adds its own.
TEST(SettingsTwoPrograms, TheLaterSaveKeepsTheEarlierOnesSettings)
{
    TempDir dir;
    writeFile(dir.file("zvm.ini"), "[FORM]\r\ndm = 1\r\n");
    // This object is loaded before the other one saves, so its copy in memory has no Names
    // section.
    SettingsFile window(dir.file("zvm.ini"));
    {
        SettingsFile other(dir.file("zvm.ini"));
        other.writeStringVerbatim("Names", "2800000004711023001", "Kiosk am Markt");
        EXPECT_TRUE(other.save());
    }
    window.writeString("FORM", "dm", "0");
    EXPECT_TRUE(window.save());
    // The later save merges with what is on disk. The other program's Names section survives next
    // to FORM's new value.
    EXPECT_EQ(readFile(dir.file("zvm.ini")),
              " \r\n[FORM]\r\ndm = 0\r\n \r\n[Names]\r\n2800000004711023001 = Kiosk am Markt\r\n");
    // The merge also updates the object in memory, not only the file.
    EXPECT_EQ(window.readString("Names", "2800000004711023001", ""), "Kiosk am Markt") << "and knows them from then on";
}

// ------------------------------------------- what is no settings file

// A settings file the program cannot read as a whole is never written over:
// it may be the user's only copy of years of terminal names.
TEST(SettingsNotAFile, IsLeftAsItIsAndNeverWritten)
{
    // Each case builds something at the settings path that cannot be read as a regular, reasonably
    // sized file, and names the error that loading must report.
    const struct {
        const char* name;
        bool needsRoot;
        std::function<void(const TempDir&)> make;
        FileError error;
    } cases[] = {
        {"a FIFO, which would block the program on opening", false,
         [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.file("zvm.ini").c_str(), 0600), 0); }, FileError::NotRegularFile},
        {"a folder", false, [](const TempDir& d) { fs::create_directory(d.file("zvm.ini")); },
         FileError::NotRegularFile},
        {"a file far larger than any settings", false,
         [](const TempDir& d) {
             writeFile(d.file("zvm.ini"), "[FORM]\r\n");
             // The case expects this size, 2 << 20 bytes (2 MiB), to be reported as TooLarge.
             fs::resize_file(d.file("zvm.ini"), 2 << 20);
         },
         FileError::TooLarge},
        {"a link to a folder that is not mounted", false,
         [](const TempDir& d) { fs::create_symlink(d.file("stick/zvm.ini"), d.file("zvm.ini")); },
         FileError::DanglingLink},
        {"a link to an endless device", true,
         [](const TempDir& d) {
             // Creating a character device node requires root, hence needsRoot for this case.
             ASSERT_EQ(::mknod(d.file("zero").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
             fs::create_symlink(d.file("zero"), d.file("zvm.ini"));
         },
         FileError::NotRegularFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without root, the device case is skipped and the others still run.
        if (c.needsRoot && ::geteuid() != 0)
            continue;  // only root makes device nodes
        TempDir dir;
        c.make(dir);
        // symlink_status looks at the entry itself, so a link is compared as a link and not as its
        // target.
        const auto before = fs::symlink_status(dir.file("zvm.ini")).type();
        SettingsFile ini(dir.file("zvm.ini"));
        EXPECT_EQ(ini.loadResult().error, c.error);
        EXPECT_FALSE(ini.writesAllowed());
        ini.writeString("FORM", "dm", "0");
        // Because writes are not allowed, save has nothing to do and still reports success.
        EXPECT_TRUE(ini.save()) << "nothing to save is no failure";
        EXPECT_EQ(fs::symlink_status(dir.file("zvm.ini")).type(), before) << "nothing written over it";
        // The value written in memory is read back for this run even though it never reaches the
        // file.
        EXPECT_EQ(ini.readInteger("FORM", "dm", 7), 0) << "the settings still hold for this run";
    }
}

// ------------------------------------------------------------- failing saves

TEST(SettingsSaveAtomic, LeavesNoTemporaryFileAndKeepsPermissions)
{
    TempDir dir;
    writeFile(dir.file("zvm.ini"), "[FORM]\r\ndm = 1\r\n");
    ::chmod(dir.file("zvm.ini").c_str(), 0640);
    {
        SettingsFile ini(dir.file("zvm.ini"));
        ini.writeString("FORM", "dm", "0");
        EXPECT_TRUE(ini.save());
    }
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"zvm.ini"});
    struct stat st { };
    ASSERT_EQ(::stat(dir.file("zvm.ini").c_str(), &st), 0);
    // Masking with 07777 includes the setuid, setgid and sticky bits along with the usual
    // permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SettingsSaveAtomic, SymbolicLinkStaysALinkToTheNewContent)
{
    TempDir dir;
    fs::create_directory(dir.file("dotfiles"));
    writeFile(dir.file("dotfiles/zvm.ini"), "[FORM]\r\ndm = 1\r\n");
    // A relative link target is resolved against the link's own folder, "dir". The save must write
    // through the link, not replace it.
    fs::create_symlink("dotfiles/zvm.ini", dir.file("zvm.ini"));
    {
        SettingsFile ini(dir.file("zvm.ini"));
        ini.writeString("FORM", "dm", "0");
        EXPECT_TRUE(ini.save());
    }
    EXPECT_TRUE(fs::is_symlink(dir.file("zvm.ini")));
    EXPECT_EQ(readFile(dir.file("dotfiles/zvm.ini")), " \r\n[FORM]\r\ndm = 0\r\n");
}

TEST(SettingsSaveAtomic, TemporaryFilesOfKilledSavesAreClearedAndThoseOfRunningOnesKept)
{
    TempDir dir;
    // The child exits at once and is reaped, which yields a process ID that no longer runs.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    // The name ends in the dead process's ID and a counter, so it looks like a temporary file left
    // by a killed save.
    const std::string leftOver = ".zvm.ini.tmp-" + std::to_string(gone) + "-0";
    // The parent of the test runner is alive, so this file belongs to a save that counts as still
    // running.
    const std::string running = ".zvm.ini.tmp-" + std::to_string(::getppid()) + "-3";
    // This name does not fit the ID-and-counter pattern, so it must be left alone.
    const std::string unrelated = ".zvm.ini.tmp-notes";
    for (const std::string& name : {leftOver, running, unrelated})
        writeFile(dir.file(name), "[FORM]\r\ndm");
    {
        SettingsFile ini(dir.file("zvm.ini"));
        ini.writeString("FORM", "dm", "0");
        EXPECT_TRUE(ini.save());
    }
    // Only the dead process's file is removed. The running one, the unrelated one and the saved
    // file remain.
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{running, unrelated, "zvm.ini"}));
}

// Tries a save that cannot succeed and checks that it tells the error and
// leaves the file in the way, and the folder, as they were.
// A file that cannot be created says so as the runtime's input/output error;
// one whose lines cannot be written, with the settings file's own text.
const std::string kCannotCreateNoAccess = "E/A-Fehler 5";
// The message expected when the folder of the file does not exist or is not a folder.
const std::string kCannotCreateNoFolder = "E/A-Fehler 3";
// The message expected when the temporary file was created but its lines could not all be written.
const std::string kLinesNotWritten = "Fehler beim Zugriff auf die Ini-Datei!";

// The 4096-byte value pushes the content past the 1024-byte size limit used in the full-disk test.
// The file is read before and after, so any change to the old content shows up.
void expectSaveFailsAndKeepsOldFile(const std::string& path, const std::string& oldFile, const std::string& folder,
                                    const std::string& message)
{
    const std::string before = readFile(oldFile);
    // An empty folder turns off the comparison of folder listings. This is used for a file under
    // /proc.
    const auto entriesBefore = folder.empty() ? std::vector<std::string>{} : folderEntries(folder);
    {
        SettingsFile ini(path);
        ini.writeString("FORM", "breite", "700");
        ini.writeStringVerbatim("Names", "0012345678901234", std::string(4096, 'x'));
        const SettingsSaved saved = ini.save();
        EXPECT_FALSE(saved) << "the save did not fail";
        EXPECT_EQ(saved.failure, message);
    }
    EXPECT_EQ(readFile(oldFile), before);
    if (!folder.empty()) {
        EXPECT_EQ(folderEntries(folder), entriesBefore) << "no temporary file left behind";
    }
}

// Old content already in the program's format, so nothing but the save can change it.
const std::string kOldContent = " \r\n[FORM]\r\nbreite = 620\r\n";

// A folder its owner made read-only is left alone, also by root.
TEST(SettingsSaveFailure, ReadOnlyFolder)
{
    TempDir dir;
    writeFile(dir.file("zvm.ini"), kOldContent);
    ::chmod(dir.path().c_str(), 0555);
    expectSaveFailsAndKeepsOldFile(dir.file("zvm.ini"), dir.file("zvm.ini"), dir.path(), kCannotCreateNoAccess);
    ::chmod(dir.path().c_str(), 0755);
}

TEST(SettingsSaveFailure, DiskFillsUpWhileTheFileIsWritten)
{
    TempDir dir;
    writeFile(dir.file("zvm.ini"), kOldContent);
    // A file size limit makes the write fail as a full disk would, even for root.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    expectSaveFailsAndKeepsOldFile(dir.file("zvm.ini"), dir.file("zvm.ini"), dir.path(), kLinesNotWritten);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

TEST(SettingsSaveFailure, FolderOfTheFileIsAFile)
{
    TempDir dir;
    writeFile(dir.file("zvm.ini"), kOldContent);  // stands where the folder should be
    // The path puts "zvm.ini" below a regular file, so no file can be created there.
    expectSaveFailsAndKeepsOldFile(dir.file("zvm.ini/zvm.ini"), dir.file("zvm.ini"), dir.path(), kCannotCreateNoFolder);
}

// A settings file its owner made read-only is left alone, also by root.
TEST(SettingsSaveFailure, ReadOnlyFile)
{
    TempDir dir;
    writeFile(dir.file("zvm.ini"), kOldContent);
    ::chmod(dir.file("zvm.ini").c_str(), 0444);
    // The expected message is the same no-access error as for a read-only folder.
    expectSaveFailsAndKeepsOldFile(dir.file("zvm.ini"), dir.file("zvm.ini"), dir.path(), kCannotCreateNoAccess);
}

TEST(SettingsSaveFailure, FileInAFolderOfTheKernel)
{
    // An existing file in a folder where nobody, not even root, creates files.
    expectSaveFailsAndKeepsOldFile("/proc/version", "/proc/version", "", kCannotCreateNoAccess);
}

TEST(SettingsSaveFailure, SaveSucceedsOnceTheObstacleIsGone)
{
    TempDir dir;
    writeFile(dir.file("zvm"), kOldContent);
    // The folder part of the path is a regular file, so the first save must fail.
    SettingsFile ini(dir.file("zvm/zvm.ini"));
    ini.writeString("FORM", "dm", "0");
    EXPECT_FALSE(ini.save());
    fs::remove(dir.file("zvm"));
    fs::create_directory(dir.file("zvm"));
    // The same object tries again. The value from its earlier writeString is still held in memory
    // and now reaches the file.
    EXPECT_TRUE(ini.save());
    EXPECT_EQ(readFile(dir.file("zvm/zvm.ini")), " \r\n[FORM]\r\ndm = 0\r\n");
}

// ---------------------------------------------------------------- bad input

std::string randomBytes(std::size_t n, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so a failing case can be reproduced.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(gen() & 0xFF);
    return s;
}

struct BadInputCase {
    const char* name;
    std::string file;
};

// The suffix s makes the literal a std::string that keeps its embedded NUL bytes. Without it, the
// text would end at the first NUL.
const BadInputCase badInputCases[] = {
    {"arbitrary bytes", randomBytes(64 * 1024, 1)},
    {"a very long line", "[A]\r\nk = " + std::string(4 * 1024 * 1024, 'v') + "\r\n"},
    {"a very long header", "[" + std::string(1024 * 1024, 'A') + "]\r\nk = v\r\n"},
    {"NUL bytes inside keys, values and headers", "[A\0B]\r\nk\0ey = va\0lue\r\n\0\r\n[\0]\r\n\0 = \0\r\n"s},
    {"unbalanced brackets", "[\r\n]\r\n[[A]\r\n[A]]\r\n[]\r\nk = v\r\n[ [ ]\r\n]=[\r\n[=]\r\n"},
    {"only line ends", "\r\n\n\r\r\r\n\n\n"},
    {"broken UTF-8 sequences", "[A]\r\nk = \xC3\r\nj = \xE2\x82\r\nl = \xF4\x90\x80\x80\r\n"},
};

TEST(SettingsBadInput, LoadsWithoutCrashAndWritesAFileThatReadsBackTheSame)
{
    for (const BadInputCase& c : badInputCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("zvm.ini"), c.file);
        {
            // Each scope loads the file and frees the object, and the second comparison expects
            // the file to be unchanged by that.
            SettingsFile ini(dir.file("zvm.ini"));
        }
        const std::string first = readFile(dir.file("zvm.ini"));
        {
            SettingsFile ini(dir.file("zvm.ini"));
        }
        EXPECT_EQ(readFile(dir.file("zvm.ini")), first);
    }
}

}  // namespace

// A lock another program holds is waited for as long as asked, then given up;
// a free one is taken at once.
TEST(FileLockWait, GivesUpAfterTheWaitAndTakesAFreeLockAtOnce)
{
    TempDir dir;
    // The file name is simply the path the locks are taken on.
    const std::string file = dir.file("0123456789_12345678.txt");
    {
        const zentavo::FileLock held(file);
        ASSERT_TRUE(held.locked());
        // The same file is already locked by held, so this lock waits the 100 ms and gives up. It
        // reports busy rather than just not locked.
        const zentavo::FileLock waiting(file, std::chrono::milliseconds(100));
        EXPECT_FALSE(waiting.locked());
        EXPECT_TRUE(waiting.busy());
    }
    // Once held goes out of scope the lock is free, so it is taken and busy is false.
    const zentavo::FileLock free(file, std::chrono::milliseconds(100));
    EXPECT_TRUE(free.locked());
    EXPECT_FALSE(free.busy());
}
