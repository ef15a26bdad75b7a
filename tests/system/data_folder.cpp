// Where settings and archives live: the data folder and the program folder.

#include "system/Folders.h"

#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zentavo;
using testkit::TempDir;

namespace {

// Uses stat, which follows symbolic links, so a link that points to a folder also counts as a
// folder. Any failure of stat, such as a missing path, gives false.
bool isFolder(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One row of the table of folder choices. The test joins every path to the temporary folder, so
// the strings here stay relative.
struct FolderCase {
    const char* name;
    // Relative to a fresh temporary folder T; empty means unset.
    const char* zentavoHome;
    const char* programFolder;  // "T/program/" exists, "T/gone/" does not
    const char* xdgDataHome;
    const char* home;
    // The path that dataFolder must return, relative to T and ending in "/" just as the function's
    // result does.
    const char* expected;
};

// The rows follow the order of preference. ZENTAVO_HOME wins, then a writable program folder, then
// XDG_DATA_HOME with "zentavo/" added, then the home folder with ".local/share/zentavo/" added.
// Row four, for example, names the missing "gone/" as the program folder, so "xdg" leads to
// "T/xdg/zentavo/".
const FolderCase folderCases[] = {
    {"ZENTAVO_HOME comes first", "own", "program/", "xdg", "home", "own/"},
    {"ZENTAVO_HOME is made when missing", "a/b/c/", "program/", "", "home", "a/b/c/"},
    {"a writable program folder keeps everything beside the program", "", "program/", "xdg", "home", "program/"},
    {"without a program folder XDG_DATA_HOME is used", "", "gone/", "xdg", "home", "xdg/zentavo/"},
    {"without XDG_DATA_HOME the data goes below the home folder", "", "gone/", "", "home",
     "home/.local/share/zentavo/"},
};

TEST(DataFolder, ChosenInOrderAndCreatedOnFirstUse)
{
    for (const FolderCase& c : folderCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string t = dir.path() + "/";
        fs::create_directory(t + "program");
        // An empty table entry must stay empty. If it became T itself, the variable would look set
        // to the temporary folder.
        auto in = [&](const char* relative) { return *relative ? t + relative : std::string(); };
        const FolderEnvironment env{in(c.zentavoHome), in(c.programFolder), in(c.xdgDataHome), in(c.home)};
        const std::string folder = dataFolder(env);
        EXPECT_EQ(folder, t + c.expected);
        // Checking that the folder exists after the call shows that dataFolder creates it,
        // including the nested missing folders of "a/b/c/".
        EXPECT_TRUE(isFolder(folder));
    }
}

TEST(DataFolder, RelativeXdgDataHomeIsIgnored)
{
    TempDir dir;
    // The relative XDG_DATA_HOME must be passed over, so the choice falls through to the home
    // folder, which here is the temporary folder itself.
    const FolderEnvironment env{"", dir.file("gone/"), "relative/data", dir.path()};
    EXPECT_EQ(dataFolder(env), dir.path() + "/.local/share/zentavo/");
    // A relative path would be taken against the current working directory, so this checks that
    // nothing was created there.
    EXPECT_FALSE(fs::exists("relative"));
}

TEST(DataFolder, CreatedFolderBelongsToTheUserAlone)
{
    TempDir dir;
    // The home folder is empty and the program folder is missing, so "xdg" is chosen and its
    // "zentavo/" folder is made for the check below.
    const std::string folder = dataFolder({"", dir.file("gone/"), dir.file("xdg"), ""});
    struct stat st { };
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits, leaving only the permission bits that the new
    // folder must have.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(DataFolder, ReadOnlyProgramFolderIsPassedOver)
{
    // Root passes permission checks, so the 0555 folder would still look writable and the test
    // would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root can write into any folder";
    TempDir dir;
    fs::create_directory(dir.file("program"));
    ::chmod(dir.file("program").c_str(), 0555);
    EXPECT_EQ(dataFolder({"", dir.file("program/"), dir.file("xdg"), ""}), dir.file("xdg/zentavo/"));
    ::chmod(dir.file("program").c_str(), 0755);
}

TEST(DataFolder, RunningProgramFollowsZentavoHome)
{
    TempDir dir;
    // The value is copied before setenv, because setenv may overwrite the storage that getenv's
    // pointer refers to. Restoring it afterwards keeps later tests in this process on the same
    // environment.
    const char* old = std::getenv("ZENTAVO_HOME");
    const std::string saved = old ? old : "";
    ::setenv("ZENTAVO_HOME", dir.file("home").c_str(), 1);
    // The overload without arguments reads the real process environment. The returned folder gains
    // a trailing "/" that the variable's value lacks.
    EXPECT_EQ(dataFolder(), dir.file("home/"));
    if (old)
        ::setenv("ZENTAVO_HOME", saved.c_str(), 1);
    else
        ::unsetenv("ZENTAVO_HOME");
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgramFile)
{
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // One stat result is for the running program, the other for the file expected in the returned
    // folder.
    struct stat self {
    }, found{};
    ASSERT_EQ(::stat("/proc/self/exe", &self), 0);
    // "system_data_folder" must be the name of this test program's file inside its own folder.
    ASSERT_EQ(::stat((folder + "system_data_folder").c_str(), &found), 0);
    // Comparing inode and device, rather than paths, accepts any spelling of the folder, links
    // included, as long as it names the same file.
    EXPECT_EQ(self.st_ino, found.st_ino);
    EXPECT_EQ(self.st_dev, found.st_dev);
}

}  // namespace
