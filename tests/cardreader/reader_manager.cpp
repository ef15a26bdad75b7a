// The reader manager's creation, reader list, selection and error reports,
// against a stand-in pcsc-lite for what the real pcscd cannot be made to do.

#include "cardreader/ReaderManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using namespace zentavo;

namespace {

// The stand-in reads its settings from the environment at every call.
class FakePcsc : public testing::Test {
protected:
    // Each test starts with FAKE_PCSC_CONTEXTS unset and one reader named "Fake Reader". The
    // reader list takes names separated by "|" and ended by an empty name, so "A|B||" gives two
    // readers.
    void SetUp() override
    {
        unsetenv("FAKE_PCSC_CONTEXTS");
        setReaders("Fake Reader||");
    }
    // Running SetUp again on teardown puts the defaults back, so a test that changed the reader
    // list or the context count leaves nothing for the next test in the same process.
    void TearDown() override { SetUp(); }
    static void setReaders(const char* list) { setenv("FAKE_PCSC_READERS", list, 1); }
};

// One onError call as the error test records it: the reader that failed, the function name passed
// as context, and the PC/SC code.
struct Report {
    Reader* sender;
    std::string context;
    PcscResult code;
};

// Keeps the menu the manager builds in a plain vector, so tests can read captions, radio flags and
// check marks directly. addEntry ignores its int argument and adds every entry unchecked, leaving
// checks to setChecked.
class RecordingMenu : public IReaderMenu {
public:
    struct Entry {
        std::string caption;
        bool radio;
        bool checked;
    };
    std::vector<Entry> entries;

    void clear() override { entries.clear(); }
    void addEntry(const std::string& caption, bool radio, int) override { entries.push_back({caption, radio, false}); }
    int entryCount() const override { return int(entries.size()); }
    std::string caption(int e) const override { return entries[size_t(e)].caption; }
    bool checked(int e) const override { return entries[size_t(e)].checked; }
    void setChecked(int e, bool c) override { entries[size_t(e)].checked = c; }
};

// Every failure during construction must leave an inactive manager with no devices, no status
// thread, and the failure's code in lastError. With "0" contexts the manager itself gets none;
// with "1" the manager gets one and the status thread gets none.
TEST_F(FakePcsc, CreationFailuresLeaveTheManagerInactiveWithTheirCode)
{
    struct {
        const char* name;
        Scope scope;
        const char* library;
        const char* contexts;  // how many contexts the stand-in grants
        ReaderError error;
    } const cases[] = {
        {"library missing", Scope::User, "/nonexistent/libpcsclite.so.1", nullptr, ReaderError::NoLibrary},
        {"an entry point missing", Scope::User, FAKE_PCSC_NOSTATUS, nullptr, ReaderError::NoLibrary},
        {"a scope that is none", Scope(2), FAKE_PCSC, nullptr, ReaderError::BadScope},
        {"no context for the manager", Scope::User, FAKE_PCSC, "0", ReaderError::NoContext},
        {"no context for the status thread", Scope::User, FAKE_PCSC, "1", ReaderError::NoStatusThread},
    };
    // The variable is set or removed for each case, so a count from the previous case never
    // carries over.
    for (const auto& c : cases) {
        if (c.contexts)
            setenv("FAKE_PCSC_CONTEXTS", c.contexts, 1);
        else
            unsetenv("FAKE_PCSC_CONTEXTS");
        ReaderManager pcsc(c.scope, c.library);
        EXPECT_FALSE(pcsc.active()) << c.name;
        EXPECT_EQ(pcsc.lastError(), code(c.error)) << c.name;
        EXPECT_EQ(pcsc.deviceCount(), 0) << c.name;
        EXPECT_EQ(pcsc.statusThread(), nullptr) << c.name;
    }
}

TEST_F(FakePcsc, ADeviceWithoutAStatusContextStaysListedAndAnswersUndetermined)
{
    setenv("FAKE_PCSC_CONTEXTS", "2", 1);  // manager and status thread only
    ReaderManager pcsc(Scope::User, FAKE_PCSC);
    ASSERT_TRUE(pcsc.active());
    // The manager and its thread got their two contexts, so the manager stays active. The
    // NoContext code comes from creating the one device, which found no third context left.
    EXPECT_EQ(pcsc.lastError(), code(ReaderError::NoContext)) << "reported by Reader.Create";
    ASSERT_EQ(pcsc.deviceCount(), 1);
    // A device without a context of its own stays in the list and reports Undetermined rather than
    // being dropped.
    EXPECT_EQ(pcsc.devices(0)->getCardState(), CardState::Undetermined);
}

TEST_F(FakePcsc, NoReaderAtStartIsActiveWithTheListingCode)
{
    // An empty reader list still yields an active manager with no device, and the listing's code
    // is kept as lastError.
    setReaders("");
    ReaderManager pcsc(Scope::User, FAKE_PCSC);
    EXPECT_TRUE(pcsc.active());
    EXPECT_EQ(pcsc.deviceCount(), 0);
    EXPECT_EQ(pcsc.lastError(), PcscResult(SCARD_E_NO_READERS_AVAILABLE));
}

TEST_F(FakePcsc, ReadersDifferingOnlyInCaseAreTwoDevicesButLookupFindsTheFirst)
{
    // "Reader" and "READER" become two devices at indexes 0 and 1. getDevice compares names
    // without letter case and returns the first match, so "READER" and "reader" both find
    // devices(0).
    setReaders("Reader|READER||");
    ReaderManager pcsc(Scope::User, FAKE_PCSC);
    ASSERT_EQ(pcsc.deviceCount(), 2);
    EXPECT_EQ(pcsc.devices(1)->index(), 1);
    EXPECT_EQ(pcsc.getDevice("READER"), pcsc.devices(0));
    EXPECT_EQ(pcsc.getDevice("reader"), pcsc.devices(0));
    EXPECT_EQ(pcsc.getDevice("Other"), nullptr);
    // devices() answers nullptr for any index outside 0 to deviceCount()-1, here 2 and -1.
    EXPECT_EQ(pcsc.devices(2), nullptr) << "outside the list";
    EXPECT_EQ(pcsc.devices(-1), nullptr);
}

TEST_F(FakePcsc, RefreshKeepsUnpluggedReadersAndAppendsNewOnes)
{
    setReaders("A|B||");
    ReaderManager pcsc(Scope::User, FAKE_PCSC);
    ASSERT_EQ(pcsc.deviceCount(), 2);
    // The pointer is kept to show that refresh reuses the existing Reader object at index 1
    // instead of making a new one.
    Reader* b = pcsc.devices(1);

    setReaders("A|C||");  // B unplugged, C plugged in
    // Trace: before the refresh, A is at 0 and B at 1. After the list changes to A and C, A stays
    // present, B stays at 1 marked absent, and C is appended at 2. The count becomes 3 and the
    // status thread's state array gains a third entry named C.
    pcsc.refreshDevices();
    ASSERT_EQ(pcsc.deviceCount(), 3);
    EXPECT_TRUE(pcsc.devices(0)->present());
    EXPECT_EQ(pcsc.devices(1), b) << "devices keep their place";
    EXPECT_FALSE(b->present());
    EXPECT_EQ(pcsc.devices(2)->name(), "C");
    EXPECT_EQ(pcsc.devices(2)->index(), 2);
    ASSERT_EQ(pcsc.statusThread()->entryCount(), 3u);
    EXPECT_STREQ(pcsc.statusThread()->states()[2].szReader, "C");
    EXPECT_FALSE(pcsc.statusThread()->suspended()) << "refresh resumes the thread it paused";
}

// Builds the menu while multiSelect still has its starting value, where entries are not radio
// items. It clicks readers 0 and 2, then switches to single selection and clicks 1; onReaderChosen
// runs once for each of the three clicks.
TEST_F(FakePcsc, ReaderMenuSelectsReadersForTheStatusThread)
{
    setReaders("A|B|C||");
    ReaderManager pcsc(Scope::User, FAKE_PCSC);
    RecordingMenu menu;
    pcsc.setReaderMenu(&menu);
    int clicks = 0;
    pcsc.onReaderChosen = [&](ReaderManager&) { ++clicks; };
    pcsc.buildReaderMenu();
    ASSERT_EQ(menu.entryCount(), 3);
    EXPECT_FALSE(menu.entries[0].radio) << "several readers may be selected at first";

    pcsc.readerMenuClick(0);
    pcsc.readerMenuClick(2);
    EXPECT_TRUE(pcsc.devices(0)->selected());
    EXPECT_TRUE(pcsc.devices(2)->selected());
    // The reference is taken once and read again after later clicks, so the state array must be
    // changed in place. A selected reader's entry becomes SCARD_STATE_UNAWARE and an unselected
    // one SCARD_STATE_IGNORE.
    auto& states = pcsc.statusThread()->states();
    EXPECT_EQ(states[0].dwCurrentState, DWORD(SCARD_STATE_UNAWARE)) << "selected readers are watched";
    EXPECT_EQ(states[1].dwCurrentState, DWORD(SCARD_STATE_IGNORE));

    pcsc.multiSelect = false;
    pcsc.readerMenuClick(1);
    EXPECT_FALSE(pcsc.devices(0)->selected()) << "a single selection deselects the others";
    EXPECT_TRUE(pcsc.devices(1)->selected());
    EXPECT_FALSE(pcsc.devices(2)->selected());
    EXPECT_EQ(states[2].dwCurrentState, DWORD(SCARD_STATE_IGNORE));
    EXPECT_FALSE(menu.entries[0].checked);
    EXPECT_TRUE(menu.entries[1].checked);
    EXPECT_EQ(clicks, 3);

    pcsc.buildReaderMenu();  // rebuilt as radio items, the selection kept
    EXPECT_TRUE(menu.entries[1].radio);
    EXPECT_TRUE(menu.entries[1].checked);
    EXPECT_TRUE(pcsc.devices(1)->selected());

    menu.entries[0].caption = "no such reader";
    // updateMenuChecks looks up each entry's caption among the devices, so an entry whose caption
    // matches none is left unchecked.
    pcsc.updateMenuChecks();
    EXPECT_FALSE(menu.entries[0].checked) << "an entry naming no device stays unchecked";
}

// The default reader holds no card and is never connected: transmit answers 1 and connect answers
// SCARD_E_NO_SMARTCARD. Each failure reaches onError once, in call order, with its sender and
// function name, and lastError holds the latest code.
TEST_F(FakePcsc, EveryFailureIsToldWithItsFunctionAndCode)
{
    ReaderManager pcsc(Scope::User, FAKE_PCSC);
    ASSERT_TRUE(pcsc.active());
    std::vector<Report> reports;
    pcsc.onError = [&](Reader* sender, const std::string& context, PcscResult code) {
        reports.push_back({sender, context, code});
    };
    Reader* d = pcsc.devices(0);
    uint8_t cmd[] = {0x00, 0xA4, 0x00, 0x0C};
    uint8_t resp[256];
    // len goes in as the size of the response buffer.
    uint32_t len = sizeof resp;
    EXPECT_EQ(d->transmit(cmd, sizeof cmd, resp, len), 1u);
    EXPECT_EQ(d->connect(Protocol::T0 | Protocol::T1, ShareMode::Exclusive), PcscResult(SCARD_E_NO_SMARTCARD));
    EXPECT_EQ(d->handle(), 0) << "a failed connect leaves the device unconnected";
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].context, "Reader::transmit");
    EXPECT_EQ(reports[0].sender, d);
    EXPECT_EQ(reports[1].context, "Reader::connect");
    EXPECT_EQ(pcsc.lastError(), PcscResult(SCARD_E_NO_SMARTCARD));
}

}  // namespace
