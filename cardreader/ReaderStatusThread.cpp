#include "cardreader/ReaderStatusThread.h"

#include "cardreader/ReaderManager.h"

#include <chrono>

namespace zentavo {

namespace {

constexpr DWORD kChangedBit = SCARD_STATE_CHANGED;
constexpr DWORD kPresenceBits = SCARD_STATE_PRESENT | SCARD_STATE_EXCLUSIVE | SCARD_STATE_INUSE;

bool anyWatched(const std::vector<SCARD_READERSTATE>& states)
{
    for (const auto& s : states)
        if (!(s.dwCurrentState & SCARD_STATE_IGNORE))
            return true;
    return false;
}

}  // namespace

ReaderStatusThread::ReaderStatusThread(ReaderManager& owner, bool& ok, bool createSuspended)
    : owner_(owner)
    , suspensions_(createSuspended ? 1 : 0)
{
    ok = owner_.raw().SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context_) == 0;
    hasContext_ = ok;
    if (!ok)
        return;
    thread_ = std::thread([this] { execute(); });
}

ReaderStatusThread::~ReaderStatusThread()
{
    requestTerminate();
    if (thread_.joinable())
        thread_.join();
    *alive_ = false;
    if (hasContext_)
        owner_.raw().SCardReleaseContext(context_);
}

void ReaderStatusThread::requestTerminate()
{
    std::unique_lock<std::mutex> l(lock_);
    terminated_ = true;
    changed_.notify_all();
    if (pending_) {
        std::lock_guard<std::mutex> h(pending_->m);
        pending_->abandoned = true;
        pending_->cv.notify_all();
    }
    // A cancel that arrives just before the thread enters its wait is lost in
    // pcsc-lite, so it is repeated until the thread has left the wait.
    while (inWait_) {
        owner_.raw().SCardCancel(context_);
        changed_.wait_for(l, std::chrono::milliseconds(10));
    }
}

void ReaderStatusThread::suspend()
{
    std::unique_lock<std::mutex> l(lock_);
    ++suspensions_;
    while (inWait_ && thread_.joinable()) {
        owner_.raw().SCardCancel(context_);
        changed_.wait_for(l, std::chrono::milliseconds(10));
    }
}

void ReaderStatusThread::resume()
{
    std::lock_guard<std::mutex> l(lock_);
    if (suspensions_ > 0)
        --suspensions_;
    changed_.notify_all();
}

bool ReaderStatusThread::suspended() const
{
    std::lock_guard<std::mutex> l(lock_);
    return suspensions_ > 0;
}

bool ReaderStatusThread::reestablishContext()
{
    if (hasContext_)
        owner_.raw().SCardReleaseContext(context_);
    hasContext_ = owner_.raw().SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context_) == 0;
    return hasContext_;
}

void ReaderStatusThread::cancelWait()
{
    if (hasContext_)
        owner_.raw().SCardCancel(context_);
}

void ReaderStatusThread::resetEntries(std::vector<SCARD_READERSTATE> states)
{
    std::lock_guard<std::mutex> l(lock_);
    states_ = std::move(states);
    markers_ = std::make_unique<std::atomic<ConnectionMarker>[]>(states_.size());
    changed_.notify_all();
}

void ReaderStatusThread::setMarker(size_t index, ConnectionMarker marker)
{
    if (markers_ && index < states_.size())
        markers_[index].store(marker);
}

ConnectionMarker ReaderStatusThread::marker(size_t index) const
{
    return markers_ && index < states_.size() ? markers_[index].load() : ConnectionMarker::None;
}

bool ReaderStatusThread::mayRun() const
{
    return !terminated_ && suspensions_ == 0;
}

void ReaderStatusThread::execute()
{
    // At the normal priority: the thread only waits on pcscd and takes no time
    // from the window, but at the lowest one (SCHED_IDLE) a machine with busy
    // cores woke it a tenth of a second late for a card put in.
    std::unique_lock<std::mutex> l(lock_);
    while (!terminated_) {
        if (!mayRun() || !owner_.monitorEnabled || !anyWatched(states_)) {
            // Suspended, switched off, or nothing to watch: the status call
            // would only block until cancelled, so wait for a change here.
            changed_.wait_for(l, std::chrono::milliseconds(100));
            continue;
        }
        inWait_ = true;
        l.unlock();
        PcscResult rc =
            owner_.raw().SCardGetStatusChange(context_, kWaitTimeout, states_.data(), DWORD(states_.size()));
        l.lock();
        inWait_ = false;
        changed_.notify_all();
        if (terminated_)
            break;
        if (rc != 0 && rc != SCARD_E_CANCELLED && rc != SCARD_E_TIMEOUT) {
            // No service to ask (pcscd stopped or restarting): look again in
            // a while, not at once, until the manager gives the thread a new
            // context.
            changed_.wait_for(l, std::chrono::milliseconds(kPauseAfterFailureMs), [this] { return terminated_; });
            continue;
        }
        std::vector<Change> changes;
        if (rc == 0 && mayRun())
            changes = processEntries();
        l.unlock();
        for (const Change& c : changes) {
            notify(c.index, c.kind);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
        l.lock();
    }
}

std::vector<ReaderStatusThread::Change> ReaderStatusThread::processEntries()
{
    std::vector<Change> changes;
    for (size_t i = 0; i < states_.size(); ++i) {
        SCARD_READERSTATE& s = states_[i];
        // pcscd fills in the event state of an ignored reader too; taking it
        // over as the current state would start watching that reader.
        if (s.dwCurrentState & SCARD_STATE_IGNORE)
            continue;
        const DWORD e = s.dwEventState & ~kChangedBit;
        const DWORD c = s.dwCurrentState & ~kChangedBit;
        const ConnectionMarker marker = markers_[i].exchange(ConnectionMarker::None);
        Reader* device = owner_.devices(int(i));
        auto setState = [&](CardState state) {
            if (device)
                device->cardState_ = state;
        };
        if (((e ^ c) & kPresenceBits) && (e & SCARD_STATE_PRESENT)) {
            if (e & SCARD_STATE_EXCLUSIVE) {
                setState(CardState::Exclusive);
                if (marker != ConnectionMarker::OwnExclusive)
                    changes.push_back({int(i), StatusChange::Exclusive});
            } else if (e & SCARD_STATE_INUSE) {
                setState(CardState::InUse);
                if (marker != ConnectionMarker::OwnDisconnect && marker != ConnectionMarker::OwnShared)
                    changes.push_back({int(i), StatusChange::InUse});
            } else {
                setState(CardState::Free);
                if (marker != ConnectionMarker::OwnDisconnect)
                    changes.push_back({int(i), StatusChange::Free});
            }
        }
        if (((e ^ c) & SCARD_STATE_EMPTY) && (e & SCARD_STATE_EMPTY)) {
            setState(CardState::Empty);
            changes.push_back({int(i), StatusChange::Removed});
        }
        if (((e ^ c) & SCARD_STATE_MUTE) && owner_.reportMute && (e & SCARD_STATE_MUTE)) {
            setState(CardState::Mute);
            changes.push_back({int(i), StatusChange::Mute});
        }
        s.dwCurrentState = s.dwEventState;  // the next wait reports only newer changes
    }
    return changes;
}

void ReaderStatusThread::notify(int index, StatusChange kind)
{
    auto handoff = std::make_shared<Handoff>();
    {
        std::lock_guard<std::mutex> l(lock_);
        if (!mayRun())
            return;
        pending_ = handoff;
    }
    auto run = [this, handoff, alive = alive_, index, kind] {
        if (*alive)
            deliver(index, kind);
        std::lock_guard<std::mutex> h(handoff->m);
        handoff->done = true;
        handoff->cv.notify_all();
    };
    if (owner_.ownerPoster)
        owner_.ownerPoster(run);
    else
        run();
    {
        std::unique_lock<std::mutex> h(handoff->m);
        handoff->cv.wait(h, [&] { return handoff->done || handoff->abandoned; });
    }
    std::lock_guard<std::mutex> l(lock_);
    pending_.reset();
}

void ReaderStatusThread::deliver(int index, StatusChange kind)
{
    {
        // Checked again where it runs: a suspension may have come in between.
        std::lock_guard<std::mutex> l(lock_);
        if (!mayRun())
            return;
    }
    Reader* device = owner_.devices(index);
    if (!device)
        return;
    switch (kind) {
    case StatusChange::InUse:
        if (owner_.onCardPresent)
            owner_.onCardPresent(*device, CardState::InUse);
        break;
    case StatusChange::Exclusive:
        if (owner_.onCardPresent)
            owner_.onCardPresent(*device, CardState::Exclusive);
        break;
    case StatusChange::Free:
        if (owner_.onCardPresent)
            owner_.onCardPresent(*device, CardState::Free);
        break;
    case StatusChange::Removed:
        if (owner_.onCardRemoved)
            owner_.onCardRemoved(*device);
        break;
    case StatusChange::Mute:
        if (owner_.onCardMute)
            owner_.onCardMute(*device);
        break;
    }
}

}  // namespace zentavo
