// Two programs merging cards into one archive at the same time, as the
// command line does beside an open window: the second waits for the first
// and merges on top of its result, so no transaction is lost.

#include "tests/durability/versions.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

pid_t startMerge(const std::string& folder, int day, bool pause)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string d = std::to_string(day);
        execl(SAVE_LOOP_PATH, SAVE_LOOP_PATH, "merge", folder.c_str(), d.c_str(), pause ? "pause" : nullptr,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The exit code once it ended, -1 when it is still running after the time.
int exitCodeWithin(pid_t pid, std::chrono::milliseconds time)
{
    const auto deadline = std::chrono::steady_clock::now() + time;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return -1;
}

TEST(TwoWriters, TheSecondMergesOnTopOfTheFirstWhileTheFirstIsHalfWayThrough)
{
    testkit::TempDir dir;
    const std::string archive = dir.file(durability::kArchiveBase + ".txt");

    // The first one stops with its new archive written and not yet in place.
    const pid_t first = startMerge(dir.path(), 1, true);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the first merge ended before its pause";

    const pid_t second = startMerge(dir.path(), 2, false);
    EXPECT_EQ(exitCodeWithin(second, std::chrono::milliseconds(500)), -1)
        << "the second merge must wait for the first one's archive";

    kill(first, SIGCONT);
    EXPECT_EQ(exitCodeWithin(first, std::chrono::seconds(10)), 0);
    EXPECT_EQ(exitCodeWithin(second, std::chrono::seconds(10)), 0);

    const std::string text = testkit::readFile(archive);
    EXPECT_NE(text.find(";01;01;2003;12;00;00;10,00;10,00;"), std::string::npos) << "the first card's load:\n" << text;
    EXPECT_NE(text.find(";02;01;2003;12;00;00;10,00;20,00;"), std::string::npos) << "the second card's load:\n" << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

}  // namespace
