#pragma once
// The card session: everything the program does with readers and cards, on a
// thread of its own, so that a slow or stuck card never stops the window.
//
// It notices readers, cards put in and taken out, a lost or restarted pcscd
// and readers plugged in later; it reads every card put in (once), merges
// its logs with the card's archive and hands the result on as an immutable
// CardSnapshot. It tells what it is doing as status texts and as commands
// done out of those a full read takes. The window and the command line only
// listen; neither talks to a reader.

#include "cardreader/PcscLibrary.h"
#include "session/CardSnapshot.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace zentavo::ui {

class SessionWorker;

class CardSession : public QObject {
    Q_OBJECT
public:
    // dataFolder: where the card archives live.
    explicit CardSession(std::string dataFolder, QObject* parent = nullptr);
    // Stops the session (see stop).
    ~CardSession() override;

    // Starts the worker: it opens PC/SC (pcscLibrary is the library to load)
    // and tells started(). With cycle, it then looks at the readers whenever
    // pcscd reports a card put in or taken out, and every tickMs besides.
    // Returns at once, whatever PC/SC does.
    void start(const std::string& pcscLibrary = kPcscLiteLibrary, bool cycle = true, int tickMs = 500);
    // Ends a read at its next command (the card is let go, nothing merged)
    // and ends the worker: it frees its timer and readers on its own thread,
    // and the thread then frees it. False when the worker did not end within
    // waitMs, because a PC/SC call does not return: no signal of it arrives
    // any more, and it ends on its own thread once the call returns (or with
    // the process).
    bool stop(int waitMs = 1000);

    // One look at the readers now, on the worker (queued).
    void pollNow();
    // Reads every card in a reader again, without its being taken out.
    void readAgain();
    // Merges the logs of card (a complete read) with its archive anew, on the
    // worker, as the archive option now says: merged() brings the result. No
    // archive lock is ever waited for on the caller's thread.
    void remerge(zentavo::CardSnapshotPtr card, bool useArchive);
    // The archive option for the merge of the next read.
    void setUseArchive(bool use) { shared_->useArchive = use; }
    // Whether started() came.
    bool hasStarted() const { return shared_->started; }
    // A card in a reader is held by another program, and no card is shown.
    bool cardHeldElsewhere() const { return shared_->heldElsewhere; }
    // The readers as the worker last listed them, in their fixed order.
    QStringList readerNames() const;

signals:
    // PC/SC could be opened (pcscAvailable), with this many readers.
    void started(bool pcscAvailable, int readers);
    void statusChanged(const QString& text);
    // A card is being read: what was shown belongs to no card any more.
    void readStarted();
    // Commands sent so far, out of those a full read takes.
    void progress(int commands, int expected);
    // The snapshot as far as it goes: after the system data, after the card data.
    void partRead(zentavo::CardSnapshotPtr card);
    // The read ended (finished, however it ended) and the card is let go.
    void readFinished(zentavo::CardSnapshotPtr card);
    void cardRemoved();
    // pcscd went away; every card is gone with it.
    void serviceLost();
    // One look at the readers is done (and every read it started has ended).
    void cycleDone();
    // A remerge is done: the card read before, merged anew.
    void merged(zentavo::CardSnapshotPtr card);

public:
    // What the window and the worker share; the worker keeps it alive for
    // as long as it runs, also after stop() gave up on it.
    struct Shared {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> useArchive{true};
        std::atomic<bool> started{false};
        std::atomic<bool> heldElsewhere{false};
        std::mutex namesLock;
        QStringList readerNames;
    };

private:
    std::string dataFolder_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    QThread* thread_ = nullptr;        // none before start(); left to end itself when stop() gives up
    SessionWorker* worker_ = nullptr;  // lives on thread_
};

}  // namespace zentavo::ui

Q_DECLARE_METATYPE(zentavo::CardSnapshotPtr)
