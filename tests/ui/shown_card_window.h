#pragma once
// The main window showing a card read by its card session from scripted
// readers in-process (the simulator's card logic behind them): the whole
// reading cycle runs, but no pcscd is needed, only the offscreen platform.
// The outputs are connected as in the program, the dialogs are the test's,
// the settings are in a temporary data folder.

#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/scripted_session.h"
#include "tests/ui/window_fixture.h"
#include "ui/window/ProgramWindows.h"

#include <string>

namespace testkit {

class ShownCardWindow : public WindowFixture {
protected:
    // Reads the card of profile (a name under tests/data/cards, or a path)
    // as the window does when it is put in, merged with its archive when the
    // settings say so, and shows it.
    void readCard(const std::string& profile)
    {
        open();
        readers = &startOnScriptedReaders(*window);
        readers->putIn(0, profile);
        lookAtReaders(*window);
        ASSERT_TRUE(window->hasCardData()) << "the card was read";
    }

    // The window, without a card read yet; its card session never started.
    void open() { buildWindow(); }

    zentavo::test::ScriptedReaders* readers = nullptr;  // the session's, once a card was read
};

// The program's windows with their real dialogs (Qt's save and print
// dialogs, none of the tests' answers), showing the card of profile read
// from a scripted reader, in a temporary data folder.
struct ProgramWindowsWithCard {
    explicit ProgramWindowsWithCard(const std::string& profile = "geldkarte-eur.card")
    {
        startOnScriptedReaders(windows.mainWindow()).putIn(0, profile);
        lookAtReaders(windows.mainWindow());
    }

    TempDir dir;
    zentavo::SettingsFile settings{dir.file("zvm.ini")};
    zentavo::ui::ProgramWindows windows{settings, dir.path() + "/", "Zentavo V1.63", "V1.63"};
};

}  // namespace testkit
