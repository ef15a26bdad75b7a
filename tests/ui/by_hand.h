#pragma once
// The window's card session driven by hand: tests look at the readers when
// they choose, not every 500 ms, and wait until what the session found is on
// the window.

#include "session/PcscReaders.h"
#include "tests/ui/window_parts.h"
#include "ui/base/CardSession.h"
#include "ui/window/MainWindow.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <string>

namespace testkit {

// Starts the session without its cycle on the readers openReaders opens,
// and waits until they are open (or found missing), as the window's start-up
// does.
inline void startByHand(zentavo::ui::MainWindow& window, zentavo::ui::CardSession::OpenReaders openReaders)
{
    QSignalSpy started(&window.session(), &zentavo::ui::CardSession::started);
    window.startSession(std::move(openReaders), false);
    if (started.isEmpty()) {
        EXPECT_TRUE(started.wait(20000)) << "the card session starts";
    }
}

// The same on PC/SC, through pcscLibrary.
inline void startByHand(zentavo::ui::MainWindow& window, const std::string& pcscLibrary = zentavo::kPcscLiteLibrary)
{
    startByHand(window, zentavo::pcscReadersOpener(pcscLibrary));
}

// One look at the readers, as a tick of the cycle takes it: a card put in
// is read, one taken out is gone. Returns once the window shows all of it.
inline void lookAtReaders(zentavo::ui::MainWindow& window)
{
    QSignalSpy done(&window.session(), &zentavo::ui::CardSession::cycleDone);
    window.session().pollNow();
    EXPECT_TRUE(done.wait(60000)) << "the look at the readers ends";
}

// F5, "Karte neu lesen", and the read it starts.
inline void readAgain(zentavo::ui::MainWindow& window)
{
    QSignalSpy done(&window.session(), &zentavo::ui::CardSession::cycleDone);
    testkit::partsOf(window).readAgainAction->trigger();
    EXPECT_TRUE(done.wait(60000)) << "the card is read again";
}

// Switches the archive option times times in a row, and waits until the
// page shows the card merged as the last switch says.
inline void switchArchive(zentavo::ui::MainWindow& window, int times = 1)
{
    QSignalSpy merged(&window, &zentavo::ui::MainWindow::archiveMerged);
    for (int i = 0; i < times; ++i)
        window.toggleArchive();
    EXPECT_TRUE(merged.wait(20000)) << "the card is merged anew";
}

}  // namespace testkit
