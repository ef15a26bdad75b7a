#include "ui/CardSession.h"

#include "cardreader/ReaderManager.h"
#include "geldkarte/GeldKarte.h"
#include "session/CardReading.h"
#include "ui/Convert.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <array>

namespace zentavo::ui {

namespace {

constexpr int kMaxReaders = 256;

QString stepStatus(ReadStep step)
{
    switch (step) {
    case ReadStep::SystemData:
        return QStringLiteral("Lese Systemdaten ...");
    case ReadStep::CardData:
        return QStringLiteral("Lese Kartendaten ...");
    case ReadStep::PurseData:
        return QString::fromUtf8("Lese Börsendaten ...");
    case ReadStep::LoadLog:
        return QString::fromUtf8("Lese Ladevorgänge ...");
    case ReadStep::DebitLog:
        return QString::fromUtf8("Lese Abbuchungsvorgänge ...");
    }
    return {};
}

}  // namespace

// The session's work, on its thread. Its signals mirror the session's.
class SessionWorker : public QObject {
    Q_OBJECT
public:
    SessionWorker(std::string dataFolder, std::shared_ptr<CardSession::Shared> shared, char decimalSeparator)
        : dataFolder_(std::move(dataFolder))
        , shared_(std::move(shared))
        , decimalSeparator_(decimalSeparator)
        , card_(true, true, decimalSeparator)
    {
        lastState_.fill(CardState::Empty);
    }

    void begin(const std::string& pcscLibrary, bool cycle, int tickMs)
    {
        auto readers = std::make_unique<ReaderManager>(Scope::User, pcscLibrary);
        if (readers->active()) {
            // The status thread waits in pcscd for a card put in or taken
            // out, and wakes the session at once; the tick stays as the
            // fallback. Looked at by hand, only the hand looks.
            readers->suspendThread();
            if (cycle)
                wakeOnCardChanges(*readers);
            readers_ = std::move(readers);
        }
        listNames();
        shared_->started = true;
        emit started(readers_ != nullptr, readers_ ? readers_->deviceCount() : 0);
        if (!readers_ || !cycle)
            return;
        timer_ = new QTimer(this);
        timer_->setInterval(tickMs);
        connect(timer_, &QTimer::timeout, this, &SessionWorker::poll);
        timer_->start();
    }

    // Every reader once: a card put in is read, a card taken out is gone.
    void poll()
    {
        if (!readers_ || shared_->cancelled || !checkService()) {
            emit cycleDone();
            return;
        }
        const int n = std::min(readers_->deviceCount(), kMaxReaders);
        for (int i = 0; i < n && !shared_->cancelled; ++i) {
            Reader* device = readers_->devices(i);
            const CardState state = device->getCardState();
            noticeHeldCard(i, state);
            if (state == CardState::Empty && lastState_[size_t(i)] != CardState::Empty) {
                lastState_[size_t(i)] = CardState::Empty;
                cardShown_ = false;
                emit cardRemoved();
            } else if (state == CardState::Free && lastState_[size_t(i)] == CardState::Empty) {
                lastState_[size_t(i)] = CardState::Free;
                if (heldNoticeReader_ == i)
                    setHeldNotice(-1);
                readCard(*device);
            }
        }
        emit cycleDone();
    }

    void forgetCards()
    {
        // Forgetting that a card was seen makes the next look at the reader
        // read it, exactly as if it had just been put in.
        for (CardState& state : lastState_)
            if (state == CardState::Free)
                state = CardState::Empty;
        poll();
    }

    void remerge(const CardSnapshotPtr& shown, bool useArchive)
    {
        auto card = std::make_shared<CardSnapshot>(*shown);
        mergeWithArchive(*card, useArchive, dataFolder_, decimalSeparator_, &shared_->cancelled);
        if (!shared_->cancelled)
            emit merged(card);
    }

    // The session's end, on the worker's own thread: the timer and the reader
    // manager (with every context it holds and its status thread) go where
    // they were made, then the thread's event loop ends. Whatever is queued
    // behind it is dropped with the worker.
    void finish()
    {
        delete timer_;
        timer_ = nullptr;
        readers_.reset();
        thread()->quit();
    }

signals:
    void started(bool pcscAvailable, int readers);
    void statusChanged(const QString& text);
    void readStarted();
    void progress(int commands, int expected);
    void partRead(zentavo::CardSnapshotPtr card);
    void readFinished(zentavo::CardSnapshotPtr card);
    void cardRemoved();
    void serviceLost();
    void cycleDone();
    void merged(zentavo::CardSnapshotPtr card);

private:
    void wakeOnCardChanges(ReaderManager& readers)
    {
        readers.mainThreadPoster = [this](std::function<void()> run) {
            QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
        };
        auto wake = [this] { QMetaObject::invokeMethod(this, &SessionWorker::poll, Qt::QueuedConnection); };
        readers.onCardPresent = [wake](Reader&, CardState) { wake(); };
        readers.onCardRemoved = [wake](Reader&) { wake(); };
        for (int i = 0; i < readers.deviceCount(); ++i)
            readers.selectDevice(*readers.devices(i), true);  // watched by the status thread
        readers.resumeThread();
    }

    void listNames()
    {
        QStringList names;
        for (int i = 0; readers_ && i < readers_->deviceCount(); ++i)
            names << QString::fromStdString(readers_->devices(i)->name());
        std::lock_guard lock(shared_->namesLock);
        shared_->readerNames = names;
    }

    // Asks pcscd for its readers: notices a service that went away or came
    // back, and readers plugged in since the last look. False while there is
    // no service to ask.
    bool checkService()
    {
        std::vector<std::string> names;
        const PcscResult listed = readers_->listReaders(names);
        if (serviceLost_) {
            if (readers_->reestablishContexts() != 0)
                return false;  // still gone: try again on the next tick
            serviceLost_ = false;
            lastState_.fill(CardState::Empty);
            setHeldNotice(-1);
            listNames();
            emit statusChanged(QStringLiteral("Bitte Karte einlegen..."));
            return true;
        }
        if (ReaderManager::serviceLost(listed)) {
            // pcscd stopped or restarted (an upgrade does that): every context
            // of the old service is dead, and so is every card handle.
            serviceLost_ = true;
            cardShown_ = false;
            emit serviceLost();
            return false;
        }
        for (const std::string& name : names) {
            if (!readers_->getDevice(name)) {
                readers_->refreshDevices();  // a reader plugged in: appended, the others keep their numbers
                listNames();
                break;
            }
        }
        return true;
    }

    void setHeldNotice(int reader)
    {
        heldNoticeReader_ = reader;
        shared_->heldElsewhere = reader >= 0;
    }

    void noticeHeldCard(int reader, CardState state)
    {
        const bool held = state == CardState::Exclusive || state == CardState::InUse;
        if (held && lastState_[size_t(reader)] == CardState::Empty && !cardShown_ && heldNoticeReader_ < 0) {
            setHeldNotice(reader);
            emit statusChanged(QStringLiteral("Karte wird von einem anderen Programm verwendet ..."));
        } else if (reader == heldNoticeReader_ && state == CardState::Empty) {
            setHeldNotice(-1);
            emit statusChanged(QStringLiteral("Bitte Karte einlegen..."));
        }
    }

    void readCard(Reader& device)
    {
        if (device.connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive) != 0)
            return;  // silent: not tried again until the card comes back
        ReaderTransmitter reader(device);
        CountingTransmitter counted(reader, shared_->cancelled,
                                    [this](int commands) { emit progress(commands, kCommandsOfAFullRead); });
        card_.device = &counted;
        cardShown_ = false;
        emit readStarted();
        emit progress(0, kCommandsOfAFullRead);

        ReadingObserver observer;
        observer.stepStarted = [this](ReadStep step) { emit statusChanged(stepStatus(step)); };
        observer.partRead = [this](const CardSnapshot& part) {
            emit partRead(std::make_shared<const CardSnapshot>(part));
        };
        auto card = std::make_shared<CardSnapshot>(readCardSnapshot(card_, observer));
        card->finished = true;
        // The card is released at once: every later command works from what
        // was read, and the card stays free for other programs (a user's
        // signing or ID card in the same reader, for one).
        card_.device = nullptr;
        device.disconnect(SCARD_LEAVE_CARD);
        if (shared_->cancelled)
            return;  // the session ends: nothing merged, nothing told
        if (card->complete())
            mergeWithArchive(*card, shared_->useArchive, dataFolder_, decimalSeparator_, &shared_->cancelled);
        cardShown_ = card->isGeldKarte;
        emit readFinished(card);
    }

    std::string dataFolder_;
    std::shared_ptr<CardSession::Shared> shared_;
    char decimalSeparator_;
    std::unique_ptr<ReaderManager> readers_;  // none when PC/SC could not be opened
    // The card's commands go through one object for the whole run: it knows
    // what the last card read had selected.
    GeldKarte card_;
    std::array<CardState, kMaxReaders> lastState_;
    bool serviceLost_ = false;
    bool cardShown_ = false;      // the last read was a GeldKarte, and it is still in
    int heldNoticeReader_ = -1;   // the reader whose card another program holds, as the status says
    QTimer* timer_ = nullptr;
};

CardSession::CardSession(std::string dataFolder, QObject* parent)
    : QObject(parent)
    , dataFolder_(std::move(dataFolder))
{
    qRegisterMetaType<zentavo::CardSnapshotPtr>();
}

CardSession::~CardSession()
{
    stop();
}

void CardSession::start(const std::string& pcscLibrary, bool cycle, int tickMs)
{
    if (thread_)
        return;
    if (shared_->cancelled) {
        // Started again after a stop: a fresh start, the archive option kept.
        const bool useArchive = shared_->useArchive;
        shared_ = std::make_shared<Shared>();
        shared_->useArchive = useArchive;
    }
    thread_ = new QThread;
    thread_->setObjectName("cardSession");
    worker_ = new SessionWorker(dataFolder_, shared_, decimalSeparator());
    worker_->moveToThread(thread_);
    connect(worker_, &SessionWorker::started, this, &CardSession::started);
    connect(worker_, &SessionWorker::statusChanged, this, &CardSession::statusChanged);
    connect(worker_, &SessionWorker::readStarted, this, &CardSession::readStarted);
    connect(worker_, &SessionWorker::progress, this, &CardSession::progress);
    connect(worker_, &SessionWorker::partRead, this, &CardSession::partRead);
    connect(worker_, &SessionWorker::readFinished, this, &CardSession::readFinished);
    connect(worker_, &SessionWorker::cardRemoved, this, &CardSession::cardRemoved);
    connect(worker_, &SessionWorker::serviceLost, this, &CardSession::serviceLost);
    connect(worker_, &SessionWorker::cycleDone, this, &CardSession::cycleDone);
    connect(worker_, &SessionWorker::merged, this, &CardSession::merged);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
    SessionWorker* worker = worker_;
    QMetaObject::invokeMethod(
        worker_, [worker, pcscLibrary, cycle, tickMs] { worker->begin(pcscLibrary, cycle, tickMs); },
        Qt::QueuedConnection);
}

bool CardSession::stop(int waitMs)
{
    if (!thread_)
        return true;
    shared_->cancelled = true;
    // The worker ends itself on its thread, also when it is waited for in
    // vain; the thread then frees the worker, and the thread object is freed
    // on this thread: here, or once it has ended when stop gives up on it.
    SessionWorker* worker = worker_;
    QThread* thread = thread_;
    worker_ = nullptr;
    thread_ = nullptr;
    // No signal of the worker reaches anyone any more: cut here, while the
    // worker is certainly alive, not after a wait in vain, when its thread
    // may be freeing it at that very moment.
    QObject::disconnect(worker, nullptr, this, nullptr);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QMetaObject::invokeMethod(worker, &SessionWorker::finish, Qt::QueuedConnection);
    if (!thread->wait(QDeadlineTimer(waitMs)))
        return false;  // a PC/SC call that never returns: whatever the worker still does ends with it
    delete thread;  // its deleteLater, if already posted, goes with it
    return true;
}

void CardSession::pollNow()
{
    if (worker_)
        QMetaObject::invokeMethod(worker_, &SessionWorker::poll, Qt::QueuedConnection);
}

void CardSession::readAgain()
{
    if (worker_)
        QMetaObject::invokeMethod(worker_, &SessionWorker::forgetCards, Qt::QueuedConnection);
}

void CardSession::remerge(CardSnapshotPtr card, bool useArchive)
{
    if (worker_)
        QMetaObject::invokeMethod(
            worker_, [worker = worker_, card, useArchive] { worker->remerge(card, useArchive); }, Qt::QueuedConnection);
}

QStringList CardSession::readerNames() const
{
    std::lock_guard lock(shared_->namesLock);
    return shared_->readerNames;
}

}  // namespace zentavo::ui

#include "CardSession.moc"
