#pragma once
// Readers for the reading cycle, in-process: their cards are scripted cards
// (the simulator's card logic), and the test puts cards in, takes them out,
// pulls one in the middle of a read, lets another program hold one, and
// takes pcscd away and back, all without pcscd.

#include "session/CardReaders.h"
#include "tests/geldkarte/scripted_card.h"

#include <memory>
#include <string>
#include <vector>

namespace zentavo::test {

class ScriptedReaders : public CardReaders {
public:
    // PC/SC's answers for a card pulled out and for a service gone.
    static constexpr PcscResult kRemovedCard = 0x80100069;
    static constexpr PcscResult kNoService = 0x8010001D;

    explicit ScriptedReaders(int readers = 1)
    {
        for (int i = 0; i < readers; ++i)
            plugIn("Scripted Reader " + std::to_string(i));
        serviceAnswers();
    }

    // ---- what the test does ----
    // A reader plugged in: listed from the next look at the service on.
    void plugIn(const std::string& name) { pluggedIn_.push_back(name); }
    ScriptedCard& putIn(int reader, const std::string& profile, const std::vector<std::string>& answers = {})
    {
        Slot& slot = *slots_.at(size_t(reader));
        slot.card = std::make_unique<Card>(*this, profile, answers);
        return *slot.card;
    }
    void takeOut(int reader) { slots_.at(size_t(reader))->card.reset(); }
    // Another program has the card (or lets it go again).
    void holdElsewhere(int reader, bool held) { slots_.at(size_t(reader))->heldElsewhere = held; }
    // The card goes out of the reader on its command number `command` (from 1).
    void pullAt(int reader, int command) { slots_.at(size_t(reader))->card->pullAt = command; }
    // pcscd stops on the card's command number `command`.
    void loseServiceAt(int reader, int command) { slots_.at(size_t(reader))->card->loseServiceAt = command; }
    void bringServiceBack() { serviceBack_ = true; }
    // Runs at the card's command number `command`, before it is answered.
    void atCommand(int reader, int command, std::function<void()> run)
    {
        Card& card = *slots_.at(size_t(reader))->card;
        card.runAt = command;
        card.run = std::move(run);
    }
    // A card put in or taken out, as pcscd's status thread tells it.
    void tellChange()
    {
        if (wake_)
            post_(wake_);
    }
    bool connected(int reader) const { return slots_.at(size_t(reader))->connected; }

    // ---- the readers, as the cycle uses them ----
    int count() const override { return int(slots_.size()); }
    std::string name(int reader) const override { return slots_.at(size_t(reader))->name; }
    CardState cardState(int reader) override
    {
        const Slot& slot = *slots_.at(size_t(reader));
        if (!serviceUp_)
            return CardState::Undetermined;
        if (!slot.card || slot.card->gone)
            return CardState::Empty;
        if (slot.heldElsewhere)
            return CardState::Exclusive;
        return slot.connected ? CardState::Exclusive : CardState::Free;
    }
    bool serviceAnswers() override
    {
        if (!serviceUp_)
            return false;
        for (const std::string& name : pluggedIn_) {
            slots_.push_back(std::make_unique<Slot>());
            slots_.back()->name = name;
        }
        pluggedIn_.clear();
        return true;
    }
    bool reconnect() override
    {
        if (!serviceBack_)
            return false;
        serviceUp_ = true;
        serviceBack_ = false;
        for (auto& slot : slots_)
            slot->connected = false;
        return true;
    }
    CardTransmitter* connectCard(int reader) override
    {
        Slot& slot = *slots_.at(size_t(reader));
        if (!serviceUp_ || !slot.card || slot.card->gone || slot.heldElsewhere || slot.connected)
            return nullptr;
        slot.connected = true;
        return slot.card.get();
    }
    void releaseCard(int reader) override { slots_.at(size_t(reader))->connected = false; }
    void watchCards(const Post& post, std::function<void()> wake) override
    {
        post_ = post;
        wake_ = std::move(wake);
    }

private:
    // A scripted card that can leave its reader, or take pcscd with it, on a
    // given command.
    class Card : public ScriptedCard {
    public:
        Card(ScriptedReaders& readers, const std::string& profile, const std::vector<std::string>& answers)
            : ScriptedCard(profile, answers)
            , readers_(readers)
        { }
        PcscResult transmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive,
                            uint32_t& receiveLength) override
        {
            ++commands;
            if (commands == runAt && run)
                run();
            if (!readers_.serviceUp_ || commands == loseServiceAt) {
                readers_.serviceUp_ = false;
                return kNoService;
            }
            if (commands == pullAt || gone) {
                gone = true;
                return kRemovedCard;
            }
            return ScriptedCard::transmit(send, sendLength, receive, receiveLength);
        }

        int commands = 0;
        int pullAt = -1;
        int loseServiceAt = -1;
        int runAt = -1;
        std::function<void()> run;
        bool gone = false;  // pulled out: the reader is empty from then on

    private:
        ScriptedReaders& readers_;
    };

    struct Slot {
        std::string name;
        std::unique_ptr<Card> card;
        bool heldElsewhere = false;
        bool connected = false;
    };

    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::string> pluggedIn_;
    bool serviceUp_ = true;
    bool serviceBack_ = false;
    Post post_;
    std::function<void()> wake_;
};

}  // namespace zentavo::test
