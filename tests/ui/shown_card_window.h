#pragma once
// The main window showing a card read in-process from a scripted card (the
// simulator's card logic): the read is handed to the window as its card
// session hands one over, so no pcscd is needed, only the offscreen platform.
// The outputs are connected as in the program, the dialogs are the test's,
// the settings are in a temporary data folder.

#include "geldkarte/GeldKarte.h"
#include "session/CardReading.h"
#include "tests/geldkarte/scripted_card.h"
#include "tests/ui/window_fixture.h"
#include "tests/ui/window_parts.h"
#include "ui/base/Convert.h"

#include <memory>
#include <string>

namespace testkit {

class ShownCardWindow : public WindowFixture {
protected:
    // Reads the card of profile (a name under tests/data/cards, or a path)
    // as the card session does, merged with its archive when the settings
    // say so, and shows it.
    void readCard(const std::string& profile)
    {
        open();
        zentavo::test::ScriptedCard scripted(profile);
        const char separator = zentavo::ui::decimalSeparator();
        zentavo::GeldKarte card(true, true, separator);
        card.device = &scripted;
        auto read = std::make_shared<zentavo::CardSnapshot>(zentavo::readCardSnapshot(card));
        read->finished = true;
        if (read->complete())
            zentavo::mergeWithArchive(*read, settings->readInteger("FORM", "archiv", 1) == 1, dir.path() + "/",
                                      separator);
        emit window->session().readStarted();
        emit window->session().readFinished(read);
        ASSERT_TRUE(window->hasCardData()) << "the card was read";
    }

    // The window, without a card read yet; its card session never started.
    void open() { buildWindow(); }
};

}  // namespace testkit
