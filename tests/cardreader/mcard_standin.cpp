// The stand-in vendor library; see mcard_standin.h. Compiled with
// MCARD_STANDIN_NO_DECREMENT it lacks one of the fifteen entry points, with
// MCARD_STANDIN_INIT_FAILS its initialisation answers 1.

#include "tests/cardreader/mcard_standin.h"

#include "cardreader/MemoryCardLibrary.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// Gives each entry point C linkage and default visibility, so the binding can find it through
// dlsym by its plain C name whatever the build's default visibility is.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
// The record starts zeroed: until a test fills it in, MCardConnect hands out handle 0 and every
// attribute answers result 0 with length 0.
__attribute__((visibility("default"))) StandinCard mcard_standin_card = {};
}

STANDIN_EXPORT uint32_t MCardInitialize(uint32_t* slot1, uint32_t* slot2, uint32_t reserved)
{
    StandinCard& card = mcard_standin_card;
    // Arguments are recorded before any answer is chosen, so a test can check them even for the
    // failing variant.
    ++card.initializeCalls;
    // True only when both pointers are non-null.
    card.initializeGotSlots = slot1 && slot2;
    card.initializeReserved = reserved;
#ifdef MCARD_STANDIN_INIT_FAILS
    return 1;
#else
    // Writes go only through the pointers given; a null pointer is skipped, not written through.
    if (slot1)
        *slot1 = 1;
    if (slot2)
        *slot2 = 0x0100;
    return 0;
#endif
}

STANDIN_EXPORT uint32_t MCardConnect(SCARDCONTEXT context, const char* reader, uint32_t shareMode, uint8_t reserved,
                                     SCARDHANDLE* handle)
{
    StandinCard& card = mcard_standin_card;
    card.connectContext = context;
    // strncpy pads the rest with zeros and never touches the last byte, so a shorter name after a
    // longer one leaves no tail and the field stays terminated; a null reader is recorded as an
    // empty string.
    std::strncpy(card.connectReader, reader ? reader : "", sizeof card.connectReader - 1);
    card.connectShareMode = shareMode;
    card.connectReserved = reserved;
    // On a configured failure every argument is already recorded and *handle is left as the caller
    // had it.
    if (card.connectResult != 0)
        return card.connectResult;
    *handle = card.handle;
    return 0;
}

STANDIN_EXPORT uint32_t MCardDisconnect(SCARDHANDLE handle, uint32_t disposition)
{
    StandinCard& card = mcard_standin_card;
    card.disconnectHandle = handle;
    card.disconnectDisposition = disposition;
    // Handle and disposition are recorded even when the handle is wrong; only the handle currently
    // in the record is accepted.
    return handle == card.handle ? 0 : kStandinInvalidHandle;
}

STANDIN_EXPORT uint32_t MCardGetAttrib(SCARDHANDLE handle, uint32_t attribute, uint8_t* buffer, uint32_t* length)
{
    StandinCard& card = mcard_standin_card;
    if (handle != card.handle)
        return kStandinInvalidHandle;
    // Numbers 1 to 4 index attributes[1..4]; element 0 of the five is never read.
    if (attribute < 1 || attribute > 4)
        return kStandinUnknownAttribute;
    const StandinAnswer& answer = card.attributes[attribute];
    if (answer.result != 0)
        return answer.result;
    // *length is the caller's capacity on entry. With an answer of 6 bytes and *length 16, six
    // bytes are copied and *length becomes 6; with *length 3 the call fails and leaves buffer and
    // length as they were.
    if (answer.length > *length)
        return kStandinBufferTooSmall;
    std::memcpy(buffer, answer.bytes, answer.length);
    *length = answer.length;
    return 0;
}

STANDIN_EXPORT uint32_t MCardReadMemory(SCARDHANDLE handle, uint8_t zone, uint32_t offset, uint8_t* buffer,
                                        uint32_t* length)
{
    StandinCard& card = mcard_standin_card;
    // The zone is recorded but not used: every zone reads the same 16 bytes.
    card.readZone = zone;
    card.readOffset = offset;
    if (handle != card.handle)
        return kStandinInvalidHandle;
    // An offset at or past the end gives success with nothing read.
    if (offset >= sizeof card.memory) {
        *length = 0;
        return 0;
    }
    *length = std::min<uint32_t>(*length, uint32_t(sizeof card.memory - offset));
    std::memcpy(buffer, card.memory + offset, *length);
    return 0;
}

// The program never calls these; they only have to be there.
STANDIN_EXPORT uint32_t MCardShutdown()
{
    return 0;
}
STANDIN_EXPORT uint32_t MCardSetAttrib()
{
    return 0;
}
STANDIN_EXPORT uint32_t MCardWriteMemory()
{
    return 0;
}
STANDIN_EXPORT uint32_t MCardSetMemoryWriteProtection()
{
    return 0;
}
STANDIN_EXPORT uint32_t MCardSetMemoryReadProtection()
{
    return 0;
}
STANDIN_EXPORT uint32_t MCardReadMemoryStatus()
{
    return 0;
}
STANDIN_EXPORT uint32_t MCardVerifyPIN()
{
    return 0;
}
STANDIN_EXPORT uint32_t MCardChangePIN()
{
    return 0;
}
STANDIN_EXPORT uint32_t MCardChallengeResponse()
{
    return 0;
}
#ifndef MCARD_STANDIN_NO_DECREMENT
// Left out under MCARD_STANDIN_NO_DECREMENT, which is what makes that variant incomplete.
STANDIN_EXPORT uint32_t MCardDecrementCounter()
{
    return 0;
}
#endif

// The program calls the library through these types; the stand-in must match them.
static_assert(std::is_same_v<decltype(&MCardInitialize), zentavo::MCardInitializeFn>);
static_assert(std::is_same_v<decltype(&MCardConnect), zentavo::MCardConnectFn>);
static_assert(std::is_same_v<decltype(&MCardDisconnect), zentavo::MCardDisconnectFn>);
static_assert(std::is_same_v<decltype(&MCardGetAttrib), zentavo::MCardGetAttribFn>);
static_assert(std::is_same_v<decltype(&MCardReadMemory), zentavo::MCardReadMemoryFn>);
