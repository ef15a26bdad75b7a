// The card archive and the settings file when the program is killed while it
// saves them. A helper (save-loop) saves one of them over and over, each time
// with other contents, and is killed with SIGKILL at random moments; after
// every kill the file must be a version the helper saved, byte for byte, and
// no transaction once archived may be missing.

#include "tests/durability/versions.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using durability::archiveText;

constexpr int kKills = 300;  // per file

// Runs the helper and kills it after the given time. False when it had ended
// by itself before: a save it could not make.
bool runAndKill(const std::string& what, const std::string& path, std::chrono::microseconds after)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execl(SAVE_LOOP_PATH, SAVE_LOOP_PATH, what.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(after);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// What a folder holds besides the lock files that saves leave for the next one.
std::set<std::string> entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() != ".lock")
            names.insert(e.path().filename().string());
    return names;
}

// Takes the temporary files of saves to name out of names; how many there were.
int eraseTemporaries(std::set<std::string>& names, const std::string& name)
{
    return int(std::erase_if(names, [&](const std::string& n) { return n.starts_with("." + name + ".tmp-"); }));
}

class KilledWhileSaving : public testing::Test {
protected:
    void SetUp() override { std::ofstream(dir.file(kNeighbour), std::ios::binary) << neighbourText; }

    // Anywhere from the helper's start to a good number of saves into its run.
    std::chrono::microseconds anyMoment()
    {
        return std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random));
    }

    // Another card's archive in the same folder: no save may touch it.
    static constexpr const char* kNeighbour = "0000000001_00000001.txt";
    const std::string neighbourText = archiveText(3);
    testkit::TempDir dir;
    std::mt19937 random{20030101};  // a fixed seed: a failure can be repeated
};

TEST_F(KilledWhileSaving, TheArchiveIsAVersionSavedAndNeverLosesATransaction)
{
    const std::string name = durability::kArchiveBase + ".txt";
    std::string expected;                                         // the helper's versions grow one transaction a save
    std::ofstream(dir.file(name), std::ios::binary) << expected;  // an archive without transactions yet
    int count = 0, caughtInASave = 0;
    for (int kill = 1; kill <= kKills; ++kill) {
        ASSERT_TRUE(runAndKill("archive", dir.path(), anyMoment())) << "the helper could not save";
        const std::string text = testkit::readFile(dir.file(name));
        const int lines = int(std::count(text.begin(), text.end(), '\n'));
        ASSERT_GE(lines, count) << "kill " << kill << ": archived transactions vanished";
        for (; count < lines; ++count)
            expected += durability::numberedTransaction(count + 1).formatArchiveLine({','}) + "\r\n";
        ASSERT_EQ(text, expected) << "kill " << kill << ": the file is no version the helper saved";

        std::set<std::string> names = entries(dir.path());
        const int temporaries = eraseTemporaries(names, name);
        ASSERT_LE(temporaries, 1) << "kill " << kill << ": the next save clears away what a killed one left";
        caughtInASave += temporaries;
        ASSERT_EQ(names, (std::set<std::string>{name, kNeighbour})) << "kill " << kill;
        ASSERT_EQ(testkit::readFile(dir.file(kNeighbour)), neighbourText);
    }
    ASSERT_GT(count, 0);
    ASSERT_GT(caughtInASave, 0) << "no kill came in the middle of a save";

    // The next save clears away what the last killed one left.
    zentavo::TransactionList list;
    ASSERT_TRUE(list.loadArchive(dir.path(), durability::kArchiveBase, {}));
    ASSERT_TRUE(list.saveArchive(dir.path(), durability::kArchiveBase, {}));
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{name, kNeighbour}));
    EXPECT_EQ(testkit::readFile(dir.file(name)), archiveText(count));

    std::cout << "archive: " << kKills << " kills survived, " << caughtInASave << " of them in the middle of a save, "
              << count << " saves\n";
    RecordProperty("kills", kKills);
    RecordProperty("killsInASave", caughtInASave);
}

TEST_F(KilledWhileSaving, TheSettingsFileIsAlwaysTheOldOrTheNewVersion)
{
    const std::string file = dir.file("zvm.ini");
    std::string versions[2];
    for (int v : {0, 1}) {
        zentavo::SettingsFile settings(file);
        durability::setSettingsVersion(settings, v);
        EXPECT_TRUE(settings.save());
        versions[v] = testkit::readFile(file);
    }
    ASSERT_NE(versions[0].size(), versions[1].size());

    int caughtInASave = 0, changes = 0;
    std::string last = versions[1];
    for (int kill = 1; kill <= kKills; ++kill) {
        ASSERT_TRUE(runAndKill("settings", file, anyMoment())) << "the helper could not save";
        const std::string text = testkit::readFile(file);
        ASSERT_TRUE(text == versions[0] || text == versions[1]) << "kill " << kill << ": the file is neither version";
        changes += text != last;
        last = text;

        // At most the temporary file of the save just killed: the next save
        // clears it away.
        std::set<std::string> names = entries(dir.path());
        names.erase(kNeighbour);
        names.erase("zvm.ini");
        const int temporaries = eraseTemporaries(names, "zvm.ini");
        ASSERT_LE(temporaries, 1) << "kill " << kill << ": files left behind";
        ASSERT_TRUE(names.empty()) << *names.begin();
        caughtInASave += temporaries;
        ASSERT_EQ(testkit::readFile(dir.file(kNeighbour)), neighbourText);
    }
    ASSERT_GT(changes, 0);
    ASSERT_GT(caughtInASave, 0) << "no kill came in the middle of a save";

    {
        zentavo::SettingsFile settings(file);
        EXPECT_TRUE(settings.save());
    }
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"zvm.ini", kNeighbour}));

    std::cout << "settings: " << kKills << " kills survived, " << caughtInASave << " of them in the middle of a save, "
              << changes << " changes seen between kills\n";
    RecordProperty("kills", kKills);
    RecordProperty("killsInASave", caughtInASave);
}

}  // namespace
