#pragma once
// The window's card session on readers in-process whose cards are scripted
// (the simulator's card logic): the whole reading cycle, without pcscd.

#include "tests/session/scripted_readers.h"
#include "tests/ui/by_hand.h"

#include <memory>

namespace testkit {

// Starts the session as startByHand does, on readers in-process whose cards
// are scripted (no pcscd). The readers belong to the session: the test puts
// cards in and takes them out between two looks, until the window goes.
inline zentavo::test::ScriptedReaders& startOnScriptedReaders(zentavo::ui::MainWindow& window, int count = 1)
{
    auto readers = std::make_shared<std::unique_ptr<zentavo::test::ScriptedReaders>>(
        std::make_unique<zentavo::test::ScriptedReaders>(count));
    zentavo::test::ScriptedReaders& handle = **readers;
    startByHand(window, [readers]() -> std::unique_ptr<zentavo::CardReaders> { return std::move(*readers); });
    return handle;
}

}  // namespace testkit
