// Three hundred cards inserted, read and taken out again through the real
// stack (pcscd, the virtual reader, the card simulator) with one main window:
// the program's memory must stay where it was once it has settled.

#include "tests/ui/window_parts.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/ui/by_hand.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "ui/window/MainWindow.h"
#include "ui/pages/TransactionsPage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

using namespace zentavo;
using namespace zentavo::ui;
using testkit::SimCard;

namespace {

// Under AddressSanitizer freed memory waits in a quarantine, and
// ThreadSanitizer keeps a history of every thread's accesses that grows as
// it likes, so the resident set tells nothing about leaks there;
// LeakSanitizer reports them at exit of the AddressSanitizer build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kResidentSetTellsLeaks = false;
#elif defined(__has_feature)
constexpr bool kResidentSetTellsLeaks = !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer);
#else
constexpr bool kResidentSetTellsLeaks = true;
#endif

// Under the sanitizers every cycle costs more and the resident set says
// nothing (see below); LeakSanitizer finds a leak of one cycle in 60 as in 300.
#ifdef ZENTAVO_SOAK_CYCLES
constexpr int kCycles = ZENTAVO_SOAK_CYCLES;
#else
constexpr int kCycles = 300;
#endif
constexpr int kSettled = 20;           // cycles before the first measure
constexpr long kAllowedGrowth = 2048;  // KiB

// The process's resident set in KiB, from /proc/self/status; -1 when unknown.
long residentKiB()
{
    std::istringstream status(testkit::readFile("/proc/self/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return -1;
}

TEST(Soak, ThreeHundredCardsReadOneAfterAnotherLeaveTheMemoryAsItWas)
{
    // A pcscd of its own: two minutes of cards must not hold up the other reader tests.
    testkit::PrivatePcscd pcscd;
    ASSERT_NE(testkit::Harness::get().port, 0);
    testkit::TempDir dir;
    std::ofstream(dir.file("zvm.ini"), std::ios::binary) << "[FORM]\r\ndm = 0\r\n";
    SettingsFile settings(dir.file("zvm.ini"));
    QStringList errors;
    testkit::ScriptedDialogs dialogs;
    dialogs.onErrorBox = [&](const QString& text) { errors << text; };
    MainWindow window(settings, dir.path() + "/", "Zentavo V1.63", dialogs);

    // Every read must be complete, or the soak measures something else.
    int reads = 0, incomplete = 0;
    QObject::connect(&window, &MainWindow::readEnded, [&] {
        ++reads;
        incomplete += testkit::partsOf(window).cardDataList->count() != 13 ||
            testkit::partsOf(window).transactionsPage->model().rowCount() == 0;
    });
    testkit::startByHand(window);  // looked at by hand

    // pcscd looks at a reader only every 400 ms, so two cards take turns:
    // while one is read, the other is taken out, both seen in one tick.
    SimCard first("geldkarte-eur.card", 0);
    SimCard second("geldkarte-eur.card", 1, {"--out"});
    SimCard* in = &first;
    SimCard* out = &second;
    ASSERT_TRUE(in->waitPresent());
    testkit::lookAtReaders(window);

    long settled = -1;
    while (reads < kCycles) {
        in->pull();
        out->insert();
        ASSERT_TRUE(in->waitAbsent());
        ASSERT_TRUE(out->waitPresent());
        const int before = reads;
        testkit::lookAtReaders(window);
        ASSERT_EQ(reads, before + 1);
        std::swap(in, out);
        if (reads == kSettled)
            settled = residentKiB();
    }
    in->pull();
    ASSERT_TRUE(in->waitAbsent());
    testkit::lookAtReaders(window);
    const long end = residentKiB();

    EXPECT_EQ(incomplete, 0);
    EXPECT_TRUE(errors.isEmpty());
    ASSERT_GT(settled, 0);
    std::cout << kCycles << " cycles; resident after " << kSettled << ": " << settled << " KiB, after " << kCycles
              << ": " << end << " KiB\n";
    RecordProperty("residentSettledKiB", int(settled));
    RecordProperty("residentEndKiB", int(end));
    if (kResidentSetTellsLeaks) {
        EXPECT_LT(end - settled, kAllowedGrowth);
    }
}

}  // namespace
