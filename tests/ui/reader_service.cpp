// Readers and the PC/SC service coming and going while the program runs:
// pcscd restarted (as a package upgrade does), a reader plugged in later.

#include "system/SettingsFile.h"
#include "tests/testkit/testkit.h"
#include "tests/ui/qt_print.h"
#include "ui/MainWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace zentavo;
using namespace zentavo::ui;

namespace {

struct Program {
    explicit Program(const std::string& pcscLibrary = kPcscLiteLibrary)
    {
        settings = std::make_unique<SettingsFile>(dir.file("zvm.ini"));
        window = std::make_unique<MainWindow>(*settings, dir.path() + "/", "Zentavo V1.63");
        QObject::connect(window.get(), &MainWindow::statusShown, [this](const QString& s) { statuses << s; });
        window->showNotice = [](const QString&, const QString&, NoticeKind, QWidget*) {};
        window->createReaderManager(pcscLibrary);
        window->checkReaderAtStartup();
        window->pollTimer->stop();  // ticked by hand
    }

    // Ticks every 100 ms until the status shows text, or the time is up.
    bool tickUntilStatus(const QString& text, int ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            window->tick();
            if (!statuses.isEmpty() && statuses.last() == text)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    testkit::TempDir dir;
    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<MainWindow> window;
    QStringList statuses;
};

TEST(ReaderService, ARestartedPcscdIsNoticedAndCardsAreReadAsBefore)
{
    testkit::PrivatePcscd pcscd;
    testkit::SimCard card("geldkarte-eur.card", pcscd);
    ASSERT_TRUE(card.waitPresent());
    Program p;
    ASSERT_TRUE(p.window->readerManager);
    p.window->tick();
    ASSERT_EQ(p.window->cardDataList->count(), 13);
    Reader* reader = p.window->readerManager->devices(0);

    pcscd.stop();
    ASSERT_TRUE(p.tickUntilStatus(QString::fromUtf8("Der PC/SC-Dienst ist nicht erreichbar ...")));
    EXPECT_EQ(p.window->cardDataList->count(), 0) << "nothing is shown that cannot be read again";
    EXPECT_FALSE(p.window->exportAction->isEnabled());

    pcscd.restart();
    ASSERT_TRUE(p.tickUntilStatus(QString::fromUtf8("Guthaben: 264,92 DM"))) << p.statuses.join(" / ").toStdString();
    const int back = p.statuses.lastIndexOf("Bitte Karte einlegen...");
    EXPECT_GT(back, p.statuses.indexOf(QString::fromUtf8("Der PC/SC-Dienst ist nicht erreichbar ...")));
    EXPECT_EQ(p.window->cardDataList->count(), 13) << "the card is read again without a restart";
    EXPECT_EQ(p.window->readerManager->devices(0), reader) << "the reader keeps its place";
}

TEST(ReaderService, AReaderThatAppearsLaterIsFoundAndItsCardRead)
{
    // pcscd 1.9 takes serial readers (vpcd among them) only when it starts,
    // so the reader comes with a restart of the service, as a package that
    // brings a reader driver would do it.
    testkit::PrivatePcscd pcscd(false);
    Program p;
    ASSERT_TRUE(p.window->readerManager);
    EXPECT_EQ(p.window->readerManager->deviceCount(), 0);
    p.window->tick();
    EXPECT_EQ(p.statuses.last(), "Bitte Karte einlegen...");

    pcscd.restart(true);
    testkit::SimCard card("geldkarte-eur.card", pcscd);
    ASSERT_TRUE(card.waitPresent());
    ASSERT_TRUE(p.tickUntilStatus(QString::fromUtf8("Guthaben: 264,92 DM"))) << p.statuses.join(" / ").toStdString();
    EXPECT_EQ(p.window->readerManager->deviceCount(), 2);
}

// Without a restart, a reader list that grows between two ticks (a USB
// reader plugged in) makes new devices at the end; the stand-in pcsc-lite
// changes its list, which the real service cannot be made to do here.
TEST(ReaderService, ReadersPluggedInJoinTheListWhichOnlyGrows)
{
    setenv("FAKE_PCSC_READERS", "Leser A||", 1);
    Program p(FAKE_PCSC);
    ASSERT_TRUE(p.window->readerManager);
    ASSERT_EQ(p.window->readerManager->deviceCount(), 1);
    Reader* first = p.window->readerManager->devices(0);

    setenv("FAKE_PCSC_READERS", "Leser B|Leser A||", 1);
    p.window->tick();
    ASSERT_EQ(p.window->readerManager->deviceCount(), 2);
    EXPECT_EQ(p.window->readerManager->devices(0), first) << "reader numbers stay";
    EXPECT_EQ(p.window->readerManager->devices(1)->name(), "Leser B");

    setenv("FAKE_PCSC_READERS", "Leser B||", 1);  // A unplugged
    p.window->tick();
    EXPECT_EQ(p.window->readerManager->deviceCount(), 2);
    unsetenv("FAKE_PCSC_READERS");
}

}  // namespace
