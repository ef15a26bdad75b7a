#pragma once
// One read of a GeldKarte, in a fixed order (tests/geldkarte/card_commands.h
// lists its commands one by one): the
// purse application, the system data (version, error log), the card data
// (PIN counter, identity), the purse data (account, amounts), then the load
// log and the debit log. It stops at the first exchange that gets no answer
// and at the first read the card refuses; every command it sends is a SELECT
// or a READ RECORD.

#include "geldkarte/CardTransmitter.h"
#include "geldkarte/GeldKarte.h"
#include "session/CardSnapshot.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace zentavo {

// Told as the read goes on.
struct ReadingObserver {
    // A step begins (before any of its commands).
    std::function<void(ReadStep)> stepStarted;
    // The snapshot so far: after the card's version, after each entry of its
    // error log and after the whole log, and after the card data: the pages
    // fill while the rest is still read.
    std::function<void(const CardSnapshot&)> partRead;
};

// Reads the card behind card.device into a snapshot, up to the first file
// the card does not give whole; the snapshot's end says how the read ended
// (digits that are no number: DataUnreadable, with what was read before).
// The transactions are not merged yet (that needs the archive), and finished
// stays false for the caller to set.
CardSnapshot readCardSnapshot(GeldKarte& card, const ReadingObserver& observer = {});

// Merges the card's logs with its archive in folder (when useArchive): the
// snapshot's transactions, archive result and usedArchive are set anew. Sends
// nothing to a card, so it may run again whenever the option changes.
void mergeWithArchive(CardSnapshot& card, bool useArchive, const std::string& folder, const ArchiveFormat& format,
                      const std::atomic<bool>* cancelled = nullptr);

// The commands a complete read of a card with full logs sends (32, and one
// more SELECT of the master file after another card), for a progress display.
constexpr int kCommandsOfAFullRead = 33;

// Passes commands on to a transmitter, counts them, and refuses every one
// once cancelled: the read then ends as for a card pulled out, and the card
// is let go at once.
class CountingTransmitter : public CardTransmitter {
public:
    CountingTransmitter(CardTransmitter& next, const std::atomic<bool>& cancelled,
                        std::function<void(int commands)> onCommand = {});
    PcscResult transmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive, uint32_t& receiveLength) override;
    int commands() const { return commands_; }

private:
    CardTransmitter& next_;
    const std::atomic<bool>& cancelled_;
    std::function<void(int)> onCommand_;
    int commands_ = 0;
};

}  // namespace zentavo
