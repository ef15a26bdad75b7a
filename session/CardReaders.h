#pragma once
// The readers as the reading cycle uses them: pcscd's readers in the program
// (PcscReaders), scripted ones in tests. Every call comes from the cycle's
// own thread.

#include "cardreader/ReaderRules.h"
#include "geldkarte/CardTransmitter.h"

#include <functional>
#include <memory>
#include <string>

namespace zentavo {

class CardReaders {
public:
    // Runs a function on the cycle's thread, later.
    using Post = std::function<void(std::function<void()>)>;

    virtual ~CardReaders() = default;

    // The readers, in a fixed order: a reader plugged in later is appended.
    virtual int count() const = 0;
    virtual std::string name(int reader) const = 0;
    virtual CardState cardState(int reader) = 0;

    // Asks the service for its readers and appends those plugged in since.
    // False when the service went away (stopped, restarted, upgraded): every
    // card went with it, and the readers are of no use until reconnect.
    virtual bool serviceAnswers() = 0;
    // After the service went away: true once it answers again, the readers
    // in their places.
    virtual bool reconnect() = 0;

    // The card in the reader, for this program alone, or none when it cannot
    // be had (taken out again, held by another program).
    virtual CardTransmitter* connectCard(int reader) = 0;
    // Lets the card go; it stays in its reader, free for other programs.
    virtual void releaseCard(int reader) = 0;

    // From now on wake runs (by way of post, on the cycle's thread) whenever
    // a card is put in or taken out.
    virtual void watchCards(const Post& post, std::function<void()> wake) = 0;
};

}  // namespace zentavo
