#pragma once
// The main window as the card benchmarks use it: a data folder of its own,
// the test's dialogs, its card session started on the real pcscd.

#include "bench/qt_bench.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/scripted_dialogs.h"
#include "ui/base/CardSession.h"
#include "ui/window/MainWindow.h"

#include <functional>

namespace qtbench {

struct SessionWindow {
    // prepare fills the data folder before the window reads its settings.
    explicit SessionWindow(const std::function<void(const std::string& folder)>& prepare = {})
    {
        if (prepare)
            prepare(dir.path());
        settings = std::make_unique<zentavo::SettingsFile>(dir.file("zvm.ini"));
        window = std::make_unique<zentavo::ui::MainWindow>(*settings, dir.path() + "/", "Zentavo V1.63", dialogs);
        window->show();
        window->startSession();
        runUntil([&] { return window->session().hasStarted(); }, 10000);
    }

    testkit::TempDir dir;
    testkit::ScriptedDialogs dialogs;
    std::unique_ptr<zentavo::SettingsFile> settings;
    std::unique_ptr<zentavo::ui::MainWindow> window;
};

}  // namespace qtbench
