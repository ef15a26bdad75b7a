// One copy per user: a second start asks the first copy to come forward and ends.

#include "tests/testkit/testkit.h"
#include "ui/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zentavo::ui;

namespace {

// The process id keeps instances of separately running test processes apart.
QString uniqueName()
{
    return QString("zentavo-test-%1").arg(QCoreApplication::applicationPid());
}

TEST(SingleInstance, ASecondCopyAsksTheFirstToRaiseItsWindow)
{
    qputenv("XDG_ACTIVATION_TOKEN", "");
    SingleInstance first(uniqueName());
    ASSERT_TRUE(first.TryBecomeFirst());
    int raised = 0;
    first.OnRaiseRequest = [&] { ++raised; };

    // secondWasFirst starts true, so a second copy that never got to ask still fails the
    // expectation.
    std::atomic<bool> secondWasFirst{true}, done{false};
    // The second copy runs on another thread because the first one receives the request through
    // this thread's event loop.
    std::thread secondCopy([&] {
        qputenv("XDG_ACTIVATION_TOKEN", "token-42");
        SingleInstance second(uniqueName());
        secondWasFirst = second.TryBecomeFirst();
        if (!secondWasFirst)
            second.AskFirstToRaise();
        done = true;
    });
    QElapsedTimer t;
    t.start();
    // Events are handled in slices of up to 50 ms for at most 5 s, until the second copy has
    // finished asking.
    while (!done && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    secondCopy.join();
    EXPECT_FALSE(secondWasFirst);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), "token-42") << "the desktop's token reaches the first copy";
}

// The real program: a second start ends at once with exit code 0 and leaves
// the first copy running.
TEST(SingleInstance, TheSecondProgramEndsWithExitCodeZero)
{
    // The two programs get their own data and runtime folders, which hold the lock file, and the
    // offscreen platform.
    testkit::TempDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZENTAVO_HOME", QString::fromStdString(dir.path()) + "/");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess first, second;
    for (QProcess* p : {&first, &second})
        p->setProcessEnvironment(env);
    first.start(ZENTAVO_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted());
    // Wait until the first copy holds the lock.
    QElapsedTimer t;
    t.start();
    // Without this wait the second copy could start before the first holds the lock, and both
    // would run. The wait gives up after 10 s.
    while (t.elapsed() < 10000 && !QFile::exists(QString::fromStdString(dir.path()) + "/" + SingleInstance::kName + ".lock"))
        QThread::msleep(50);
    second.start(ZENTAVO_PROGRAM, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The first copy must survive the second start, and it is ended only afterwards.
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(5000);
}

}  // namespace
