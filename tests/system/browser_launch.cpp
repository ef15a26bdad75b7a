// Opening a web address through the desktop's URL opener, with small
// stand-in openers in a temporary folder in place of xdg-open.

#include "system/Browser.h"

#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using namespace zentavo;
using namespace std::chrono_literals;
using testkit::TempDir;
using testkit::readFile;

namespace {

// A stand-in opener: writes its arguments, one per line, beside itself, then
// runs body.
std::string standIn(const TempDir& dir, const std::string& body, mode_t mode = 0755)
{
    const std::string path = dir.file("opener");
    std::ofstream(path) << "#!/bin/sh\n"
                           "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\n"
                        << body << "\n";
    ::chmod(path.c_str(), mode);
    return path;
}

struct ExitCase {
    const char* name;
    const char* body;
    int result;
};

const ExitCase exitCases[] = {
    {"an opener that hands the address on and ends is a started browser", "exit 0", 0},
    {"no tool to open web addresses means no browser", "exit 3", -1},
    {"an opener that finds nothing to open with means no browser", "exit 4", -1},
    {"an opener's own syntax complaint is passed on", "exit 1", 1},
    {"a file-not-found verdict is passed on", "exit 2", 2},
};

TEST(BrowserLaunch, OpenersVerdictBecomesTheResult)
{
    for (const ExitCase& c : exitCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const UrlOpener opener{standIn(dir, c.body), 10s};
        EXPECT_EQ(OpenUrlInBrowser("https://www.zentavo.de/", opener), c.result);
        EXPECT_EQ(readFile(dir.file("args")), "1\nhttps://www.zentavo.de/\n");
    }
}

TEST(BrowserLaunch, AddressReachesTheOpenerAsOneArgumentUntouchedByAShell)
{
    TempDir dir;
    const std::string url = "https://example.org/a b?x=1&y='2' \"$(touch " + dir.file("pwned") + ")\";`id`";
    EXPECT_EQ(OpenUrlInBrowser(url, {standIn(dir, "exit 0"), 10s}), 0);
    EXPECT_EQ(readFile(dir.file("args")), "1\n" + url + "\n");
    EXPECT_FALSE(std::ifstream(dir.file("pwned")).good());
}

TEST(BrowserLaunch, NoOpenerMeansNoBrowser)
{
    TempDir dir;
    standIn(dir, "exit 0", 0644);  // there, but not a program
    EXPECT_EQ(OpenUrlInBrowser("https://www.zentavo.de/", {dir.file("opener"), 10s}), -1);
    EXPECT_EQ(OpenUrlInBrowser("https://www.zentavo.de/", {dir.file("missing-opener"), 10s}), -1);
    EXPECT_EQ(OpenUrlInBrowser("https://www.zentavo.de/", {"zentavo-no-such-opener", 10s}), -1);
}

TEST(BrowserLaunch, OpenerThatKeepsRunningCountsAsStarted)
{
    // Some openers run the browser in the foreground and end only with it.
    TempDir dir;
    const std::string opener = standIn(dir, "echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 60");
    EXPECT_EQ(OpenUrlInBrowser("https://www.zentavo.de/", {opener, 300ms}), 0);
    for (int i = 0; i < 1000 && readFile(dir.file("pid")).empty(); ++i)
        std::this_thread::sleep_for(10ms);
    const pid_t pid = std::atoi(readFile(dir.file("pid")).c_str());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, 0), 0) << "still running when the call returned";
    ::kill(pid, SIGTERM);
    // The launcher collects it once it ends: no zombie is left behind.
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_NE(::kill(pid, 0), 0);
}

}  // namespace
