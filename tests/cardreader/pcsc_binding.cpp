// Loading pcsc-lite: all or nothing, and harmless answers while not loaded.

#include "cardreader/PcscLibrary.h"

#include <gtest/gtest.h>

using namespace zentavo;

namespace {

TEST(PcscBinding, LoadsTheRealLibrary)
{
    // Loads the system's pcsc-lite, which must be installed.
    PcscLibrary raw;
    ASSERT_EQ(raw.loadLibraries(), 0u);
    EXPECT_TRUE(raw.loaded());
    EXPECT_TRUE(raw.unloadLibraries());
    EXPECT_FALSE(raw.unloadLibraries()) << "a second unload does nothing";
}

TEST(PcscBinding, ReportsWhatKeptItFromLoading)
{
    struct {
        const char* name;
        const char* path;
        PcscResult code;
    } const cases[] = {
        {"library missing", "/nonexistent/libpcsclite.so.1", 2},
        {"one entry point missing", FAKE_PCSC_NOSTATUS, 3},
    };
    for (const auto& c : cases) {
        PcscLibrary raw(c.path);
        EXPECT_EQ(raw.loadLibraries(), c.code) << c.name;
        EXPECT_FALSE(raw.loaded()) << c.name;
        SCARDCONTEXT ctx = 0;
        EXPECT_EQ(raw.SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &ctx), kScardFInternalError)
            << c.name << ": a failed load leaves every forwarder answering 0x80100001";
    }
}

TEST(PcscBinding, EveryForwarderAnswersInternalErrorWhileUnloaded)
{
    // The fake's SCardEstablishContext would succeed and write a non-zero context, so ctx staying
    // 0 proves no forwarder reached it.
    PcscLibrary raw(FAKE_PCSC);  // the stand-in would answer differently if it were called
    SCARDCONTEXT ctx = 0;
    SCARDHANDLE card = 0;
    DWORD len = 0, active = 0;
    uint8_t buf[8];
    SCARD_READERSTATE rs{};
    // Round one has never loaded, round two has loaded and unloaded.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(raw.SCardEstablishContext(0, nullptr, nullptr, &ctx), kScardFInternalError);
        EXPECT_EQ(raw.SCardReleaseContext(ctx), kScardFInternalError);
        EXPECT_EQ(raw.SCardListReaders(ctx, nullptr, nullptr, &len), kScardFInternalError);
        EXPECT_EQ(raw.SCardConnect(ctx, "r", 1, 3, &card, &active), kScardFInternalError);
        EXPECT_EQ(raw.SCardDisconnect(card, 0), kScardFInternalError);
        EXPECT_EQ(raw.SCardTransmit(card, nullptr, buf, 4, nullptr, buf, &len), kScardFInternalError);
        EXPECT_EQ(raw.SCardGetAttrib(card, 0x90303, buf, &len), kScardFInternalError);
        EXPECT_EQ(raw.SCardGetStatusChange(ctx, 0, &rs, 1), kScardFInternalError);
        EXPECT_EQ(raw.SCardCancel(ctx), kScardFInternalError);
        EXPECT_EQ(ctx, 0) << "nothing was called";
        // Second round: after a load and an unload the answers are the same.
        ASSERT_EQ(raw.loadLibraries(), 0u);
        ASSERT_TRUE(raw.unloadLibraries());
    }
}

TEST(PcscBinding, ErrorTextsComeFromPcscLiteWithAHexFallback)
{
    PcscLibrary raw;
    ASSERT_EQ(raw.loadLibraries(), 0u);
    // Known codes get pcsc-lite's own text; the rest fall back to eight upper-case hex digits.
    EXPECT_EQ(raw.errorToText(0x80100069), "Card was removed.");
    EXPECT_EQ(raw.errorToText(0x80100001), "Internal error.");
    EXPECT_EQ(raw.errorToText(0x12345678), "12345678") << "a code pcsc-lite does not know";
    EXPECT_EQ(raw.errorToText(0xABC), "00000ABC") << "eight digits, upper case, leading zeros";
    PcscLibrary unloaded;
    // Without a library even a known code gets only the hex form.
    EXPECT_EQ(unloaded.errorToText(0x80100069), "80100069") << "no library, no message";
}

}  // namespace
