// The status thread through the real pcscd: insertion and removal reach the
// owner's thread, our own connection stays silent, suspension holds it.

#include "cardreader/ReaderManager.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

using namespace zentavo;
using namespace std::chrono_literals;

namespace {

// Plays the window thread: notifications queue up here and run only when
// the test pumps, while the status thread waits until its one has run.
class MainThread {
public:
    void post(std::function<void()> fn)
    {
        {
            std::lock_guard<std::mutex> l(m_);
            queue_.push_back(std::move(fn));
        }
        cv_.notify_all();
    }

    // Runs queued notifications until pred() holds or the time is up.
    bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!pred()) {
            std::unique_lock<std::mutex> l(m_);
            if (!cv_.wait_until(l, deadline, [&] { return !queue_.empty(); }))
                return pred();
            auto fn = std::move(queue_.front());
            queue_.pop_front();
            l.unlock();
            fn();
        }
        return true;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

struct Event {
    std::string kind;
    int index;
    int state;
    bool operator==(const Event&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const Event& e)
    {
        return o << e.kind << "(" << e.index << ", " << e.state << ")";
    }
};

class TheStatusThread : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(testkit::Harness::get().port, 0);
        pcsc = std::make_unique<ReaderManager>(Scope::User);
        ASSERT_TRUE(pcsc->active());
        pcsc->ownerPoster = [this](std::function<void()> fn) { main.post(std::move(fn)); };
        pcsc->onCardPresent = [this](Reader& d, CardState state) {
            events.push_back({"present", d.index(), int(state)});
        };
        pcsc->onCardRemoved = [this](Reader& d) { events.push_back({"removed", d.index(), 0}); };
    }

    bool waitForEvents(size_t n, std::chrono::milliseconds timeout = 10s)
    {
        return main.pumpUntil([&] { return events.size() >= n; }, timeout);
    }

    MainThread main;
    std::vector<Event> events;  // only touched on the test's (main) thread
    std::unique_ptr<ReaderManager> pcsc;
};

TEST_F(TheStatusThread, ReportsInsertionAndRemovalOfASelectedReader)
{
    Reader& d = *pcsc->devices(1);
    pcsc->selectDevice(d, true);
    ASSERT_TRUE(waitForEvents(1));  // a newly watched reader reports what it holds: nothing
    EXPECT_EQ(events[0], (Event{"removed", 1, 0}));
    {
        testkit::SimCard card("generic-t1.card", 1);
        ASSERT_TRUE(waitForEvents(2));
        EXPECT_EQ(events[1], (Event{"present", 1, 3}));
        EXPECT_EQ(d.cardState(), CardState::Free);
    }
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(events[2], (Event{"removed", 1, 0}));
    EXPECT_EQ(d.cardState(), CardState::Empty);
    EXPECT_EQ(events.size(), 3u);
}

// pcscd does not wake a status wait when only the sharing of a card changes,
// so these tests connect first and then start watching the reader, which
// makes the first wait report the card with its sharing at once.
TEST_F(TheStatusThread, OurOwnExclusiveConnectIsNotReported)
{
    testkit::SimCard card("generic-t1.card", 0);
    ASSERT_TRUE(card.waitPresent());
    Reader& d = *pcsc->devices(0);
    ASSERT_EQ(d.connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), 0u);
    pcsc->selectDevice(d, true);
    EXPECT_FALSE(waitForEvents(1, 1500ms)) << "our own connect reported";
    EXPECT_EQ(d.cardState(), CardState::Exclusive);
    EXPECT_EQ(pcsc->statusThread()->marker(0), ConnectionMarker::None) << "the marker holds for one pass only";
    EXPECT_EQ(pcsc->devices(1)->cardState(), CardState::Unknown) << "the unselected reader is not watched";
}

TEST_F(TheStatusThread, AnotherProgramsExclusiveConnectIsReported)
{
    testkit::SimCard card("generic-t1.card", 0);
    ASSERT_TRUE(card.waitPresent());
    testkit::OtherProgram other(card.readerName(), SCARD_SHARE_EXCLUSIVE);
    ASSERT_EQ(other.result(), SCARD_S_SUCCESS);
    pcsc->selectDevice(*pcsc->devices(0), true);
    EXPECT_TRUE(waitForEvents(1));
    other.letGo();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Event{"present", 0, 1}));
    EXPECT_EQ(pcsc->devices(0)->cardState(), CardState::Exclusive);
}

TEST_F(TheStatusThread, WatchesNothingUntilAReaderIsSelected)
{
    testkit::SimCard card("generic-t1.card", 0);
    ASSERT_TRUE(card.waitPresent());
    EXPECT_FALSE(waitForEvents(1, 1500ms));
    EXPECT_EQ(pcsc->devices(0)->cardState(), CardState::Unknown);
}

TEST_F(TheStatusThread, ASuspendedThreadDeliversNothingUntilResumed)
{
    pcsc->selectDevice(*pcsc->devices(0), true);
    pcsc->suspendThread();
    pcsc->suspendThread();  // suspensions nest
    testkit::SimCard card("generic-t1.card", 0);
    ASSERT_TRUE(card.waitPresent());
    EXPECT_FALSE(waitForEvents(1, 1500ms));
    pcsc->resumeThread();
    EXPECT_FALSE(waitForEvents(1, 1000ms)) << "one suspension is still open";
    pcsc->resumeThread();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events[0], (Event{"present", 0, 3}));
    EXPECT_FALSE(waitForEvents(2, 1000ms)) << "one change, one notification";
}

TEST_F(TheStatusThread, AManagerDestroyedWhileItsThreadWaitsEndsAtOnce)
{
    pcsc->selectDevice(*pcsc->devices(0), true);
    ASSERT_TRUE(waitForEvents(1));
    std::this_thread::sleep_for(200ms);  // the thread is now blocked in its wait
    auto destroyed = std::async(std::launch::async, [this] { pcsc.reset(); });
    EXPECT_EQ(destroyed.wait_for(5s), std::future_status::ready);
}

TEST_F(TheStatusThread, AManagerDestroyedWhileANotificationWaitsForTheMainThreadEndsAtOnce)
{
    pcsc->selectDevice(*pcsc->devices(0), true);
    std::this_thread::sleep_for(300ms);  // the first notification now waits in the queue
    auto destroyed = std::async(std::launch::async, [this] { pcsc.reset(); });
    EXPECT_EQ(destroyed.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(main.pumpUntil([] { return false; }, 200ms) == false);
    EXPECT_TRUE(events.empty()) << "a notification left in the queue finds the manager gone";

    ReaderManager suspended(Scope::User);  // and one whose thread is suspended for good, as the program keeps it
    suspended.suspendThread();
}

}  // namespace
