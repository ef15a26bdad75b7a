#pragma once
// The main window after it has read a simulated card through the real
// pcscd and virtual reader, with its export and print commands, its
// settings in a temporary data folder, and the message window recorded.

#include "tests/ui/window_parts.h"
#include "tests/ui/by_hand.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/qt_print.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/ui/window_fixture.h"
#include "ui/outputs/Export.h"
#include "ui/window/MainWindow.h"
#include "ui/outputs/OverviewPrinter.h"
#include "ui/window/ProgramWindows.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace testkit {

// The transaction list view's columns, to click them as the user does.
constexpr int kColumnAmount = 2;

class CardWindow : public WindowFixture {
protected:
    void SetUp() override { ASSERT_NE(Harness::get().port, 0); }

    // Puts the card into reader 0 and reads it as the window does on its first tick.
    void readCard(const std::string& profile, const std::vector<std::string>& simArgs = {})
    {
        card = std::make_unique<SimCard>(profile, 0, simArgs);
        ASSERT_TRUE(card->waitPresent());
        open();
        testkit::lookAtReaders(*window);
        ASSERT_TRUE(window->hasCardData()) << "the card was read";
    }

    // The window as the program builds it, its card session looked at by hand.
    void open()
    {
        buildWindow();
        testkit::startByHand(*window);
    }

    std::unique_ptr<SimCard> card;
};

}  // namespace testkit
