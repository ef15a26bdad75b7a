#pragma once
// The main window as the program builds it, its settings in a temporary data
// folder, its outputs connected, its dialogs the test's: notices and error
// boxes recorded.

#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/card_settings.h"
#include "tests/ui/scripted_dialogs.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ProgramWindows.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace testkit {

class WindowFixture : public testing::Test {
protected:
    void writeSettings(const std::string& text) { std::ofstream(dir.file("zvm.ini"), std::ios::binary) << text; }

    // The window, without a card read yet.
    void buildWindow()
    {
        settings = std::make_unique<zentavo::SettingsFile>(dir.file("zvm.ini"));
        dialogs.onNotice = [this](const QString& caption, const QString& text, zentavo::ui::NoticeKind kind,
                                  QWidget* centreOn) {
            notices << caption + "|" + text + "|" + QString::number(int(kind)) +
                    (centreOn == window.get() ? "|centred on the main window" : "");
        };
        dialogs.onErrorBox = [this](const QString& text) { errors << text; };
        window = std::make_unique<zentavo::ui::MainWindow>(*settings, dir.path() + "/", "Zentavo V1.63", dialogs);
        zentavo::ui::connectOutputs(*window, dialogs);
    }

    TempDir dir;
    std::unique_ptr<zentavo::SettingsFile> settings;
    ScriptedDialogs dialogs;
    std::unique_ptr<zentavo::ui::MainWindow> window;
    QStringList notices, errors;
};

}  // namespace testkit
