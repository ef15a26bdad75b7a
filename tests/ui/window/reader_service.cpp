// Readers and the PC/SC service coming and going while the program runs:
// pcscd restarted (as a package upgrade does), a reader plugged in later.

#include "tests/ui/window_parts.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/ui/by_hand.h"
#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/qt_print.h"
#include "ui/window/MainWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace zentavo;
using namespace zentavo::ui;

namespace {

struct Program {
    explicit Program(const std::string& pcscLibrary = kPcscLiteLibrary)
    {
        settings = std::make_unique<SettingsFile>(dir.file("zvm.ini"));
        window = std::make_unique<MainWindow>(*settings, dir.path() + "/", "Zentavo V1.63", dialogs);
        QObject::connect(window.get(), &MainWindow::statusShown, [this](const QString& s) { statuses << s; });
        testkit::startByHand(*window, pcscLibrary);  // looked at by hand
    }

    // Ticks every 100 ms until the status shows text, or the time is up.
    bool tickUntilStatus(const QString& text, int ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            testkit::lookAtReaders(*window);
            if (!statuses.isEmpty() && statuses.last() == text)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    QStringList readers() const { return window->session().readerNames(); }

    testkit::TempDir dir;
    std::unique_ptr<SettingsFile> settings;
    testkit::ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    QStringList statuses;
};

TEST(ReaderService, ARestartedPcscdIsNoticedAndCardsAreReadAsBefore)
{
    testkit::PrivatePcscd pcscd;
    testkit::SimCard card("geldkarte-eur.card", pcscd);
    ASSERT_TRUE(card.waitPresent());
    Program p;
    ASSERT_EQ(p.readers().size(), 2) << p.readers().join(" / ").toStdString();
    testkit::lookAtReaders(*p.window);
    ASSERT_EQ(testkit::partsOf(*p.window).cardDataList->count(), 13);
    const QStringList readers = p.readers();

    pcscd.stop();
    ASSERT_TRUE(p.tickUntilStatus(QString::fromUtf8("Der PC/SC-Dienst ist nicht erreichbar ...")));
    EXPECT_EQ(testkit::partsOf(*p.window).cardDataList->count(), 0) << "nothing is shown that cannot be read again";
    EXPECT_FALSE(testkit::partsOf(*p.window).exportAction->isEnabled());

    pcscd.restart();
    ASSERT_TRUE(p.tickUntilStatus(QString::fromUtf8("Guthaben: 264,92 DM"))) << p.statuses.join(" / ").toStdString();
    const int back = p.statuses.lastIndexOf("Bitte Karte einlegen...");
    EXPECT_GT(back, p.statuses.indexOf(QString::fromUtf8("Der PC/SC-Dienst ist nicht erreichbar ...")));
    EXPECT_EQ(testkit::partsOf(*p.window).cardDataList->count(), 13) << "the card is read again without a restart";
    EXPECT_EQ(p.readers(), readers) << "the readers keep their places";
}

TEST(ReaderService, AReaderThatAppearsLaterIsFoundAndItsCardRead)
{
    // pcscd 1.9 takes serial readers (vpcd among them) only when it starts,
    // so the reader comes with a restart of the service, as a package that
    // brings a reader driver would do it.
    testkit::PrivatePcscd pcscd(false);
    Program p;
    EXPECT_EQ(p.readers().size(), 0);
    testkit::lookAtReaders(*p.window);
    EXPECT_EQ(p.statuses.last(), "Bitte Karte einlegen...");

    pcscd.restart(true);
    testkit::SimCard card("geldkarte-eur.card", pcscd);
    ASSERT_TRUE(card.waitPresent());
    ASSERT_TRUE(p.tickUntilStatus(QString::fromUtf8("Guthaben: 264,92 DM"))) << p.statuses.join(" / ").toStdString();
    EXPECT_EQ(p.readers().size(), 2);
}

// Without a restart, a reader list that grows between two ticks (a USB
// reader plugged in) makes new devices at the end; the stand-in pcsc-lite
// changes its list, which the real service cannot be made to do here.
TEST(ReaderService, ReadersPluggedInJoinTheListWhichOnlyGrows)
{
    setenv("FAKE_PCSC_READERS", "Leser A||", 1);
    Program p(FAKE_PCSC);
    ASSERT_EQ(p.readers(), QStringList{"Leser A"});

    setenv("FAKE_PCSC_READERS", "Leser B|Leser A||", 1);
    testkit::lookAtReaders(*p.window);
    EXPECT_EQ(p.readers(), (QStringList{"Leser A", "Leser B"})) << "reader numbers stay";

    setenv("FAKE_PCSC_READERS", "Leser B||", 1);  // A unplugged
    testkit::lookAtReaders(*p.window);
    EXPECT_EQ(p.readers().size(), 2);
    unsetenv("FAKE_PCSC_READERS");
}

}  // namespace

namespace {

// The same with the session's own cycle and pcscd's status thread at work,
// as the program runs: the restart is noticed, and the card read again.
TEST(ReaderService, WithTheStatusThreadAtWorkARestartIsNoticedToo)
{
    testkit::PrivatePcscd pcscd;
    testkit::SimCard card("geldkarte-eur.card", pcscd);
    ASSERT_TRUE(card.waitPresent());
    testkit::TempDir dir;
    SettingsFile settings(dir.file("zvm.ini"));
    testkit::ScriptedDialogs dialogs;
    MainWindow window(settings, dir.path() + "/", "Zentavo V1.63", dialogs);
    QStringList statuses;
    QObject::connect(&window, &MainWindow::statusShown, [&](const QString& s) { statuses << s; });
    auto shows = [&](const QString& text) {
        return QTest::qWaitFor([&] { return !statuses.isEmpty() && statuses.last() == text; }, 20000);
    };
    window.startSession();
    ASSERT_TRUE(shows(QString::fromUtf8("Guthaben: 264,92 DM"))) << statuses.join(" / ").toStdString();

    pcscd.stop();
    ASSERT_TRUE(shows(QString::fromUtf8("Der PC/SC-Dienst ist nicht erreichbar ...")))
        << statuses.join(" / ").toStdString();
    pcscd.restart();
    ASSERT_TRUE(shows(QString::fromUtf8("Guthaben: 264,92 DM"))) << statuses.join(" / ").toStdString();
    EXPECT_EQ(testkit::partsOf(window).cardDataList->count(), 13);
}

}  // namespace
