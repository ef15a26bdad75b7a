#pragma once
// The PC/SC binding: the only place that touches pcsc-lite. The library is
// loaded at run time, so the program starts (and says what is missing) on a
// machine without it.

#include "cardreader/SharedLibrary.h"

#include <winscard.h>

#include <cstdint>
#include <memory>
#include <string>

namespace zentavo {

// Result codes of the reader layer: 0 success, PC/SC codes passed through,
// small private codes where no platform call was made. Always 32 bits, even
// where pcsc-lite's LONG is wider.
using PcscResult = uint32_t;

inline PcscResult toResult(LONG rv)
{
    return static_cast<PcscResult>(static_cast<unsigned long>(rv) & 0xFFFFFFFFu);
}

constexpr PcscResult kScardFInternalError = 0x80100001;     // SCARD_F_INTERNAL_ERROR
constexpr PcscResult kScardEInvalidParameter = 0x80100004;  // SCARD_E_INVALID_PARAMETER

constexpr const char* kPcscLiteLibrary = "libpcsclite.so.1";

class PcscLibrary {
public:
    explicit PcscLibrary(std::string libraryPath = kPcscLiteLibrary);
    ~PcscLibrary();
    PcscLibrary(const PcscLibrary&) = delete;
    PcscLibrary& operator=(const PcscLibrary&) = delete;

    // 0 loaded; 2 the library could not be loaded; 3 an entry point is missing.
    // All or nothing: after a failure every forwarder still answers 0x80100001.
    PcscResult loadLibraries();
    // false when nothing was loaded.
    bool unloadLibraries();
    bool loaded() const { return loaded_; }

    // pcsc-lite's message for the code; for a code it does not know (or while
    // unloaded) the code itself as eight upper-case hexadecimal digits.
    void errorToText(PcscResult code, std::string& text) const;
    std::string errorToText(PcscResult code) const;

    // Forwarders: pcsc-lite's own arguments, its result as 32 bits, and
    // 0x80100001 without calling anything while not loaded.
    PcscResult SCardEstablishContext(DWORD scope, const void* reserved1, const void* reserved2,
                                     SCARDCONTEXT* context) const;
    PcscResult SCardReleaseContext(SCARDCONTEXT context) const;
    PcscResult SCardListReaders(SCARDCONTEXT context, const char* groups, char* readers, DWORD* length) const;
    PcscResult SCardConnect(SCARDCONTEXT context, const char* reader, DWORD shareMode, DWORD preferredProtocols,
                            SCARDHANDLE* card, DWORD* activeProtocol) const;
    PcscResult SCardDisconnect(SCARDHANDLE card, DWORD disposition) const;
    PcscResult SCardTransmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const uint8_t* sendBuffer,
                             DWORD sendLength, SCARD_IO_REQUEST* recvPci, uint8_t* recvBuffer, DWORD* recvLength) const;
    PcscResult SCardGetAttrib(SCARDHANDLE card, DWORD attrId, uint8_t* attr, DWORD* attrLength) const;
    PcscResult SCardStatus(SCARDHANDLE card, char* readerNames, DWORD* readerLength, DWORD* state, DWORD* protocol,
                           uint8_t* atr, DWORD* atrLength) const;
    PcscResult SCardGetStatusChange(SCARDCONTEXT context, DWORD timeout, SCARD_READERSTATE* readerStates,
                                    DWORD readers) const;
    PcscResult SCardCancel(SCARDCONTEXT context) const;

    struct EntryPoints;  // the table of function pointers, defined in the .cpp

private:
    std::string libraryPath_;
    bool loaded_ = false;
    SharedLibrary lib_;
    std::unique_ptr<EntryPoints> api_;
};

}  // namespace zentavo
