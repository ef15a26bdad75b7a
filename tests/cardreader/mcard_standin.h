#pragma once
// A stand-in for a reader vendor's memory-card library. The tests build it as
// a shared object in three variants: complete, one without
// MCardDecrementCounter, and one whose MCardInitialize fails. Its card and
// what it was asked live in one exported record, StandinCard, which a test
// reaches with dlsym on the loaded library.

#include <dlfcn.h>
#include <winscard.h>

#include <cstdint>

// One attribute's answer from MCardGetAttrib.
struct StandinAnswer {
    uint32_t result;  // returned as it is; the bytes only count when it is 0
    uint32_t length;
    uint8_t bytes[256];
};

struct StandinCard {
    // The card
    uint32_t connectResult;
    SCARDHANDLE handle;           // handed out by MCardConnect
    StandinAnswer attributes[5];  // by attribute number 1 to 4
    uint8_t memory[16];           // zone 0

    // What the library was asked last
    uint32_t initializeCalls;
    bool initializeGotSlots;
    uint32_t initializeReserved;
    SCARDCONTEXT connectContext;
    char connectReader[256];
    uint32_t connectShareMode;
    uint8_t connectReserved;
    SCARDHANDLE disconnectHandle;
    uint32_t disconnectDisposition;
    uint8_t readZone;
    uint32_t readOffset;
};

constexpr const char* kStandinCardSymbol = "mcard_standin_card";
constexpr uint32_t kStandinInvalidHandle = 0x80100003;     // SCARD_E_INVALID_HANDLE
constexpr uint32_t kStandinBufferTooSmall = 0x80100008;    // SCARD_E_INSUFFICIENT_BUFFER
constexpr uint32_t kStandinUnknownAttribute = 0x80100022;  // SCARD_E_UNSUPPORTED_FEATURE

// The card record of a loaded stand-in, for a test that holds the library's
// handle; nullptr when there is no such library.
inline StandinCard* standinCard(void* library)
{
    return library ? static_cast<StandinCard*>(dlsym(library, kStandinCardSymbol)) : nullptr;
}
