// One copy per user: a second start asks the first copy to come forward and ends.

#include "tests/testkit/testkit.h"
#include "ui/window/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zentavo::ui;

namespace {

namespace fs = std::filesystem;

// The process id makes the name differ between test runs at the same time, so they never meet each
// other's socket.
QString uniqueName()
{
    return QString("zentavo-test-%1").arg(QCoreApplication::applicationPid());
}

TEST(SingleInstance, ASecondCopyAsksTheFirstToRaiseItsWindow)
{
    qputenv("XDG_ACTIVATION_TOKEN", "");
    SingleInstance first(uniqueName());
    ASSERT_TRUE(first.tryBecomeFirst());
    int raised = 0;
    QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });

    // secondWasFirst starts true, so a thread that never reaches tryBecomeFirst leaves the
    // expectation failing; done lets the wait stop early.
    std::atomic<bool> secondWasFirst{true}, done{false};
    // The thread is in the same process, so this second copy is a second SingleInstance object
    // with the same name.
    std::thread secondCopy([&] {
        qputenv("XDG_ACTIVATION_TOKEN", "token-42");
        SingleInstance second(uniqueName());
        secondWasFirst = second.tryBecomeFirst();
        if (!secondWasFirst)
            second.askFirstToRaise();
        done = true;
    });
    QElapsedTimer t;
    t.start();
    // The first instance can only accept and answer the request while events are processed, so
    // events run in slices of up to 50 ms for at most 5 seconds.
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
    testkit::TempDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZENTAVO_HOME", QString::fromStdString(dir.path()) + "/");
    // The runtime folder is the temporary folder, so the lock file turns up where the loop below
    // looks for it; offscreen needs no display.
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
    // The second start has to come after the first holds the lock; after 10 seconds without the
    // lock file the test goes on anyway.
    while (t.elapsed() < 10000 &&
           !QFile::exists(QString::fromStdString(dir.path()) + "/" + SingleInstance::kName + ".lock"))
        QThread::msleep(50);
    second.start(ZENTAVO_PROGRAM, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(5000);
}

// A copy that was killed leaves no lock behind: the next start is the first.
TEST(SingleInstance, AKilledCopyLeavesTheWayFree)
{
    testkit::TempDir dir;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // This process's own runtime folder is changed too, because the SingleInstance objects below
    // must meet the program's lock there.
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir.path()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZENTAVO_HOME", QString::fromStdString(dir.path()) + "/");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(ZENTAVO_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted());
    // Until the program holds the lock, this copy would be the first.
    bool held = false;
    QElapsedTimer t;
    t.start();
    while (!held && t.elapsed() < 10000) {
        // A temporary instance with the default name tries each round and is destroyed at the end
        // of the statement; its failing means the program holds the lock.
        held = !SingleInstance().tryBecomeFirst();
        QThread::msleep(20);
    }
    ASSERT_TRUE(held);
    ::kill(pid_t(first.processId()), SIGKILL);
    first.waitForFinished(5000);
    EXPECT_TRUE(SingleInstance().tryBecomeFirst());
    qputenv("XDG_RUNTIME_DIR", runtime);
}

// The lock and the socket never go to the shared temporary folder, where
// another user's copy would meet them (or remove them).
TEST(SingleInstance, TheLockAndTheSocketLiveInAFolderOnlyTheUserMayEnter)
{
    testkit::TempDir shared;
    ::chmod(shared.path().c_str(), 01777);  // like /tmp
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(shared.path()));
    // The fallback folder is named with the effective user id inside TMPDIR.
    const std::string fallback = shared.file("zentavo-" + std::to_string(::geteuid()));
    const struct {
        const char* name;
        QByteArray runtimeDir;
        QString expectedFolder;
        std::function<bool()> before = [] { return true; };  // false: not for this user
    } cases[] = {
        {"the desktop's runtime folder", QByteArray::fromStdString(shared.file("run")),
         QString::fromStdString(shared.file("run"))},
        {"no runtime folder", QByteArray(), QString::fromStdString(fallback)},
        {"a runtime folder anyone may enter", QByteArray::fromStdString(shared.path()),
         QString::fromStdString(fallback)},
        {"the fallback's name taken by another user", QByteArray(), QString::fromStdString(fallback + "-1"),
         [&] {
             // Only root can make a folder that is another user's.
             return ::geteuid() == 0 && fs::remove_all(fallback) && ::mkdir(fallback.c_str(), 0700) == 0 &&
                 ::chown(fallback.c_str(), 65534, 65534) == 0;
         }},
        {"the fallback's name taken by a file", QByteArray(), QString::fromStdString(fallback + "-1"),
         [&] {
             // Both the fallback and its "-1" variant are cleared, whatever earlier cases left,
             // and a plain file then takes the fallback's name.
             fs::remove_all(fallback);
             fs::remove_all(fallback + "-1");
             std::ofstream(fallback) << "not a folder";
             return true;
         }},
    };
    ::mkdir(shared.file("run").c_str(), 0700);
    // The cases run in order in one process, and each instance is destroyed before the next case
    // changes the environment.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.before())
            continue;
        // An empty runtime folder in a case means the variable is unset, not set to an empty
        // value.
        if (c.runtimeDir.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.runtimeDir);
        SingleInstance instance(uniqueName());
        ASSERT_TRUE(instance.tryBecomeFirst());
        EXPECT_EQ(instance.socketPath(), c.expectedFolder + "/" + uniqueName());
        EXPECT_TRUE(QFile::exists(instance.socketPath())) << "it listens there";
        struct stat st { };
        // In every case the chosen folder, fallback or not, must be mode 0700 and owned by the
        // effective user.
        ASSERT_EQ(::stat(QFile::encodeName(c.expectedFolder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", tmp);
}

// Should the folder ever be opened to others, the first copy still hangs up
// on another user's request.
TEST(SingleInstance, AnotherUsersRequestIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can ask as another user";
    testkit::TempDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
    SingleInstance first(uniqueName());
    ASSERT_TRUE(first.tryBecomeFirst());
    qputenv("XDG_RUNTIME_DIR", saved);
    int raised = 0;
    QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });
    ::chmod(runtime.path().c_str(), 0755);
    ::chmod(QFile::encodeName(first.socketPath()).constData(), 0777);

    // Another user's program, reduced to what it would send.
    const std::string socketPath = first.socketPath().toStdString();
    // The child's exit code reports what happened: 2 means it could not switch user, 3 could not
    // connect, 1 got an answer, 0 saw the connection end without one.
    const pid_t other = ::fork();
    if (other == 0) {
        // The group is dropped first, because once the user id is given up the process could no
        // longer change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address struct starts zeroed and the copy stops one byte short, so the path stays
        // terminated.
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        const char request[] = "raise stolen-token\n";
        (void)!::write(fd, request, sizeof request - 1);
        char answer[8] = {};
        // read returns 0 when the first copy closes the connection without writing, which gives
        // exit code 0.
        const ssize_t n = ::read(fd, answer, sizeof answer);  // "ok\n", or the end when refused
        ::_exit(n > 0 ? 1 : 0);
    }
    int status = -1;
    QElapsedTimer t;
    t.start();
    // Events run while the parent polls with WNOHANG, so the first copy can handle the connection;
    // status stays -1, which WIFEXITED rejects, if the child has not ended within 5 seconds.
    while (t.elapsed() < 5000 && ::waitpid(other, &status, WNOHANG) == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(WIFEXITED(status)) << "the other user's request got no end";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 3: could not connect";
    // A refused request must neither raise the window nor pass on the token it carried.
    EXPECT_EQ(raised, 0);
    EXPECT_NE(qgetenv("XDG_ACTIVATION_TOKEN"), "stolen-token");
}

}  // namespace
