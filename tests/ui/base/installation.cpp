// Installed program or portable copy: where the program keeps its files.

#include "tests/testkit/testkit.h"
#include "ui/base/Installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zentavo::ui;
namespace fs = std::filesystem;

namespace {

// One directory layout to build under a temporary folder: the program folder, where its help file
// goes (same base folder), and whether isInstalledProgram must report it as an installation.
struct LayoutCase {
    const char* name;
    const char* programFolder;  // inside the test's folder
    const char* helpFile;       // where the help file lies; "" for nowhere
    bool installed;
};

// Only the two layouts with the help file in share/zentavo beside a bin folder expect true; a help
// file beside the program, a bin without the file, or a folder not named bin all count as not
// installed.
const LayoutCase layouts[] = {
    {"a package or cmake --install: bin/ beside share/zentavo/", "usr/bin", "usr/share/zentavo/rizivi_z.ive", true},
    {"a user's installation in ~/.local", "home/.local/bin", "home/.local/share/zentavo/rizivi_z.ive", true},
    {"a portable copy with its help file beside it", "stick/zentavo", "stick/zentavo/rizivi_z.ive", false},
    {"a bin/ without the installation's help file", "opt/bin", "", false},
    {"a build folder", "build/app", "build/app/rizivi_z.ive", false},
};

// For every layout the data folder follows the installed flag: the XDG data home plus zentavo/
// when installed, otherwise the program folder itself, although that folder is writable.
TEST(Installation, InstalledProgramKeepsItsFilesInTheXdgDataFolderEvenWithAWritableBin)
{
    for (const LayoutCase& c : layouts) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        // The trailing slash matters, since a layout that is not installed expects exactly this
        // string back as its data folder.
        const std::string program = dir.file(c.programFolder) + "/";
        fs::create_directories(program);
        // An empty helpFile means the layout has no help file at all, so nothing is written.
        if (*c.helpFile) {
            fs::create_directories(fs::path(dir.file(c.helpFile)).parent_path());
            std::ofstream(dir.file(c.helpFile)) << "<html></html>";
        }
        EXPECT_EQ(isInstalledProgram(program), c.installed);

        zentavo::FolderEnvironment env;
        env.programFolder = program;  // writable: the test made it
        env.xdgDataHome = dir.file("xdg");
        env.home = dir.file("home");
        EXPECT_EQ(programDataFolder(env), c.installed ? dir.file("xdg") + "/zentavo/" : program);
    }
}

// zentavoHome wins over an installed layout: the data folder is that directory with a slash
// appended, and no XDG folder is consulted or set.
TEST(Installation, ZentavoHomeStillDecidesForAnInstalledProgram)
{
    testkit::TempDir dir;
    fs::create_directories(dir.file("usr/bin"));
    fs::create_directories(dir.file("usr/share/zentavo"));
    std::ofstream(dir.file("usr/share/zentavo/rizivi_z.ive")) << "<html></html>";
    zentavo::FolderEnvironment env;
    env.zentavoHome = dir.file("mine");
    env.programFolder = dir.file("usr/bin") + "/";
    env.home = dir.file("home");
    EXPECT_EQ(programDataFolder(env), dir.file("mine") + "/");
}

}  // namespace
