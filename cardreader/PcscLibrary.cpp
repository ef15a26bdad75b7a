/*
 * Loads pcsc-lite from libraryPath_ and resolves its entry points into a table that it adopts only
 * when every name resolved; only then is loaded_ set. Every forwarder first checks loaded_: while
 * unloaded it returns 0x80100001 without calling anything, otherwise it calls through the table
 * and narrows pcsc-lite's LONG result to 32 bits with toResult. errorToText builds on
 * pcsc_stringify_error from the same table and falls back to hexadecimal. The constructor only
 * stores the path, so loadLibraries must run before any forwarder reaches pcsc-lite.
 */
#include "cardreader/PcscLibrary.h"

#include <cstdio>
#include <cstring>

namespace zentavo {

// One pointer per entry point of pcsc-lite that the binding resolves. The
// Windows-only entry points (reader groups, card types, the dialogs) have no
// counterpart in pcsc-lite and are not part of the Linux binding.
struct PcscLibrary::EntryPoints {
    LONG (*beginTransaction)(SCARDHANDLE);
    LONG (*cancel)(SCARDCONTEXT);
    LONG (*connect)(SCARDCONTEXT, LPCSTR, DWORD, DWORD, LPSCARDHANDLE, LPDWORD);
    LONG (*control)(SCARDHANDLE, DWORD, LPCVOID, DWORD, LPVOID, DWORD, LPDWORD);
    LONG (*disconnect)(SCARDHANDLE, DWORD);
    LONG (*endTransaction)(SCARDHANDLE, DWORD);
    LONG (*establishContext)(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT);
    LONG (*freeMemory)(SCARDCONTEXT, LPCVOID);
    LONG (*getAttrib)(SCARDHANDLE, DWORD, LPBYTE, LPDWORD);
    LONG (*getStatusChange)(SCARDCONTEXT, DWORD, SCARD_READERSTATE*, DWORD);
    LONG (*listReaders)(SCARDCONTEXT, LPCSTR, LPSTR, LPDWORD);
    LONG (*listReaderGroups)(SCARDCONTEXT, LPSTR, LPDWORD);
    LONG (*reconnect)(SCARDHANDLE, DWORD, DWORD, DWORD, LPDWORD);
    LONG (*releaseContext)(SCARDCONTEXT);
    LONG (*setAttrib)(SCARDHANDLE, DWORD, LPCBYTE, DWORD);
    // Resolved from SCardStatus; the SCardStatus forwarder calls it.
    LONG (*statusLine)(SCARDHANDLE, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    LONG (*transmit)(SCARDHANDLE, const SCARD_IO_REQUEST*, LPCBYTE, DWORD, SCARD_IO_REQUEST*, LPBYTE, LPDWORD);
    // Only errorToText calls this.
    const char* (*stringifyError)(LONG);
};

namespace {

// loadLibraries checks lib.complete() right after this, so every name listed here must be exported
// or the whole load fails with 3.
void resolveAll(SharedLibrary& lib, PcscLibrary::EntryPoints& e)
{
    lib.resolve("SCardBeginTransaction", e.beginTransaction);
    lib.resolve("SCardCancel", e.cancel);
    lib.resolve("SCardConnect", e.connect);
    lib.resolve("SCardControl", e.control);
    lib.resolve("SCardDisconnect", e.disconnect);
    lib.resolve("SCardEndTransaction", e.endTransaction);
    lib.resolve("SCardEstablishContext", e.establishContext);
    lib.resolve("SCardFreeMemory", e.freeMemory);
    lib.resolve("SCardGetAttrib", e.getAttrib);
    lib.resolve("SCardGetStatusChange", e.getStatusChange);
    lib.resolve("SCardListReaders", e.listReaders);
    lib.resolve("SCardListReaderGroups", e.listReaderGroups);
    lib.resolve("SCardReconnect", e.reconnect);
    lib.resolve("SCardReleaseContext", e.releaseContext);
    lib.resolve("SCardSetAttrib", e.setAttrib);
    lib.resolve("SCardStatus", e.statusLine);
    lib.resolve("SCardTransmit", e.transmit);
    lib.resolve("pcsc_stringify_error", e.stringifyError);
}

// Eight hex digits plus the terminating NUL fill buf exactly: 0x80100004 gives "80100004".
std::string hexCode(PcscResult code)
{
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", code);
    return buf;
}

}  // namespace

PcscLibrary::PcscLibrary(std::string libraryPath)
    : libraryPath_(std::move(libraryPath))
{ }

PcscLibrary::~PcscLibrary()
{
    unloadLibraries();
}

PcscResult PcscLibrary::loadLibraries()
{
    // The library and table stay local until everything resolved; on an early return they are
    // dropped and the members are left as they were.
    SharedLibrary lib(libraryPath_);
    if (!lib.loaded())
        return 2;
    auto api = std::make_unique<EntryPoints>();
    resolveAll(lib, *api);
    if (!lib.complete())
        return 3;
    // Library and table are adopted before loaded_ is set, so no forwarder sees loaded_ true with
    // an empty table.
    lib_ = std::move(lib);
    api_ = std::move(api);
    loaded_ = true;
    return 0;
}

bool PcscLibrary::unloadLibraries()
{
    if (!loaded_)
        return false;
    loaded_ = false;
    // The table goes before the library is released, so no function pointer outlives the code it
    // points into.
    api_.reset();
    lib_ = SharedLibrary();
    return true;
}

void PcscLibrary::errorToText(PcscResult code, std::string& text) const
{
    // Cleared first so the out parameter never keeps an earlier message.
    text.clear();
    if (loaded_) {
        // pcsc-lite's codes are LONG values 0x80100001 and up, not negative 32-bit numbers.
        const char* msg = api_->stringifyError(static_cast<LONG>(code));
        // pcsc-lite words codes it does not know as "Unknown error: 0x...".
        if (msg && *msg && std::strncmp(msg, "Unknown error", 13) != 0)
            text = msg;
    }
    // A trailing CR LF is cut: "Card removed.\r\n" becomes "Card removed.". A message made only of
    // CR LF ends empty and so falls back to hexadecimal below.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    // Reached while unloaded, for a null or empty message, or for an "Unknown error" one.
    if (text.empty())
        text = hexCode(code);
}

// Same result as the two-argument form, returned by value.
std::string PcscLibrary::errorToText(PcscResult code) const
{
    std::string text;
    errorToText(code, text);
    return text;
}

PcscResult PcscLibrary::SCardEstablishContext(DWORD scope, const void* reserved1, const void* reserved2,
                                              SCARDCONTEXT* context) const
{
    // The same guard opens every forwarder below; toResult keeps only the low 32 bits, so on a
    // 64-bit LONG the code 0x80100001 still comes back as 0x80100001.
    if (!loaded_)
        return kScardFInternalError;
    return toResult(api_->establishContext(scope, reserved1, reserved2, context));
}

PcscResult PcscLibrary::SCardReleaseContext(SCARDCONTEXT context) const
{
    if (!loaded_)
        return kScardFInternalError;
    return toResult(api_->releaseContext(context));
}

PcscResult PcscLibrary::SCardListReaders(SCARDCONTEXT context, const char* groups, char* readers, DWORD* length) const
{
    if (!loaded_)
        return kScardFInternalError;
    return toResult(api_->listReaders(context, groups, readers, length));
}

PcscResult PcscLibrary::SCardConnect(SCARDCONTEXT context, const char* reader, DWORD shareMode,
                                     DWORD preferredProtocols, SCARDHANDLE* card, DWORD* activeProtocol) const
{
    if (!loaded_)
        return kScardFInternalError;
    return toResult(api_->connect(context, reader, shareMode, preferredProtocols, card, activeProtocol));
}

PcscResult PcscLibrary::SCardDisconnect(SCARDHANDLE card, DWORD disposition) const
{
    if (!loaded_)
        return kScardFInternalError;
    return toResult(api_->disconnect(card, disposition));
}

PcscResult PcscLibrary::SCardTransmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const uint8_t* sendBuffer,
                                      DWORD sendLength, SCARD_IO_REQUEST* recvPci, uint8_t* recvBuffer,
                                      DWORD* recvLength) const
{
    if (!loaded_)
        return kScardFInternalError;
    return toResult(api_->transmit(card, sendPci, sendBuffer, sendLength, recvPci, recvBuffer, recvLength));
}

PcscResult PcscLibrary::SCardGetAttrib(SCARDHANDLE card, DWORD attrId, uint8_t* attr, DWORD* attrLength) const
{
    if (!loaded_)
        return kScardFInternalError;
    return toResult(api_->getAttrib(card, attrId, attr, attrLength));
}

PcscResult PcscLibrary::SCardStatus(SCARDHANDLE card, char* readerNames, DWORD* readerLength, DWORD* state,
                                    DWORD* protocol, uint8_t* atr, DWORD* atrLength) const
{
    if (!loaded_)
        return kScardFInternalError;
    // statusLine holds pcsc-lite's SCardStatus.
    return toResult(api_->statusLine(card, readerNames, readerLength, state, protocol, atr, atrLength));
}

PcscResult PcscLibrary::SCardGetStatusChange(SCARDCONTEXT context, DWORD timeout, SCARD_READERSTATE* readerStates,
                                             DWORD readers) const
{
    if (!loaded_)
        return kScardFInternalError;
    // The call returns when the readers' state changes, the timeout passes or SCardCancel is
    // called on the same context.
    return toResult(api_->getStatusChange(context, timeout, readerStates, readers));
}

PcscResult PcscLibrary::SCardCancel(SCARDCONTEXT context) const
{
    if (!loaded_)
        return kScardFInternalError;
    return toResult(api_->cancel(context));
}

}  // namespace zentavo
