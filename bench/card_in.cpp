// From pcscd's report of a card put in to the card's first command, for a
// thin PC/SC client, the window and the command line, on a quiet machine and
// on a busy one (two processes that keep both cores busy, as a desktop with a
// busy browser). The report's moment is taken by an observer blocked in
// SCardGetStatusChange, the first command's by the simulated card itself;
// both clocks are the machine's CLOCK_MONOTONIC.
//   BM_CardInToFirstCommand/<client>/<busy>: client 0 the thin client, 1 the
//     window, 2 `zentavo --export -`; counters: median and worst of 7
//     insertions, in ms (goal on the busy machine: at most 20 ms more than the
//     thin client at the median, 50 ms at the worst).
//   BM_CardOutToPagesEmpty/<busy>: from pcscd's report of the card taken out
//     to the window's pages emptied.
// Runs with a pcscd of its own; the window on the offscreen platform.

#include "bench/qt_bench.h"
#include "bench/session_window.h"
#include "cardreader/PcscLibrary.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/scripted_dialogs.h"
#include "ui/base/CardSession.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zentavo;
using namespace zentavo::ui;
using qtbench::runUntil;

namespace {

constexpr int kInsertions = 7;
const char* const kReader = "Virtual PCD 00 00";

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Blocked in SCardGetStatusChange on the reader: the moments pcscd reports
// the card present and gone. With connect, a thin client as well: it
// connects and sends its first command at once.
class Watcher {
public:
    explicit Watcher(bool connect = false)
        : connect_(connect)
    {
        pcsc_.loadLibraries();
        pcsc_.SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context_);
        thread_ = std::thread([this] { watch(); });
    }
    ~Watcher()
    {
        stop_ = true;
        pcsc_.SCardCancel(context_);
        thread_.join();
        pcsc_.SCardReleaseContext(context_);
    }
    std::atomic<double> presentAt{0}, goneAt{0};

private:
    void watch()
    {
        SCARD_READERSTATE state{};
        state.szReader = kReader;
        state.dwCurrentState = SCARD_STATE_UNAWARE;
        while (!stop_) {
            if (pcsc_.SCardGetStatusChange(context_, INFINITE, &state, 1) != 0)
                continue;
            const double at = nowMs();
            const bool wasPresent = state.dwCurrentState & SCARD_STATE_PRESENT;
            const bool present = state.dwEventState & SCARD_STATE_PRESENT;
            state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
            if (present && !wasPresent) {
                presentAt = at;
                if (connect_)
                    firstCommand();
            } else if (!present && wasPresent) {
                goneAt = at;
            }
        }
    }

    void firstCommand()
    {
        SCARDHANDLE card = 0;
        DWORD protocol = 0;
        if (pcsc_.SCardConnect(context_, kReader, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card,
                               &protocol) != 0)
            return;
        const uint8_t selectMaster[] = {0x00, 0xA4, 0x00, 0x0C, 0x02, 0x3F, 0x00};
        uint8_t answer[258];
        DWORD length = sizeof answer;
        SCARD_IO_REQUEST pci{protocol, sizeof(SCARD_IO_REQUEST)};
        pcsc_.SCardTransmit(card, &pci, selectMaster, sizeof selectMaster, nullptr, answer, &length);
        pcsc_.SCardDisconnect(card, SCARD_LEAVE_CARD);
    }

    bool connect_;
    PcscLibrary pcsc_;
    SCARDCONTEXT context_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Two processes that spin on both cores while it lives.
class BusyMachine {
public:
    explicit BusyMachine(bool busy)
    {
        for (int i = 0; busy && i < 2; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                std::atomic<unsigned long> spins{0};
                for (;;)
                    spins.fetch_add(1, std::memory_order_relaxed);
            }
            spinners_.push_back(pid);
        }
    }
    ~BusyMachine()
    {
        for (pid_t pid : spinners_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> spinners_;
};

// The moment of the card's first command in the simulator's log, 0 before.
double firstCommandAt(const testkit::SimCard& card)
{
    const std::vector<std::string> log = card.log();
    return log.empty() ? 0 : std::stod(log.front());
}

void report(benchmark::State& state, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? -1 : ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.empty() ? -1 : ms.back();
}

enum Client {
    ThinClient,
    Window,
    CommandLine
};

// One pcscd for every run: a second one would take over the virtual reader's port.
testkit::PrivatePcscd& sharedPcscd()
{
    static testkit::PrivatePcscd pcscd;
    return pcscd;
}

void BM_CardInToFirstCommand(benchmark::State& state)
{
    testkit::PrivatePcscd& pcscd = sharedPcscd();
    const auto client = Client(state.range(0));
    testkit::TempDir dir;
    testkit::SimCard card("geldkarte-eur.card", pcscd, {"--out", "--log-times"});
    Watcher watcher(client == ThinClient);
    std::unique_ptr<qtbench::SessionWindow> shown;
    MainWindow* window = nullptr;
    if (client == Window) {
        shown = std::make_unique<qtbench::SessionWindow>();
        window = shown->window.get();
    }
    runUntil([] { return false; }, 500);  // the simulator takes its signals from now on
    std::vector<double> delays;
    BusyMachine busy(state.range(1) != 0);
    for (auto _ : state) {
        card.clearLog();
        QProcess program;
        if (client == CommandLine) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ZENTAVO_HOME", QString::fromStdString(dir.path()) + "/");
            program.setProcessEnvironment(env);
            program.start(ZENTAVO_PROGRAM, {"--export", "-", "--timeout", "30"});
            program.waitForStarted();
            runUntil([] { return false; }, 1000);  // waiting for a card by now
        }
        watcher.presentAt = 0;
        card.insert();
        runUntil([&] { return firstCommandAt(card) > 0 && watcher.presentAt > 0; }, 10000);
        const double delay = firstCommandAt(card) - watcher.presentAt;
        if (firstCommandAt(card) > 0 && watcher.presentAt > 0)
            delays.push_back(delay);
        state.SetIterationTime(std::max(delay, 0.0) / 1e3);
        if (client == CommandLine)
            program.waitForFinished(30000);
        else
            runUntil([&] { return !window || !window->reading(); }, 30000);
        card.pull();
        runUntil([&] { return card.log().empty() || watcher.goneAt > watcher.presentAt; }, 10000);
        runUntil([] { return false; }, 300);
    }
    report(state, delays);
}
BENCHMARK(BM_CardInToFirstCommand)
    ->ArgsProduct({{ThinClient, Window, CommandLine}, {0, 1}})
    ->UseManualTime()
    ->Iterations(kInsertions)
    ->Unit(benchmark::kMillisecond);

void BM_CardOutToPagesEmpty(benchmark::State& state)
{
    testkit::PrivatePcscd& pcscd = sharedPcscd();
    testkit::SimCard card("geldkarte-eur.card", pcscd, {"--out"});
    Watcher watcher;
    qtbench::SessionWindow shown;
    MainWindow& window = *shown.window;
    runUntil([] { return false; }, 500);
    double removedAt = 0;
    QObject::connect(&window.session(), &CardSession::cardRemoved, [&] { removedAt = nowMs(); });
    std::vector<double> delays;
    BusyMachine busy(state.range(0) != 0);
    for (auto _ : state) {
        card.insert();
        runUntil([&] { return window.hasCardData() && !window.reading(); }, 30000);
        removedAt = 0;
        watcher.goneAt = 0;
        card.pull();
        runUntil([&] { return removedAt > 0 && watcher.goneAt > 0; }, 10000);
        const double delay = removedAt - watcher.goneAt;
        if (removedAt > 0 && watcher.goneAt > 0)
            delays.push_back(delay);
        state.SetIterationTime(std::max(delay, 0.0) / 1e3);
    }
    report(state, delays);
}
BENCHMARK(BM_CardOutToPagesEmpty)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(kInsertions)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return qtbench::runWidgetBenchmarks(argc, argv);
}
