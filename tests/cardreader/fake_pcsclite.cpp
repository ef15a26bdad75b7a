// A stand-in for libpcsclite.so.1, for what the real pcscd cannot be made to
// do: lose an entry point, refuse a second context, or change its reader list
// between two calls. Behaviour is set through the environment:
//   FAKE_PCSC_CONTEXTS   how many SCardEstablishContext calls succeed (default: all)
//   FAKE_PCSC_READERS    the reader list, '|' standing for NUL ("A|B||")
// Built twice: complete, and with -DFAKE_PCSC_OMIT_STATUS lacking SCardStatus.

#include <winscard.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int g_contexts = 0;

std::string readerList()
{
    const char* list = std::getenv("FAKE_PCSC_READERS");
    std::string s = list ? list : "Fake Reader||";
    for (char& c : s)
        if (c == '|')
            c = '\0';
    return s;
}
}  // namespace

extern "C" {

LONG SCardEstablishContext(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT ctx)
{
    const char* limit = std::getenv("FAKE_PCSC_CONTEXTS");
    if (limit && g_contexts >= std::atoi(limit))
        return SCARD_E_NO_SERVICE;
    *ctx = ++g_contexts;
    return SCARD_S_SUCCESS;
}

LONG SCardReleaseContext(SCARDCONTEXT)
{
    return SCARD_S_SUCCESS;
}

LONG SCardListReaders(SCARDCONTEXT, LPCSTR, LPSTR readers, LPDWORD length)
{
    const std::string list = readerList();
    if (list.empty())
        return SCARD_E_NO_READERS_AVAILABLE;
    if (readers)
        std::memcpy(readers, list.data(), std::min<size_t>(*length, list.size()));
    *length = DWORD(list.size());
    return SCARD_S_SUCCESS;
}

LONG SCardConnect(SCARDCONTEXT, LPCSTR, DWORD, DWORD, LPSCARDHANDLE, LPDWORD)
{
    return SCARD_E_NO_SMARTCARD;
}
LONG SCardReconnect(SCARDHANDLE, DWORD, DWORD, DWORD, LPDWORD)
{
    return SCARD_E_NO_SMARTCARD;
}
LONG SCardDisconnect(SCARDHANDLE, DWORD)
{
    return SCARD_E_INVALID_HANDLE;
}
LONG SCardBeginTransaction(SCARDHANDLE)
{
    return SCARD_E_INVALID_HANDLE;
}
LONG SCardEndTransaction(SCARDHANDLE, DWORD)
{
    return SCARD_E_INVALID_HANDLE;
}
#ifndef FAKE_PCSC_OMIT_STATUS
LONG SCardStatus(SCARDHANDLE, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD)
{
    return SCARD_E_INVALID_HANDLE;
}
#endif
LONG SCardGetStatusChange(SCARDCONTEXT, DWORD, SCARD_READERSTATE*, DWORD)
{
    return SCARD_E_TIMEOUT;
}
LONG SCardControl(SCARDHANDLE, DWORD, LPCVOID, DWORD, LPVOID, DWORD, LPDWORD)
{
    return SCARD_E_INVALID_HANDLE;
}
LONG SCardTransmit(SCARDHANDLE, const SCARD_IO_REQUEST*, LPCBYTE, DWORD, SCARD_IO_REQUEST*, LPBYTE, LPDWORD)
{
    return SCARD_E_INVALID_HANDLE;
}
LONG SCardListReaderGroups(SCARDCONTEXT, LPSTR, LPDWORD)
{
    return SCARD_E_NO_READERS_AVAILABLE;
}
LONG SCardFreeMemory(SCARDCONTEXT, LPCVOID)
{
    return SCARD_S_SUCCESS;
}
LONG SCardCancel(SCARDCONTEXT)
{
    return SCARD_S_SUCCESS;
}
LONG SCardGetAttrib(SCARDHANDLE, DWORD, LPBYTE, LPDWORD)
{
    return SCARD_E_INVALID_HANDLE;
}
LONG SCardSetAttrib(SCARDHANDLE, DWORD, LPCBYTE, DWORD)
{
    return SCARD_E_INVALID_HANDLE;
}
const char* pcsc_stringify_error(const LONG)
{
    return "fake";
}

}  // extern "C"
