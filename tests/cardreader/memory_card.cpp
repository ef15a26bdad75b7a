// Memory-card vendor libraries: which one a reader gets, where it is found,
// what a library must offer, and the four calls made through it. The
// libraries are stand-ins built beside this test (see CMakeLists.txt):
//   MCARD_COMPLETE      libmcardlbx.so and libmcqrv.so, complete (the test's own folder)
//   MCARD_NO_DECREMENT  libmcardlbx.so without MCardDecrementCounter
//   MCARD_INIT_FAILS    libmcardlbx.so and libmcqrv.so whose initialisation fails
//   MCARD_LOADER_PATH   libmcqrv.so, complete, on this test's library search path

#include "cardreader/MemoryCardLibrary.h"
#include "tests/cardreader/mcard_standin.h"
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

using zentavo::MemoryCardLibrary;

namespace {

// The all-ones answer the binding gives for any call made without a loaded library.
constexpr uint32_t kMinusOne = 0xFFFFFFFF;

// Turns a case sentence into a test name that gtest accepts by replacing each character that is
// not a letter or digit with '_', e.g. "QRV without CCID gets none" becomes
// "QRV_without_CCID_gets_none"; the cast keeps isalnum away from negative char values.
std::string caseName(const char* sentence)
{
    std::string name;
    for (const char* p = sentence; *p; ++p)
        name += std::isalnum(uint8_t(*p)) ? *p : '_';
    return name;
}

// ---------------------------------------------------------------------------

struct ReaderNameCase {
    const char* name;
    const char* reader;
    const char* library;  // the file selectLibrary names, "" for none
    // 0 when a library is chosen, 2 when none is.
    uint32_t loadCode;    // with every library present in the folder
};

void PrintTo(const ReaderNameCase& c, std::ostream* os)
{
    *os << c.name;
}

// As the rows show, keywords match in any case and anywhere, even inside a word; the QRV row needs
// both QRV and CCID, and a name with both keywords takes the LAMBERIX library.
const ReaderNameCase kReaderNames[] = {
    {"the first keyword in upper case", "LAMBERIX CardMan 00 00", "MCARDLBX.DLL", 0},
    {"the first keyword in lower case", "usb lamberix reader", "MCARDLBX.DLL", 0},
    {"the first keyword in mixed case inside a word", "Acme-LamBeriX2 0", "MCARDLBX.DLL", 0},
    {"QRV together with CCID", "QRV CCID Reader 00 00", "MCQRV.DLL", 0},
    {"qrv and ccid in lower case and apart", "ccid slot of a qrv 1", "MCQRV.DLL", 0},
    {"QRV without CCID gets none", "QRV Reader 00 00", "", 2},
    {"CCID without QRV gets none", "Generic CCID Reader 00 00", "", 2},
    {"both keywords: the first row wins", "Lamberix QRV CCID", "MCARDLBX.DLL", 0},
    {"a reader with no keyword gets none", "Virtual PCD 00 00", "", 2},
};

class ReaderNameTable : public testing::TestWithParam<ReaderNameCase> { };

TEST_P(ReaderNameTable, ChoosesTheLibraryAndLoadsIt)
{
    const ReaderNameCase& c = GetParam();
    // Seeded with text so the test shows selectLibrary overwrites it, with "" when nothing
    // matches, and still returns true.
    std::string file = "left over";
    EXPECT_TRUE(MemoryCardLibrary::selectLibrary(c.reader, file));
    EXPECT_EQ(file, c.library);

    // MCARD_COMPLETE holds both complete libraries, so the load code depends only on whether one
    // was chosen.
    MemoryCardLibrary mcard(MCARD_COMPLETE);
    EXPECT_EQ(mcard.loadLibrary(c.reader), c.loadCode);
    EXPECT_EQ(mcard.loaded(), c.loadCode == 0);
    // After a failed load the file and reader names stay empty.
    EXPECT_EQ(mcard.libraryFileName(), c.loadCode == 0 ? c.library : "");
    EXPECT_EQ(mcard.readerName(), c.loadCode == 0 ? c.reader : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderNameTable, testing::ValuesIn(kReaderNames),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(LibraryFileName, BecomesALowerCaseSharedObjectWithoutExtension)
{
    // The vendor's file name is lowered, its extension dropped, and "lib" and ".so" added.
    EXPECT_EQ(MemoryCardLibrary::sharedObjectName("MCARDLBX.DLL"), "libmcardlbx.so");
    EXPECT_EQ(MemoryCardLibrary::sharedObjectName("MCQRV.DLL"), "libmcqrv.so");
}

// ---------------------------------------------------------------------------

enum class Folder {
    Complete,
    NoDecrement,
    InitFails,
    Empty,
    BrokenCopy
};

// Codes as the rows use them: 0 loaded and initialised, 2 not found or not loadable, 3 an entry
// point missing, 4 initialisation failed yet the library kept.
struct LoadCase {
    const char* name;
    Folder folder;  // where the binding looks first
    const char* reader;
    uint32_t code;
    bool loaded;
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The QRV rows show the search order: an empty folder falls back to libmcqrv.so on the loader
// path, the InitFails folder's own copy wins over it (code 4, not 0), and an unloadable copy in
// the folder ends the search with 2.
const LoadCase kLoads[] = {
    {"a complete library loads and initialises", Folder::Complete, "LAMBERIX 0", 0, true},
    {"a library lacking MCardDecrementCounter is refused", Folder::NoDecrement, "LAMBERIX 0", 3, false},
    {"a library whose initialisation fails stays loaded", Folder::InitFails, "LAMBERIX 0", 4, true},
    {"a library that is nowhere does not load", Folder::Empty, "LAMBERIX 0", 2, false},
    {"the loader path serves when the program folder has none", Folder::Empty, "QRV CCID 0", 0, true},
    {"the program folder comes before the loader path", Folder::InitFails, "QRV CCID 0", 4, true},
    {"a broken copy in the program folder is not passed over", Folder::BrokenCopy, "QRV CCID 0", 2, false},
};

class LibraryLoading : public testing::TestWithParam<LoadCase> {
protected:
    // For BrokenCopy this writes the file as a side effect; Empty and BrokenCopy both use temp_,
    // which lives as long as the fixture.
    std::string folder(Folder f)
    {
        switch (f) {
        case Folder::Complete:
            return MCARD_COMPLETE;
        case Folder::NoDecrement:
            return MCARD_NO_DECREMENT;
        case Folder::InitFails:
            return MCARD_INIT_FAILS;
        case Folder::Empty:
            return temp_.path();
        case Folder::BrokenCopy:
            // The temporary stream is flushed and closed at the end of this statement, before the
            // folder is handed to the binding.
            std::ofstream(temp_.file("libmcqrv.so")) << "not a shared object\n";
            return temp_.path();
        }
        // Not reached for any listed value; keeps the function from ending without a return.
        return {};
    }

    testkit::TempDir temp_;
};

TEST_P(LibraryLoading, GivesItsCodeAndState)
{
    const LoadCase& c = GetParam();
    MemoryCardLibrary mcard(folder(c.folder));
    EXPECT_EQ(mcard.loadLibrary(c.reader), c.code);
    EXPECT_EQ(mcard.loaded(), c.loaded);
    EXPECT_EQ(mcard.libraryHandle() != nullptr, c.loaded);
    EXPECT_EQ(mcard.readerName(), c.loaded ? c.reader : "");
    if (!c.loaded)
        return;
    // The record is taken from the binding's own handle, so it is the one inside the library that
    // was loaded.
    const StandinCard* card = standinCard(mcard.libraryHandle());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->initializeCalls, 1u) << "initialised once, right after loading";
    EXPECT_TRUE(card->initializeGotSlots);
    EXPECT_EQ(card->initializeReserved, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LibraryLoading, testing::ValuesIn(kLoads),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(LibraryFolder, IsTheProgramsOwnFolderUnlessGiven)
{
    // Zeroed and given one byte less because readlink does not terminate what it writes.
    char exe[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string own(exe);
    // Erasing after the last '/' keeps the slash; libraryFolder ends in one, and a given folder
    // gets one appended.
    own.erase(own.rfind('/') + 1);

    MemoryCardLibrary mcard;
    EXPECT_EQ(mcard.libraryFolder(), own);
    // This test's own folder holds the complete stand-in.
    EXPECT_EQ(mcard.loadLibrary("LAMBERIX 0"), 0u);
    EXPECT_EQ(MemoryCardLibrary(MCARD_NO_DECREMENT).libraryFolder(), std::string(MCARD_NO_DECREMENT) + "/");
}

// ---------------------------------------------------------------------------

// The four calls the program makes, each with a recognisable argument.
struct Calls {
    // connect fills this handle and the other three calls pass it on.
    SCARDHANDLE handle = 0;
    uint32_t connect(MemoryCardLibrary& m) { return m.MCardConnect(0x1234, "LAMBERIX 0", 2, 0, &handle); }
    uint32_t disconnect(MemoryCardLibrary& m) { return m.MCardDisconnect(handle, 3); }
    uint32_t attribute(MemoryCardLibrary& m, uint8_t* buffer, uint32_t& length)
    {
        return m.MCardGetAttrib(handle, zentavo::mcaCardText, buffer, &length);
    }
    uint32_t read(MemoryCardLibrary& m, uint8_t* buffer, uint32_t& length)
    {
        // Zone 0 at offset 2.
        return m.MCardReadMemory(handle, 0, 2, buffer, &length);
    }
};

TEST(MCardCalls, AnswerMinusOneWithoutALoadedLibrary)
{
    // Three ways to have no library: never loaded, refused with code 3, and loaded then unloaded.
    MemoryCardLibrary never(MCARD_COMPLETE);
    MemoryCardLibrary refused(MCARD_NO_DECREMENT);
    ASSERT_EQ(refused.loadLibrary("LAMBERIX 0"), 3u);
    MemoryCardLibrary unloaded(MCARD_COMPLETE);
    ASSERT_EQ(unloaded.loadLibrary("LAMBERIX 0"), 0u);
    ASSERT_TRUE(unloaded.unloadLibrary());

    for (MemoryCardLibrary* m : {&never, &refused, &unloaded}) {
        Calls calls;
        // Preset so the test can show that connect wrote no handle.
        calls.handle = 77;
        uint8_t buffer[8] = {};
        uint32_t length = sizeof buffer;
        EXPECT_EQ(calls.connect(*m), kMinusOne);
        EXPECT_EQ(calls.handle, 77) << "no handle handed out";
        EXPECT_EQ(calls.disconnect(*m), kMinusOne);
        EXPECT_EQ(calls.attribute(*m, buffer, length), kMinusOne);
        EXPECT_EQ(calls.read(*m, buffer, length), kMinusOne);
        // Neither the attribute call nor the read changed the length.
        EXPECT_EQ(length, sizeof buffer) << "nothing written";
    }
}

TEST(MCardCalls, ReachTheLibraryWhileLoadedEvenIfItsInitialisationFailed)
{
    for (const char* folder : {MCARD_COMPLETE, MCARD_INIT_FAILS}) {
        SCOPED_TRACE(folder);
        MemoryCardLibrary mcard(folder);
        // The code is ignored: for INIT_FAILS it is 4, yet the library stays loaded and the calls
        // below reach it.
        mcard.loadLibrary("LAMBERIX 0");
        ASSERT_TRUE(mcard.loaded());
        StandinCard* card = standinCard(mcard.libraryHandle());
        ASSERT_NE(card, nullptr);
        card->handle = 0x5A17;
        // Result 0 and length 6, which counts the terminating zero, so the buffer can be compared
        // as a C string.
        card->attributes[zentavo::mcaCardText] = {0, 6, "hello"};
        // With bytes 01 to 06 stored, the read at offset 2 with length 3 returns 03 04 05.
        std::memcpy(card->memory, "\x01\x02\x03\x04\x05\x06", 6);

        Calls calls;
        EXPECT_EQ(calls.connect(mcard), 0u);
        EXPECT_EQ(calls.handle, 0x5A17);
        EXPECT_EQ(card->connectContext, 0x1234);
        EXPECT_STREQ(card->connectReader, "LAMBERIX 0");
        EXPECT_EQ(card->connectShareMode, 2u);
        EXPECT_EQ(card->connectReserved, 0);

        uint8_t buffer[16] = {};
        uint32_t length = sizeof buffer;
        EXPECT_EQ(calls.attribute(mcard, buffer, length), 0u);
        EXPECT_EQ(length, 6u);
        EXPECT_STREQ(reinterpret_cast<char*>(buffer), "hello");

        length = 3;
        EXPECT_EQ(calls.read(mcard, buffer, length), 0u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "\x03\x04\x05");

        EXPECT_EQ(calls.disconnect(mcard), 0u);
        EXPECT_EQ(card->disconnectHandle, 0x5A17);
        EXPECT_EQ(card->disconnectDisposition, 3u);

        // A non-zero connectResult comes back from the binding unchanged.
        card->connectResult = 0x80100069;  // the library's own failure passes through
        EXPECT_EQ(calls.connect(mcard), 0x80100069u);
    }
}

TEST(LibraryUnloading, ForgetsTheLibraryOnceAndOnlyOnce)
{
    MemoryCardLibrary mcard(MCARD_COMPLETE);
    // unloadLibrary is true only for the call that actually unloads.
    EXPECT_FALSE(mcard.unloadLibrary()) << "nothing loaded yet";
    ASSERT_EQ(mcard.loadLibrary("LAMBERIX 0"), 0u);
    EXPECT_TRUE(mcard.unloadLibrary());
    EXPECT_FALSE(mcard.loaded());
    EXPECT_EQ(mcard.libraryHandle(), nullptr);
    EXPECT_EQ(mcard.libraryFileName(), "");
    EXPECT_EQ(mcard.readerName(), "");
    EXPECT_FALSE(mcard.unloadLibrary());
}

}  // namespace
