#pragma once
// Opening a web address in the user's browser through the desktop's URL opener.

#include <chrono>
#include <string>

namespace zentavo {

struct UrlOpener {
    // Found on PATH like any command; tests point it at stand-ins.
    std::string program = "xdg-open";
    // How long to wait for the opener's verdict. Most openers hand the address
    // to the browser and end at once; one that keeps running (a browser started
    // in the foreground) counts as started once this has passed.
    std::chrono::milliseconds verdictWait{1500};
};

// Starts the opener with the address as its only argument, without a shell.
// 0 when it was started (and did not fail within the verdict wait);
// -1 when there is no opener, or it reports that nothing can open the address
// (xdg-open's exit codes 3 and 4: no browser registered or none could be run);
// 1 to 31 when the opener failed otherwise (its exit code, or the system's
// error code when it could not be started, capped at 31).
int OpenUrlInBrowser(const std::string& url, const UrlOpener& opener = UrlOpener{});

}  // namespace zentavo
