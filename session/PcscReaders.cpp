/*
 * Adapts a ReaderManager to the cycle: a reader number is the manager's device index, looked up
 * again on each call, and an index with no device gives an empty name, Undetermined or no card. At
 * most one card is connected at a time; its transmitter is kept in transmitter_, replaced by each
 * connectCard and dropped by releaseCard. The status thread is suspended from construction until
 * watchCards has set its callbacks and selected the devices.
 */
#include "session/PcscReaders.h"

#include "cardreader/ReaderManager.h"

#include <optional>
#include <vector>

namespace zentavo {

namespace {

class PcscReaders : public CardReaders {
public:
    explicit PcscReaders(std::unique_ptr<ReaderManager> readers)
        : readers_(std::move(readers))
    {
        // The status thread waits only once the cycle watches the cards.
        readers_->suspendThread();
    }

    int count() const override { return readers_->deviceCount(); }
    std::string name(int reader) const override
    {
        const Reader* device = readers_->devices(reader);
        return device ? device->name() : std::string();
    }
    CardState cardState(int reader) override
    {
        Reader* device = readers_->devices(reader);
        return device ? device->getCardState() : CardState::Undetermined;
    }

    bool serviceAnswers() override
    {
        std::vector<std::string> names;
        // A listing that lost the service ends the look at once; otherwise any name without a
        // device means new readers, and a single refresh appends them all.
        if (ReaderManager::serviceLost(readers_->listReaders(names)))
            return false;
        for (const std::string& name : names) {
            if (!readers_->getDevice(name)) {
                readers_->refreshDevices();  // appended: the others keep their numbers
                break;
            }
        }
        return true;
    }

    bool reconnect() override { return readers_->reestablishContexts() == 0; }

    CardTransmitter* connectCard(int reader) override
    {
        Reader* device = readers_->devices(reader);
        // Exclusive share mode keeps other programs off the card while it is read; any nonzero
        // result from connect means no card.
        if (!device || device->connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive) != 0)
            return nullptr;
        transmitter_.emplace(*device);
        return &*transmitter_;
    }

    void releaseCard(int reader) override
    {
        // The transmitter is dropped before its device disconnects, so no command can reach a
        // released card.
        transmitter_.reset();
        if (Reader* device = readers_->devices(reader))
            device->disconnect(SCARD_LEAVE_CARD);
    }

    void watchCards(const Post& post, std::function<void()> wake) override
    {
        // pcscd's status thread hands each change over to the cycle's thread.
        readers_->ownerPoster = post;
        // Both callbacks only wake the cycle; poll then asks each reader's state itself, so the
        // state handed over here is not used.
        readers_->onCardPresent = [wake](Reader&, CardState) { wake(); };
        readers_->onCardRemoved = [wake](Reader&) { wake(); };
        for (int i = 0; i < readers_->deviceCount(); ++i)
            readers_->selectDevice(*readers_->devices(i), true);
        readers_->resumeThread();
    }

private:
    std::unique_ptr<ReaderManager> readers_;
    std::optional<ReaderTransmitter> transmitter_;  // the card connected, if any
};

}  // namespace

std::unique_ptr<CardReaders> openPcscReaders(const std::string& libraryPath)
{
    auto readers = std::make_unique<ReaderManager>(Scope::User, libraryPath);
    if (!readers->active())
        return nullptr;
    return std::make_unique<PcscReaders>(std::move(readers));
}

}  // namespace zentavo
