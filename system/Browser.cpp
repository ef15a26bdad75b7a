#include "system/Browser.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zentavo {
namespace {

// xdg-open: 3 "a required tool could not be found", 4 "the action failed" -
// what it answers when no browser is registered for web addresses.
constexpr int kOpenerNoTool = 3;
constexpr int kOpenerActionFailed = 4;
constexpr int kMaxFailureCode = 31;

int failureCode(int code)
{
    return std::clamp(code, 1, kMaxFailureCode);
}

int verdictFromExit(int status)
{
    if (!WIFEXITED(status))
        return failureCode(128 + WTERMSIG(status));
    const int code = WEXITSTATUS(status);
    if (code == 0)
        return 0;
    if (code == kOpenerNoTool || code == kOpenerActionFailed)
        return -1;
    return failureCode(code);
}

// The opener outlived the wait: someone must still collect its exit, or it
// would stay behind as a zombie for the rest of the run.
void reapLater(pid_t pid)
{
    std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

int OpenUrlInBrowser(const std::string& url, const UrlOpener& opener)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener must not wait for input on the program's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::string program = opener.program;
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == ENOENT || rc == EACCES || rc == ENOEXEC || rc == ENOTDIR)
        return -1;  // no opener to run
    if (rc != 0)
        return failureCode(rc);

    const auto deadline = std::chrono::steady_clock::now() + opener.verdictWait;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return verdictFromExit(status);
        if (done < 0 && errno != EINTR)
            return 0;  // someone else collected it; it was started
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reapLater(pid);
    return 0;
}

}  // namespace zentavo
