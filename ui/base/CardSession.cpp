#include "ui/base/CardSession.h"

#include "session/PcscReaders.h"
#include "ui/base/Convert.h"

#include <QMetaObject>
#include <QTimer>

#include <mutex>

namespace zentavo::ui {

// Where the cycle's reports go: the session, until its stop() cuts the link.
struct ReportLink {
    std::mutex lock;
    CardSession* session = nullptr;
};

namespace {

// The cycle's reports, each emitted as the session's signal on the session's
// own thread, in the order they came.
class SessionReports : public CycleReports {
public:
    explicit SessionReports(std::shared_ptr<ReportLink> link)
        : link_(std::move(link))
    { }

    void started(bool available, int readers) override
    {
        toSession([=](CardSession& s) { emit s.started(available, readers); });
    }
    void status(const std::string& text) override
    {
        toSession([text = QString::fromStdString(text)](CardSession& s) { emit s.statusChanged(text); });
    }
    void readStarted() override
    {
        toSession([](CardSession& s) { emit s.readStarted(); });
    }
    void progress(int commands, int expected) override
    {
        toSession([=](CardSession& s) { emit s.progress(commands, expected); });
    }
    void partRead(CardSnapshotPtr card) override
    {
        toSession([card](CardSession& s) { emit s.partRead(card); });
    }
    void readFinished(CardSnapshotPtr card) override
    {
        toSession([card](CardSession& s) { emit s.readFinished(card); });
    }
    void cardRemoved() override
    {
        toSession([](CardSession& s) { emit s.cardRemoved(); });
    }
    void serviceLost() override
    {
        toSession([](CardSession& s) { emit s.serviceLost(); });
    }
    void cycleDone() override
    {
        toSession([](CardSession& s) { emit s.cycleDone(); });
    }
    void merged(CardSnapshotPtr card) override
    {
        toSession([card](CardSession& s) { emit s.merged(card); });
    }

private:
    template <typename Emit>
    void toSession(Emit emitIt)
    {
        // Under the link's lock: stop() cuts it before the session may go.
        std::lock_guard lock(link_->lock);
        if (CardSession* session = link_->session)
            QMetaObject::invokeMethod(
                session, [session, emitIt] { emitIt(*session); }, Qt::QueuedConnection);
    }

    std::shared_ptr<ReportLink> link_;
};

}  // namespace

// The cycle on its thread, with the timer that wakes it.
class CardSession::Host : public QObject {
public:
    Host(const std::string& dataFolder, std::shared_ptr<CycleState> state, std::shared_ptr<ReportLink> link,
         ArchiveFormat archiveFormat)
        : reports_(std::move(link))
        , cycle_(dataFolder, archiveFormat, reports_, std::move(state), [this](std::function<void()> run) {
            QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
        })
    { }

    ReadingCycle& cycle() { return cycle_; }

    void begin(const OpenReaders& openReaders, bool watch, int tickMs)
    {
        std::unique_ptr<CardReaders> readers = openReaders();
        const bool any = readers != nullptr;
        cycle_.begin(std::move(readers), watch);
        if (!any || !watch)
            return;  // looked at by hand, only the hand looks
        // The status thread wakes the cycle at once; the tick stays as the fallback.
        timer_ = new QTimer(this);
        timer_->setInterval(tickMs);
        connect(timer_, &QTimer::timeout, this, [this] { cycle_.poll(); });
        timer_->start();
    }

    // The session's end, on the cycle's own thread: the timer and the readers
    // (with every context and pcscd's status thread) go where they were made,
    // then the thread's event loop ends. Whatever is queued behind it is
    // dropped with the host.
    void finish()
    {
        delete timer_;
        timer_ = nullptr;
        cycle_.end();
        thread()->quit();
    }

private:
    SessionReports reports_;
    ReadingCycle cycle_;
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

void CardSession::start(OpenReaders openReaders, bool cycle, int tickMs)
{
    if (thread_)
        return;
    if (state_->cancelled) {
        // Started again after a stop: a fresh start, the archive option kept.
        const bool useArchive = state_->useArchive;
        state_ = std::make_shared<CycleState>();
        state_->useArchive = useArchive;
    }
    link_ = std::make_shared<ReportLink>();
    link_->session = this;
    thread_ = new QThread;
    thread_->setObjectName("cardSession");
    host_ = new Host(dataFolder_, state_, link_, archiveFormat());
    host_->moveToThread(thread_);
    connect(thread_, &QThread::finished, host_, &QObject::deleteLater);
    thread_->start();
    Host* host = host_;
    QMetaObject::invokeMethod(
        host_, [host, openReaders = std::move(openReaders), cycle, tickMs] { host->begin(openReaders, cycle, tickMs); },
        Qt::QueuedConnection);
}

bool CardSession::stop(int waitMs)
{
    if (!thread_)
        return true;
    state_->cancelled = true;
    // No report reaches this session any more: cut now, while the cycle
    // certainly lives, not after a wait in vain.
    {
        std::lock_guard lock(link_->lock);
        link_->session = nullptr;
    }
    // The host ends itself on its thread, also when it is waited for in
    // vain; the thread then frees the host, and the thread object is freed on
    // this thread: here, or once it has ended when stop gives up on it.
    Host* host = host_;
    QThread* thread = thread_;
    host_ = nullptr;
    thread_ = nullptr;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QMetaObject::invokeMethod(
        host, [host] { host->finish(); }, Qt::QueuedConnection);
    if (!thread->wait(QDeadlineTimer(waitMs)))
        return false;  // a PC/SC call that never returns: whatever the cycle still does ends with it
    delete thread;     // its deleteLater, if already posted, goes with it
    return true;
}

void CardSession::pollNow()
{
    if (Host* host = host_)
        QMetaObject::invokeMethod(
            host, [host] { host->cycle().poll(); }, Qt::QueuedConnection);
}

void CardSession::readAgain()
{
    if (Host* host = host_)
        QMetaObject::invokeMethod(
            host, [host] { host->cycle().readAgain(); }, Qt::QueuedConnection);
}

void CardSession::remerge(CardSnapshotPtr card, bool useArchive)
{
    if (Host* host = host_)
        QMetaObject::invokeMethod(
            host, [host, card, useArchive] { host->cycle().remerge(card, useArchive); }, Qt::QueuedConnection);
}

QStringList CardSession::readerNames() const
{
    QStringList names;
    for (const std::string& name : state_->readerNames())
        names << QString::fromStdString(name);
    return names;
}

}  // namespace zentavo::ui
