#pragma once
// The reader status thread: waits in pcscd's blocking status call for changes
// of the cards in the readers it is told to watch.

#include "cardreader/PcscLibrary.h"
#include "cardreader/ReaderRules.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zentavo {

class ReaderManager;

// What the status thread hands to the owner's thread about a reader (the
// thread that made the reader manager and uses it).
enum class StatusChange {
    InUse,
    Exclusive,
    Free,
    Removed,
    Mute
};

// The worker that waits in pcscd's blocking status call, on a context of its
// own, for changes on the readers it is told to watch. It records each card's
// new state in the device and hands a notification to the owner's thread.
//
// Suspensions nest. Suspend() returns only once the thread is outside the
// status wait and outside its processing, so the caller may then change the
// reader-state array; a suspended thread makes no status call and delivers
// no notification until every suspension has been resumed.
class ReaderStatusThread {
public:
    // ok is false when the thread's own context could not be established.
    ReaderStatusThread(ReaderManager& owner, bool& ok, bool createSuspended);
    ~ReaderStatusThread();
    ReaderStatusThread(const ReaderStatusThread&) = delete;
    ReaderStatusThread& operator=(const ReaderStatusThread&) = delete;

    void suspend();
    void resume();
    bool suspended() const;
    void cancelWait();  // ends a pending status wait at once
    void requestTerminate();
    // A new context after the old one died with pcscd; only while suspended.
    bool reestablishContext();

    // The reader-state array; change it only while the thread is suspended.
    // Names point into the devices.
    std::vector<SCARD_READERSTATE>& states() { return states_; }
    size_t entryCount() const { return states_.size(); }
    // Resizes the array and its markers (all 0); only while suspended.
    void resetEntries(std::vector<SCARD_READERSTATE> states);
    // The markers live beside the array: connect and disconnect store them on
    // the owner's thread while the thread may be reading them.
    void setMarker(size_t index, ConnectionMarker marker);
    ConnectionMarker marker(size_t index) const;

    static constexpr DWORD kPauseMs = 10;
    static constexpr DWORD kPauseAfterFailureMs = 500;
    static constexpr DWORD kWaitTimeout = INFINITE;

private:
    struct Change {
        int index;
        StatusChange kind;
    };

    void execute();
    // Reads the finished wait's result into the devices; the notifications
    // to deliver are returned, to be delivered outside the lock.
    std::vector<Change> processEntries();
    void notify(int index, StatusChange kind);
    void deliver(int index, StatusChange kind);  // on the owner's thread
    bool mayRun() const;                         // under lock_

    // One notification handed to the owner's thread. The status thread waits
    // for it to be done, or gives up when it is asked to end, so an owner
    // that destroys the manager instead of running the queue never hangs.
    struct Handoff {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool abandoned = false;
    };

    ReaderManager& owner_;
    SCARDCONTEXT context_ = 0;
    bool hasContext_ = false;
    std::vector<SCARD_READERSTATE> states_;
    std::unique_ptr<std::atomic<ConnectionMarker>[]> markers_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    int suspensions_ = 0;
    bool terminated_ = false;
    bool inWait_ = false;
    std::shared_ptr<Handoff> pending_;
    // Cleared at destruction: a notification still queued then finds the thread gone.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::thread thread_;
};

}  // namespace zentavo
