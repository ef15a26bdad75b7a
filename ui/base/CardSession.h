#pragma once
// The card session for the window and the command line: the reading cycle
// (session/ReadingCycle.h, which says what runs on which thread) on a thread
// of its own, so that a slow or stuck card never stops the window. Commands
// go over to that thread; the cycle's reports come back as this object's
// signals, on the thread that made it.

#include "cardreader/PcscLibrary.h"
#include "session/CardSnapshot.h"
#include "session/PcscReaders.h"
#include "session/ReadingCycle.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <string>

namespace zentavo::ui {

struct ReportLink;

class CardSession : public QObject {
    Q_OBJECT
public:
    // dataFolder: where the card archives live.
    explicit CardSession(std::string dataFolder, QObject* parent = nullptr);
    // Stops the session (see stop).
    ~CardSession() override;

    // Opens the readers, on the cycle's thread; none when PC/SC cannot be opened.
    using OpenReaders = std::function<std::unique_ptr<CardReaders>()>;

    // Starts the cycle's thread: it opens the readers (pcscd's, or the
    // caller's own: tests give scripted ones) and tells started(). With
    // cycle, it then looks at the readers whenever a card is put in or taken
    // out, and every tickMs besides. Returns at once, whatever PC/SC does.
    void start(OpenReaders openReaders = pcscReadersOpener(), bool cycle = true, int tickMs = 500);
    // Ends a read at its next command (the card is let go, nothing merged)
    // and ends the cycle: its timer and readers are freed on its own thread,
    // and the thread then frees the cycle. False when the cycle did not end
    // within waitMs, because a PC/SC call does not return: no signal of it
    // arrives any more, and it ends on its own thread once the call returns
    // (or with the process).
    bool stop(int waitMs = 1000);

    // One look at the readers now, on the cycle's thread (queued).
    void pollNow();
    // Reads every card in a reader again, without its being taken out.
    void readAgain();
    // Merges the logs of card (a complete read) with its archive anew, on the
    // cycle's thread, as the archive option now says: merged() brings the
    // result. No archive lock is ever waited for on the caller's thread.
    void remerge(zentavo::CardSnapshotPtr card, bool useArchive);
    // The archive option for the merge of the next read.
    void setUseArchive(bool use) { state_->useArchive = use; }
    // Whether started() came.
    bool hasStarted() const { return state_->started; }
    // A card in a reader is held by another program, and no card is shown.
    bool cardHeldElsewhere() const { return state_->heldElsewhere; }
    // The readers as the cycle last listed them, in their fixed order.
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

private:
    class Host;

    std::string dataFolder_;
    std::shared_ptr<CycleState> state_ = std::make_shared<CycleState>();
    std::shared_ptr<ReportLink> link_;
    QThread* thread_ = nullptr;  // none before start(); left to end itself when stop() gives up
    Host* host_ = nullptr;       // the cycle, on thread_
};

}  // namespace zentavo::ui

Q_DECLARE_METATYPE(zentavo::CardSnapshotPtr)
