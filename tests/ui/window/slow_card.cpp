// A card behind a slow reader (30 ms for every answer, as a contact reader
// at its default speed takes): the card is read on the session's thread, so
// the window goes on answering, and closing it mid-read neither hangs nor
// leaves anything half done.

#include "tests/ui/window_parts.h"
#include "tests/ui/by_hand.h"
#include "tests/ui/card_window.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace zentavo;
using namespace zentavo::ui;
using testkit::CardWindow;
using testkit::SimCard;

namespace {

const std::vector<std::string> kSlowReader = {"--delay", "30"};
// Slow enough that the logs are still being read when the window closes,
// however late a loaded machine's window takes the news that they began.
const std::vector<std::string> kVerySlowReader = {"--delay", "150"};
constexpr const char* kArchive = "0012345678_76050101.txt";

using SlowCard = CardWindow;

TEST_F(SlowCard, TheWindowAnswersWhileTheCardIsRead)
{
    card = std::make_unique<SimCard>("geldkarte-eur.card", 0, kSlowReader);
    ASSERT_TRUE(card->waitPresent());
    writeSettings("[FORM]\r\ndm = 0\r\n");  // shown in EUR until the click during the read
    open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->resize(640, 460);

    int ticksWhileReading = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ticksWhileReading += window->reading() ? 1 : 0; });
    timer.start();
    bool resizedWhileReading = false;
    int progressShown = 0;
    bool busyWhileReading = false;
    QString statusAfterClick, hintAfterClick;
    QObject::connect(&window->session(), &CardSession::progress, [&](int commands, int) {
        progressShown = std::max(progressShown, testkit::partsOf(*window).readProgress->value());
        if (commands == 10)
            window->resize(700, 500);  // the user drags the window's corner
        if (commands == 20) {
            // The logs are being read: the whole program shows it is busy,
            // and a currency switch changes amounts, not the status line.
            busyWhileReading =
                QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            const QString before = testkit::partsOf(*window).statusLine->fullText();
            testkit::partsOf(*window).dmButton->click();
            statusAfterClick = testkit::partsOf(*window).statusLine->fullText() == before ? "kept" : "changed";
            hintAfterClick = testkit::partsOf(*window).statusHint->text();
        }
    });
    struct ResizeWatch : QObject {
        MainWindow* window;
        bool* seen;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Resize && window->reading())
                *seen = true;
            return false;
        }
    } watch;
    watch.window = window.get();
    watch.seen = &resizedWhileReading;
    window->installEventFilter(&watch);

    QSignalSpy finished(&window->session(), &CardSession::readFinished);
    window->session().pollNow();
    ASSERT_TRUE(finished.wait(30000));
    window->removeEventFilter(&watch);

    EXPECT_EQ(window->lastReadEnd(), ReadEnd::Complete);
    EXPECT_GT(ticksWhileReading, 10) << "the window's timers ran during the read";
    EXPECT_TRUE(resizedWhileReading) << "a resize was taken during the read";
    EXPECT_EQ(window->size(), QSize(700, 500));
    EXPECT_GT(progressShown, 0) << "the progress bar moved";
    EXPECT_FALSE(testkit::partsOf(*window).readProgress->isVisible()) << "and is gone once the read ended";
    EXPECT_TRUE(busyWhileReading) << "the busy cursor over the whole program";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "and gone after the read";
    EXPECT_EQ(statusAfterClick, "kept") << "the reading step stays in the status line";
    EXPECT_TRUE(hintAfterClick.isEmpty()) << "no \"no transactions\" while the logs are read";
    EXPECT_TRUE(testkit::partsOf(*window).statusLine->fullText().contains("Guthaben: 264,92 DM"))
        << "the read ended in the currency clicked";
}

// Closing the window in the middle of a read ends the read at its next
// command: the card is let go at once and nothing is merged or written.
TEST_F(SlowCard, ClosingTheWindowMidReadLetsTheCardGoAndWritesNothing)
{
    std::ofstream(dir.file(kArchive), std::ios::binary) << "01;0;08;01;2003;12;31;07;2.85;47.15;0;\r\n";
    const std::string archiveBefore = testkit::readFile(dir.file(kArchive));
    card = std::make_unique<SimCard>("geldkarte-eur.card", 0, kVerySlowReader);
    ASSERT_TRUE(card->waitPresent());
    open();

    window->session().pollNow();
    // The card data is on the page: the logs are being read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return testkit::partsOf(*window).cardDataList->count() == 13; }, 30000));

    QElapsedTimer t;
    t.start();
    window->close();
    // Not a speed goal: a read that ran on, or a PC/SC call waited for, would take seconds.
    EXPECT_LT(t.elapsed(), 1000) << "closing does not wait for the read";
    // The card logs each command as it comes in. Once the close has waited
    // for the session to end, nothing more may come; had it given up waiting,
    // at most the one command already on its way.
    const size_t commandsAtClose = card->log().size();
    QTest::qWait(300);
    EXPECT_LE(card->log().size(), commandsAtClose + 1) << "no command begun after the close";
    EXPECT_EQ(testkit::readFile(dir.file(kArchive)), archiveBefore) << "nothing merged";

    // Let go: a session started anew gets the card at once.
    testkit::startByHand(*window);
    testkit::lookAtReaders(*window);
    EXPECT_EQ(window->lastReadEnd(), ReadEnd::Complete);
}

}  // namespace

namespace {

// pcscd tells the session of a card put in or taken out: it is read (and
// let go) at once, not at the next tick, which here would come in an hour.
TEST(CardSessionAlone, ACardPutInOrTakenOutWakesTheSession)
{
    ASSERT_NE(testkit::Harness::get().port, 0);
    testkit::TempDir dir;
    SimCard card("geldkarte-eur.card", 0, {"--out"});
    CardSession session(dir.path() + "/");
    QSignalSpy started(&session, &CardSession::started);
    QSignalSpy finished(&session, &CardSession::readFinished);
    QSignalSpy removed(&session, &CardSession::cardRemoved);
    session.start(pcscReadersOpener(), true, 3600 * 1000);
    ASSERT_TRUE(started.wait(10000));
    ASSERT_TRUE(started.at(0).at(0).toBool());
    QTest::qWait(300);  // once the session looks, it has looked at the empty readers

    card.insert();
    ASSERT_TRUE(finished.wait(20000)) << "read without a tick";
    const auto read = finished.at(0).at(0).value<CardSnapshotPtr>();
    EXPECT_TRUE(read->complete());
    EXPECT_EQ(read->purseAccount.accountNumber, "0012345678");

    card.pull();
    EXPECT_TRUE(removed.wait(20000)) << "taken out, noticed without a tick";
    EXPECT_TRUE(session.stop());
}

}  // namespace
