#include "testkit.h"

#include <gtest/gtest.h>
#include <winscard.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testkit {
namespace {

// Every test program talks to the harness's pcscd and draws on Qt's offscreen
// platform, also when it is started by hand.
const bool g_environment = [] {
    setenv("PCSCLITE_CSOCK_NAME", ZENTAVO_HARNESS_DIR "/run/pcscd.comm", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

std::string stateValue(const std::string& text, const std::string& key)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

bool waitForState(const std::string& reader, bool present, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        unsigned long s = readerEventState(reader);
        if (present && (s & SCARD_STATE_PRESENT))
            return true;
        if (!present && ((s & SCARD_STATE_EMPTY) || s == 0))
            return true;  // empty, or no service (and so no card) at all
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

std::string dataPath(const std::string& relative)
{
    return std::string(ZENTAVO_TEST_DATA) + "/" + relative;
}

std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TempDir::TempDir()
{
    std::string tmpl = (fs::temp_directory_path() / "zentavo-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

namespace {
Harness g_private;  // the test's own pcscd while a PrivatePcscd lives
bool g_privateActive = false;
}  // namespace

const Harness& Harness::get()
{
    if (g_privateActive)
        return g_private;
    static Harness h = [] {
        Harness r;
        std::string state = readFile(ZENTAVO_HARNESS_DIR "/state");
        if (state.empty())
            return r;
        r.port = std::atoi(stateValue(state, "port").c_str());
        r.socket = stateValue(state, "socket");
        r.readerName[0] = stateValue(state, "reader0");
        r.readerName[1] = stateValue(state, "reader1");
        return r;
    }();
    if (h.port == 0)
        ADD_FAILURE() << "No test pcscd is running. Run the reader tests through ctest, or start "
                         "tests/harness/pcsc-harness start " ZENTAVO_HARNESS_DIR " first.";
    return h;
}

OtherProgram::OtherProgram(const std::string& reader, unsigned long shareMode)
{
    SCARDCONTEXT ctx = 0;
    result_ = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &ctx);
    if (result_ != SCARD_S_SUCCESS)
        return;
    context_ = ctx;
    SCARDHANDLE h = 0;
    DWORD protocol = 0;
    result_ = SCardConnect(ctx, reader.c_str(), shareMode, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &h, &protocol);
    handle_ = h;
    connected_ = result_ == SCARD_S_SUCCESS;
}

OtherProgram::~OtherProgram()
{
    letGo();
}

void OtherProgram::letGo()
{
    if (connected_)
        SCardDisconnect(SCARDHANDLE(handle_), SCARD_LEAVE_CARD);
    if (context_)
        SCardReleaseContext(SCARDCONTEXT(context_));
    connected_ = false;
    context_ = 0;
}

unsigned long readerEventState(const std::string& reader)
{
    SCARDCONTEXT ctx;
    if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &ctx) != SCARD_S_SUCCESS)
        return 0;
    SCARD_READERSTATE rs{};
    rs.szReader = reader.c_str();
    rs.dwCurrentState = SCARD_STATE_UNAWARE;
    LONG rv = SCardGetStatusChange(ctx, 0, &rs, 1);
    SCardReleaseContext(ctx);
    return rv == SCARD_S_SUCCESS ? rs.dwEventState : 0;
}

PrivatePcscd::PrivatePcscd(bool withReader)
{
    run("start", withReader ? "" : "--no-reader");
    setenv("PCSCLITE_CSOCK_NAME", (dir_.path() + "/run/pcscd.comm").c_str(), 1);
    // Simulated cards of this test go into this pcscd's readers.
    g_private.port = port();
    g_private.socket = dir_.path() + "/run/pcscd.comm";
    g_private.readerName[0] = "Virtual PCD 00 00";
    g_private.readerName[1] = "Virtual PCD 00 01";
    g_privateActive = true;
}

PrivatePcscd::~PrivatePcscd()
{
    g_privateActive = false;
    stop();
}

void PrivatePcscd::run(const std::string& command, const std::string& option)
{
    const std::string line = std::string(ZENTAVO_SOURCE_DIR "/tests/harness/pcsc-harness ") + command + " '" +
        dir_.path() + "' " + option + " >/dev/null";
    if (std::system(line.c_str()) != 0)
        ADD_FAILURE() << "pcsc-harness " << command << " failed";
}

void PrivatePcscd::stop()
{
    run("stop");
}

void PrivatePcscd::restart(bool addReader)
{
    run("restart", addReader ? "--add-reader" : "");
}

int PrivatePcscd::port() const
{
    return std::atoi(readFile(dir_.file("port")).c_str());
}

SimCard::SimCard(const std::string& profile, const PrivatePcscd& pcscd, const std::vector<std::string>& extraArgs)
    : slot_(0)
    , readerName_("Virtual PCD 00 00")
{
    start(profile, pcscd.port(), extraArgs);
}

SimCard::SimCard(const std::string& profile, int slot, const std::vector<std::string>& extraArgs)
    : slot_(slot)
{
    const Harness& h = Harness::get();
    readerName_ = h.readerName[slot];
    start(profile, h.port + slot, extraArgs);
}

void SimCard::start(const std::string& profile, int port, const std::vector<std::string>& extraArgs)
{
    logPath_ = dir_.file("apdu.log");
    std::string profilePath = profile.starts_with("/") ? profile : dataPath("cards/" + profile);
    std::vector<std::string> args = {ZENTAVO_SIM_PATH,     "--profile", profilePath, "--port",
                                     std::to_string(port), "--log",     logPath_};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    pid_ = fork();
    if (pid_ == 0) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
}

SimCard::~SimCard()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    // The next test must find the slot empty, not a card on its way out.
    waitAbsent(std::chrono::seconds(5));
}

const std::string& SimCard::readerName() const
{
    return readerName_;
}

bool SimCard::waitPresent(std::chrono::milliseconds timeout) const
{
    return waitForState(readerName(), true, timeout);
}

bool SimCard::waitAbsent(std::chrono::milliseconds timeout) const
{
    return waitForState(readerName(), false, timeout);
}

void SimCard::pull()
{
    kill(pid_, SIGUSR1);
}

void SimCard::insert()
{
    kill(pid_, SIGUSR2);
}

std::vector<std::string> SimCard::log() const
{
    std::vector<std::string> lines;
    std::istringstream in(readFile(logPath_));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

void SimCard::clearLog() const
{
    std::ofstream(logPath_, std::ios::trunc);
}

// ---- a desktop of the test's own ----------------------------------------------

namespace {

// Starts a program with its output thrown away, and its error output too
// unless a descriptor it must keep is given.
pid_t spawn(const std::vector<std::string>& args, int keepOpen = -1)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    if (keepOpen < 0)
        dup2(devNull, STDERR_FILENO);  // twm's notes on missing font charsets
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

}  // namespace

std::string VirtualDesktop::startServer()
{
    int ready[2];
    if (pipe(ready) != 0)
        return {};
    // -displayfd: the server picks a free display and names it once it
    // listens. Its lock file and socket go to a /tmp of its own, so nothing of
    // it lands in the shared /tmp; clients reach it by its abstract socket.
    std::vector<std::string> args = {"unshare", "--mount"};
    if (geteuid() != 0)
        args.push_back("--map-root-user");
    args.insert(args.end(),
                {"sh", "-c",
                 "mount -t tmpfs tmpfs /tmp && exec Xvfb -displayfd " + std::to_string(ready[1]) +
                     " -screen 0 1280x1024x24 -nolisten tcp"});
    serverPid_ = spawn(args, ready[1]);
    close(ready[1]);
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    return number.empty() ? std::string() : ":" + number;
}

VirtualDesktop::VirtualDesktop()
{
    // The X server's socket file goes to a /tmp of its own (no shared socket
    // name is taken); clients reach it by its abstract name. An X server of
    // another test that is just ending may still hold the abstract name of
    // the display chosen, unseen from that /tmp: then the next one.
    for (int attempt = 0; attempt < 5 && display_.empty(); ++attempt) {
        const std::string display = startServer();
        if (display.empty())
            break;
        const std::string probe = "xdpyinfo -display " + display + " >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            display_ = display;
            break;
        }
        kill(serverPid_, SIGTERM);
        waitpid(serverPid_, nullptr, 0);
        serverPid_ = -1;
    }
    if (display_.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return;
    }
    setenv("DISPLAY", display_.c_str(), 1);

    // Plain fonts of the X server's own, which every Xvfb has.
    const std::string config = dir_.file("twmrc");
    std::ofstream(config) << "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                             "IconFont \"fixed\"\nIconManagerFont \"fixed\"\nRandomPlacement\n";
    windowManagerPid_ = spawn({"twm", "-display", display_, "-f", config});
}

VirtualDesktop::~VirtualDesktop()
{
    for (int pid : {windowManagerPid_, serverPid_}) {
        if (pid <= 0)
            continue;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace testkit
