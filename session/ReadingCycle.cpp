#include "session/ReadingCycle.h"

#include "session/CardReading.h"

#include <algorithm>

namespace zentavo {

namespace {

const char* const kInsertCard = "Bitte Karte einlegen...";

const char* stepStatus(ReadStep step)
{
    switch (step) {
    case ReadStep::SystemData:
        return "Lese Systemdaten ...";
    case ReadStep::CardData:
        return "Lese Kartendaten ...";
    case ReadStep::PurseData:
        return "Lese Börsendaten ...";
    case ReadStep::LoadLog:
        return "Lese Ladevorgänge ...";
    case ReadStep::DebitLog:
        return "Lese Abbuchungsvorgänge ...";
    }
    return "";
}

}  // namespace

std::vector<std::string> CycleState::readerNames() const
{
    std::lock_guard lock(namesLock_);
    return readerNames_;
}

void CycleState::setReaderNames(std::vector<std::string> names)
{
    std::lock_guard lock(namesLock_);
    readerNames_ = std::move(names);
}

ReadingCycle::ReadingCycle(std::string dataFolder, ArchiveFormat archiveFormat, CycleReports& reports,
                           std::shared_ptr<CycleState> state, CardReaders::Post post)
    : dataFolder_(std::move(dataFolder))
    , archiveFormat_(archiveFormat)
    , reports_(reports)
    , state_(std::move(state))
    , post_(std::move(post))
{
    lastState_.fill(CardState::Empty);
}

ReadingCycle::~ReadingCycle() = default;

void ReadingCycle::begin(std::unique_ptr<CardReaders> readers, bool watch)
{
    readers_ = std::move(readers);
    if (readers_ && watch)
        readers_->watchCards(post_, [this] { post_([this] { poll(); }); });
    listNames();
    state_->started = true;
    reports_.started(readers_ != nullptr, readers_ ? readers_->count() : 0);
}

void ReadingCycle::poll()
{
    if (!readers_ || state_->cancelled || !checkService()) {
        reports_.cycleDone();
        return;
    }
    const int n = std::min(readers_->count(), kMaxReaders);
    for (int i = 0; i < n && !state_->cancelled; ++i) {
        const CardState state = readers_->cardState(i);
        noticeHeldCard(i, state);
        if (state == CardState::Empty && lastState_[size_t(i)] != CardState::Empty) {
            lastState_[size_t(i)] = CardState::Empty;
            cardShown_ = false;
            reports_.cardRemoved();
        } else if (state == CardState::Free && lastState_[size_t(i)] == CardState::Empty) {
            lastState_[size_t(i)] = CardState::Free;
            if (heldNoticeReader_ == i)
                setHeldNotice(-1);
            readCard(i);
        }
    }
    reports_.cycleDone();
}

void ReadingCycle::readAgain()
{
    // Forgetting that a card was seen makes the next look at the reader read
    // it, exactly as if it had just been put in.
    for (CardState& state : lastState_)
        if (state == CardState::Free)
            state = CardState::Empty;
    poll();
}

void ReadingCycle::remerge(const CardSnapshotPtr& shown, bool useArchive)
{
    auto card = std::make_shared<CardSnapshot>(*shown);
    mergeWithArchive(*card, useArchive, dataFolder_, archiveFormat_, &state_->cancelled);
    if (!state_->cancelled)
        reports_.merged(card);
}

void ReadingCycle::end()
{
    readers_.reset();
}

void ReadingCycle::listNames()
{
    std::vector<std::string> names;
    for (int i = 0; readers_ && i < readers_->count(); ++i)
        names.push_back(readers_->name(i));
    state_->setReaderNames(std::move(names));
}

// Notices a service that went away or came back, and readers plugged in
// since the last look. False while there is no service to ask.
bool ReadingCycle::checkService()
{
    if (serviceLost_) {
        if (!readers_->reconnect())
            return false;  // still gone: try again on the next look
        serviceLost_ = false;
        lastState_.fill(CardState::Empty);
        setHeldNotice(-1);
        listNames();
        reports_.status(kInsertCard);
        return true;
    }
    const int known = readers_->count();
    if (!readers_->serviceAnswers()) {
        // pcscd stopped or restarted (an upgrade does that): every context
        // of the old service is dead, and so is every card handle.
        serviceLost_ = true;
        cardShown_ = false;
        reports_.serviceLost();
        return false;
    }
    if (readers_->count() != known)
        listNames();
    return true;
}

void ReadingCycle::setHeldNotice(int reader)
{
    heldNoticeReader_ = reader;
    state_->heldElsewhere = reader >= 0;
}

void ReadingCycle::noticeHeldCard(int reader, CardState state)
{
    const bool held = state == CardState::Exclusive || state == CardState::InUse;
    if (held && lastState_[size_t(reader)] == CardState::Empty && !cardShown_ && heldNoticeReader_ < 0) {
        setHeldNotice(reader);
        reports_.status("Karte wird von einem anderen Programm verwendet ...");
    } else if (reader == heldNoticeReader_ && state == CardState::Empty) {
        setHeldNotice(-1);
        reports_.status(kInsertCard);
    }
}

void ReadingCycle::readCard(int reader)
{
    CardTransmitter* connected = readers_->connectCard(reader);
    if (!connected)
        return;  // silent: not tried again until the card comes back
    CountingTransmitter counted(*connected, state_->cancelled,
                                [this](int commands) { reports_.progress(commands, kCommandsOfAFullRead); });
    card_.device = &counted;
    cardShown_ = false;
    reports_.readStarted();
    reports_.progress(0, kCommandsOfAFullRead);

    ReadingObserver observer;
    observer.stepStarted = [this](ReadStep step) { reports_.status(stepStatus(step)); };
    observer.partRead = [this](const CardSnapshot& part) {
        reports_.partRead(std::make_shared<const CardSnapshot>(part));
    };
    auto card = std::make_shared<CardSnapshot>(readCardSnapshot(card_, observer));
    card->finished = true;
    // The card is released at once: every later command works from what was
    // read, and the card stays free for other programs (a user's signing or
    // ID card in the same reader, for one).
    card_.device = nullptr;
    readers_->releaseCard(reader);
    if (state_->cancelled)
        return;  // the session ends: nothing merged, nothing told
    if (card->complete())
        mergeWithArchive(*card, state_->useArchive, dataFolder_, archiveFormat_, &state_->cancelled);
    cardShown_ = card->isGeldKarte;
    reports_.readFinished(card);
}

}  // namespace zentavo
