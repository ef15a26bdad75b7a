#pragma once
// The reading cycle: everything the program does with readers and cards. It
// notices readers, cards put in and taken out, a card another program holds,
// a lost or restarted pcscd and readers plugged in later; it reads every card
// put in (once), merges its logs with the card's archive and reports the
// result as an immutable CardSnapshot. The window and the command line only
// listen; neither talks to a reader.
//
// Threads. The cycle runs on one thread of its own, which owns the cycle,
// its readers and the card being read; every call below is made there, and
// every report comes from there. The window's thread (or the command line's)
// runs the cycle's thread through an adapter (ui/CardSession): it posts the
// commands over and receives the reports as queued signals. pcscd's status
// thread waits in pcscd for cards put in and taken out and hands each change
// to the cycle's thread (by way of post). What crosses threads besides:
// CycleState (atomics and the reader names under a lock) and the snapshots,
// which are never changed once reported.

#include "geldkarte/GeldKarte.h"
#include "session/CardReaders.h"
#include "session/CardSnapshot.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zentavo {

// What the cycle tells, as it happens, on the cycle's thread.
class CycleReports {
public:
    virtual ~CycleReports() = default;
    // The readers could be opened (pcscAvailable), with this many.
    virtual void started(bool pcscAvailable, int readers) = 0;
    // A line for the status bar, in UTF-8.
    virtual void status(const std::string& text) = 0;
    // A card is being read: what was shown belongs to no card any more.
    virtual void readStarted() = 0;
    // Commands sent so far, out of those a full read takes.
    virtual void progress(int commands, int expected) = 0;
    // The snapshot as far as it goes: after the system data, after the card data.
    virtual void partRead(CardSnapshotPtr card) = 0;
    // The read ended (however it ended) and the card is let go.
    virtual void readFinished(CardSnapshotPtr card) = 0;
    virtual void cardRemoved() = 0;
    // pcscd went away; every card went with it.
    virtual void serviceLost() = 0;
    // One look at the readers is done (and every read it started has ended).
    virtual void cycleDone() = 0;
    // A card read before, merged anew with its archive (remerge).
    virtual void merged(CardSnapshotPtr card) = 0;
};

// What the cycle and its owner's thread share.
struct CycleState {
    std::atomic<bool> cancelled{false};  // the session ends: a read stops at its next command
    std::atomic<bool> useArchive{true};  // the archive option for the next merge
    std::atomic<bool> started{false};
    std::atomic<bool> heldElsewhere{false};  // a card is held by another program, and no card is shown

    // The readers as the cycle last listed them, in their fixed order.
    std::vector<std::string> readerNames() const;
    void setReaderNames(std::vector<std::string> names);

private:
    mutable std::mutex namesLock_;
    std::vector<std::string> readerNames_;
};

class ReadingCycle {
public:
    // dataFolder: where the card archives live, written as archiveFormat
    // says; post runs a function on the cycle's thread,
    // later (for the status thread's news and wake-ups).
    ReadingCycle(std::string dataFolder, ArchiveFormat archiveFormat, CycleReports& reports,
                 std::shared_ptr<CycleState> state, CardReaders::Post post);
    ~ReadingCycle();

    // Takes the readers (none when PC/SC could not be opened) and reports
    // started(). With watch, every card put in or taken out wakes a look.
    void begin(std::unique_ptr<CardReaders> readers, bool watch);
    // Every reader once: a card put in is read, a card taken out is gone.
    void poll();
    // Reads every card in a reader again, as if it had just been put in.
    void readAgain();
    // Merges the logs of card (a complete read) with its archive anew, as
    // useArchive says, and reports merged() unless cancelled.
    void remerge(const CardSnapshotPtr& card, bool useArchive);
    // Lets go of the readers (and pcscd's status thread) here, on the
    // cycle's thread.
    void end();

private:
    bool checkService();
    void listNames();
    void setHeldNotice(int reader);
    void noticeHeldCard(int reader, CardState state);
    void readCard(int reader);

    static constexpr int kMaxReaders = 256;

    std::string dataFolder_;
    ArchiveFormat archiveFormat_;
    CycleReports& reports_;
    std::shared_ptr<CycleState> state_;
    CardReaders::Post post_;
    std::unique_ptr<CardReaders> readers_;  // none when PC/SC could not be opened
    // The card's commands go through one object for the whole run: it knows
    // what the last card read had selected.
    GeldKarte card_;
    std::array<CardState, kMaxReaders> lastState_;
    bool serviceLost_ = false;
    bool cardShown_ = false;     // the last read was a GeldKarte, and it is still in
    int heldNoticeReader_ = -1;  // the reader whose card another program holds, as the status says
};

}  // namespace zentavo
