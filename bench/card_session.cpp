// The window while a card is read through the real pcscd, from a simulated
// card that answers 30 ms late (a contact reader at its default speed):
//   BM_WindowWhileASlowCardIsRead/<archive lines>: the longest time the GUI
//     thread went without processing events from the card put in until its
//     transactions are on the page, the 95th percentile and the most of 10
//     reads (goal: a 95th percentile of at most 20 ms, also with an archive
//     of 10,000 lines merged and shown), and the time from the card put in
//     to its first command.
//   BM_OpenTenThousandLineArchive: a card's archive of 10,000 lines opened
//     without the card, to the first paint of its transactions page (goal:
//     at most 40 ms).
//   BM_FirstPaint_*: from creating the windows as the program does to the
//     main window's first paint, and the same for a bare main window with a
//     menu bar, tabs and a status bar (goal: the program's window at most
//     1.3 times as late). first_ms is the first, cold one of each;
//     BM_FirstPaint_FreshProcess measures both from a fresh process, the
//     way a user starts the program.
// Runs on the offscreen platform with a pcscd of its own.

#include "bench/qt_bench.h"
#include "bench/session_window.h"
#include "tests/ui/archived_load.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/ui/window_parts.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "ui/base/CardSession.h"
#include "ui/window/MainWindow.h"
#include "app/ProgramEntry.h"
#include "ui/window/ProgramWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <utility>

using namespace zentavo;
using namespace zentavo::ui;
using qtbench::runUntil;

namespace {

// An archive of lines transactions for the demo card, older than its own.
void writeDemoCardArchive(const std::string& folder, int lines)
{
    std::ofstream archive(folder + "/0012345678_76050101.txt", std::ios::binary);
    int64_t balance = 0;
    for (int i = 0; i < lines; ++i) {
        const bool load = i % 4 == 0;
        const int64_t amount = load ? 5000 : 1250;
        balance += load ? amount : -amount;
        archive << testkit::archiveLine(1998 + i / 2000, 1 + i / 200 % 10, 1 + i % 28,
                                        load ? TransactionKind::Load : TransactionKind::Debit, amount, balance,
                                        "2800000004711023001");
    }
}

// The 95th percentile of values (linear between the two nearest ranks).
double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const double rank = 0.95 * double(values.size() - 1);
    const size_t low = size_t(rank);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - double(low));
}

// The argument: the lines of the card's archive, merged and shown at the end
// of each read.
void BM_WindowWhileASlowCardIsRead(benchmark::State& state)
{
    static testkit::PrivatePcscd pcscd;  // one for both runs: a second one would take over its reader
    double firstCommand = 0;
    std::vector<double> stalls;
    for (auto _ : state) {
        qtbench::SessionWindow shown(
            [&](const std::string& folder) { writeDemoCardArchive(folder, int(state.range(0))); });
        MainWindow& window = *shown.window;

        testkit::SimCard card("geldkarte-eur.card", pcscd, {"--delay", "30", "--out"});
        runUntil([] { return false; }, 500);  // the simulator takes its signals from now on
        bool finished = false;
        QObject::connect(&window.session(), &CardSession::readFinished, [&] { finished = true; });
        // A timer that wants to run every millisecond: the gaps between its
        // runs are the times the GUI thread was kept from its events.
        // From the card put in until its rows are on the page.
        QElapsedTimer sinceTick;
        double stall = 0;
        bool measuring = false;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (measuring)
                stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        sinceTick.start();
        ticker.start();

        QElapsedTimer putIn;
        putIn.start();
        measuring = true;
        card.insert();
        double toFirstCommand = -1;
        runUntil(
            [&] {
                if (toFirstCommand < 0 && !card.log().empty())
                    toFirstCommand = putIn.nsecsElapsed() / 1e6;
                return finished;
            },
            30000);
        // The merge's rows on the page: the window's last work of the read.
        runUntil([] { return false; }, 100);
        measuring = false;
        if (!finished)
            state.SkipWithError("the card was not read");
        stalls.push_back(stall);
        firstCommand = std::max(firstCommand, toFirstCommand);
    }
    state.counters["gui_stall_p95_ms"] = percentile95(stalls);
    state.counters["gui_stall_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["put_in_to_first_command_ms"] = firstCommand;
}
BENCHMARK(BM_WindowWhileASlowCardIsRead)->Arg(0)->Arg(10000)->Iterations(10)->Unit(benchmark::kMillisecond);

// Notes the first paint of target, or of any widget without one.
struct PaintWatch : QObject {
    QObject* target = nullptr;
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        painted = painted || (e->type() == QEvent::Paint && (!target || watched == target));
        return false;
    }
};

// Milliseconds from the window's creation to its first paint. make builds
// the window, keeps it, and gives the one to show.
template <typename Make>
double firstPaint(Make make)
{
    PaintWatch watch;
    QElapsedTimer t;
    t.start();
    QWidget* window = make();
    qApp->installEventFilter(&watch);
    window->show();
    runUntil([&] { return watch.painted; }, 10000);
    const double ms = t.nsecsElapsed() / 1e6;
    qApp->removeEventFilter(&watch);
    return ms;
}

// A bare main window with a menu bar, tabs and a status bar.
std::unique_ptr<QMainWindow> bareMainWindow()
{
    auto window = std::make_unique<QMainWindow>();
    for (const char* menu : {"&Datei", "&Bearbeiten", "&Optionen", "&Hilfe"})
        window->menuBar()->addMenu(menu)->addAction("Eintrag");
    auto* tabs = new QTabWidget;
    for (const char* page : {"Kartendaten", "Buchungen", "Verlauf", "System"})
        tabs->addTab(new QLabel(page), page);
    window->setCentralWidget(tabs);
    window->statusBar()->showMessage("Bitte Karte einlegen...");
    window->resize(620, 440);
    return window;
}

// The windows as the program builds them; the main window is shown, the
// others wait until they are needed.
std::unique_ptr<ProgramWindows> programWindows(SettingsFile& settings, const std::string& folder)
{
    return std::make_unique<ProgramWindows>(settings, folder, "Zentavo V1.63", "V1.63");
}

void BM_FirstPaint_BareMainWindow(benchmark::State& state)
{
    bool first = true;
    std::unique_ptr<QMainWindow> window;
    for (auto _ : state) {
        const double ms = firstPaint([&] {
            window = bareMainWindow();
            return window.get();
        });
        state.SetIterationTime(ms / 1000);
        if (std::exchange(first, false))
            state.counters["first_ms"] = ms;
    }
}
BENCHMARK(BM_FirstPaint_BareMainWindow)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_FirstPaint_ProgramWindow(benchmark::State& state)
{
    testkit::TempDir dir;
    SettingsFile settings(dir.file("zvm.ini"));
    std::unique_ptr<ProgramWindows> windows;
    bool first = true;
    for (auto _ : state) {
        const double ms = firstPaint([&] {
            windows = programWindows(settings, dir.path() + "/");
            return &windows->mainWindow();
        });
        state.SetIterationTime(ms / 1000);
        if (std::exchange(first, false))
            state.counters["first_ms"] = ms;
        windows.reset();
    }
}
BENCHMARK(BM_FirstPaint_ProgramWindow)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// "Archiv öffnen..." on a card with 10,000 transactions in its archive: from
// choosing it to the first paint of its transactions page (goal: under 100 ms).
void BM_OpenTenThousandLineArchive(benchmark::State& state)
{
    testkit::TempDir dir;
    const std::string baseName = "0012345678_76050101";
    writeDemoCardArchive(dir.path(), 10000);
    std::ofstream(dir.file("zvm.ini"), std::ios::binary) << "[Kartenwaehrung]\r\n" << baseName << "=EUR\r\n";
    SettingsFile settings(dir.file("zvm.ini"));
    auto windows = programWindows(settings, dir.path() + "/");
    MainWindow& window = windows->mainWindow();
    window.show();
    runUntil([] { return false; }, 200);
    const testkit::WindowParts parts = testkit::partsOf(window);
    for (auto _ : state) {
        PaintWatch watch;
        watch.target = parts.transactionsPage->findChild<QTreeView*>("transactionsView")->viewport();
        // The archive is read aside: the time runs until its rows are painted.
        bool shown = false;
        const QMetaObject::Connection done =
            QObject::connect(&window, &MainWindow::archiveShown, [&shown] { shown = true; });
        QElapsedTimer t;
        t.start();
        window.showArchivedCard(baseName);
        runUntil([&] { return shown; }, 10000);
        qApp->installEventFilter(&watch);
        parts.pages->setCurrentWidget(parts.transactionsPage);
        runUntil([&] { return watch.painted; }, 10000);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        qApp->removeEventFilter(&watch);
        QObject::disconnect(done);
        if (parts.transactionsPage->model().rowCount() < 10000)
            state.SkipWithError("the archive was not shown");
        parts.pages->setCurrentWidget(parts.cardDataList->parentWidget());
    }
}
BENCHMARK(BM_OpenTenThousandLineArchive)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// What a user sees: a fresh process each time, from before the application
// object to the first paint, so that loading fonts and styles is counted
// for both. Runs this program again with --first-paint-of; the medians of
// 15 starts of each, taken in turns.
std::string self;

double firstPaintInAFreshProcess(const char* which)
{
    const std::string command = self + " --first-paint-of=" + which + " 2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    double ms = -1;
    if (child && fscanf(child, "%lf", &ms) != 1)
        ms = -1;
    if (child)
        pclose(child);
    return ms;
}

void BM_FirstPaint_FreshProcess(benchmark::State& state)
{
    std::vector<double> bare, program;
    for (auto _ : state) {
        for (int i = 0; i < 15; ++i) {
            bare.push_back(firstPaintInAFreshProcess("bare"));
            program.push_back(firstPaintInAFreshProcess("program"));
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    if (std::min(*std::min_element(bare.begin(), bare.end()), *std::min_element(program.begin(), program.end())) < 0)
        state.SkipWithError("a window was not painted");
    state.counters["bare_ms"] = median(bare);
    state.counters["program_ms"] = median(program);
    state.counters["ratio"] = median(program) / median(bare);
}
BENCHMARK(BM_FirstPaint_FreshProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// One start for BM_FirstPaint_FreshProcess: prints the milliseconds from
// before the application object to the first paint.
int firstPaintOf(const std::string& which, int argc, char** argv)
{
    QElapsedTimer t;
    t.start();
    QApplication app(argc, argv);
    testkit::TempDir dir;
    SettingsFile settings(dir.file("zvm.ini"));
    std::unique_ptr<QMainWindow> bare;
    std::unique_ptr<ProgramWindows> windows;
    firstPaint([&]() -> QWidget* {
        if (which == "bare") {
            bare = bareMainWindow();
            return bare.get();
        }
        configureApplication(app, "Zentavo V1.63");
        windows = programWindows(settings, dir.path() + "/");
        return &windows->mainWindow();
    });
    printf("%.3f\n", t.nsecsElapsed() / 1e6);
    return 0;
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    self = argv[0];
    const std::string flag = "--first-paint-of=";
    if (argc > 1 && std::string(argv[1]).rfind(flag, 0) == 0)
        return firstPaintOf(std::string(argv[1]).substr(flag.size()), 1, argv);
    QApplication app(argc, argv);
    configureApplication(app, "Zentavo V1.63");  // the icon and texts, for both windows
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
