#pragma once
// What the tests share: test data, temporary folders, and the real reader stack
// (the harness's private pcscd, vsmartcard's virtual reader and the card simulator).

#include <chrono>
#include <string>
#include <vector>

namespace testkit {

// Names a parameterised case after the `name` field of its parameter, with
// every character a test name cannot hold made '_':
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, testing::ValuesIn(kCases), testkit::CaseName{});
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')))
                ch = '_';
        return n;
    }
};

// A file under tests/data.
std::string dataPath(const std::string& relative);
std::string readFile(const std::string& path);

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The private pcscd that tests/harness/pcsc-harness started for this test run.
struct Harness {
    int port = 0;               // vpcd slot 0; slot 1 is port + 1
    std::string socket;         // pcscd's socket, also in PCSCLITE_CSOCK_NAME
    std::string readerName[2];  // the two virtual readers as pcscd names them

    // The running harness; the test fails with a clear message when there is none.
    static const Harness& get();
};

// A pcscd of the test's own, for tests that stop, restart or reconfigure the
// service, or that run long and should not hold the shared one; it serves
// this process (PCSCLITE_CSOCK_NAME, and Harness::get() for SimCard) from
// construction on, so make it before the first PC/SC call of the test program.
class PrivatePcscd {
public:
    explicit PrivatePcscd(bool withReader = true);
    ~PrivatePcscd();
    void stop();
    // Stops and starts it again on the same socket and ports; with addReader
    // it has the virtual reader from then on.
    void restart(bool addReader = false);
    int port() const;
    const std::string& folder() const { return dir_.path(); }

private:
    void run(const std::string& command, const std::string& option = "");
    TempDir dir_;
};

// A card in one slot of the virtual reader, answered by tools/geldkarte-sim.
class SimCard {
public:
    // profile: a file under tests/data/cards (or an absolute path).
    explicit SimCard(const std::string& profile, int slot = 0, const std::vector<std::string>& extraArgs = {});
    // The same on a private pcscd's reader, slot 0.
    SimCard(const std::string& profile, const PrivatePcscd& pcscd, const std::vector<std::string>& extraArgs = {});
    ~SimCard();
    SimCard(const SimCard&) = delete;
    SimCard& operator=(const SimCard&) = delete;

    const std::string& readerName() const;
    // Waits until pcscd reports the card present (or gone); false on time-out.
    bool waitPresent(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool waitAbsent(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void pull();    // the card is pulled out of the reader
    void insert();  // and put back in
    // The commands the card received, in hex, one per entry.
    std::vector<std::string> log() const;
    void clearLog() const;

private:
    void start(const std::string& profile, int port, const std::vector<std::string>& extraArgs);

    int slot_;
    std::string readerName_;
    int pid_ = -1;
    std::string logPath_;
    TempDir dir_;
};

// Another PC/SC client holding the card in a reader, as GnuPG's scdaemon or a
// browser would; it lets go when it ends (or on letGo()).
class OtherProgram {
public:
    // shareMode: SCARD_SHARE_EXCLUSIVE or SCARD_SHARE_SHARED; T=0 or T=1.
    OtherProgram(const std::string& reader, unsigned long shareMode);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    // pcsc-lite's result of the connect (0 when it holds the card).
    long result() const { return result_; }
    void letGo();

private:
    long context_ = 0;
    long handle_ = 0;
    bool connected_ = false;
    long result_ = -1;
};

// A desktop of the test's own: an X server in memory (Xvfb) on a free display
// and a window manager that frames windows (twm), as on a user's desktop.
// DISPLAY names it from construction on; make it before the QApplication.
class VirtualDesktop {
public:
    VirtualDesktop();
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;
    // False when the X server could not be started (its message on stderr).
    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

private:
    // Starts Xvfb; the display it chose, empty when it did not start.
    std::string startServer();

    TempDir dir_;
    std::string display_;
    int serverPid_ = -1;
    int windowManagerPid_ = -1;
};

// The event state that pcscd reports for a reader right now (0 on failure).
unsigned long readerEventState(const std::string& reader);

}  // namespace testkit
