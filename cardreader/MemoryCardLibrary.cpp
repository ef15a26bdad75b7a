#include "cardreader/MemoryCardLibrary.h"

#include <unistd.h>

#include <climits>

namespace zentavo {

// All fifteen entry points a vendor library must export. Only five are ever
// called; the others are looked up so that an incomplete library is refused
// before the program relies on it.
struct MemoryCardLibrary::EntryPoints {
    MCardInitializeFn Initialize;
    void* shutdown;  // never called: unloading only releases the library
    MCardConnectFn connect;
    MCardDisconnectFn disconnect;
    MCardGetAttribFn getAttrib;
    void* setAttrib;
    MCardReadMemoryFn readMemory;
    void* writeMemory;
    void* setMemoryWriteProtection;
    void* setMemoryReadProtection;
    void* readMemoryStatus;
    void* verifyPIN;
    void* changePIN;
    void* challengeResponse;
    void* decrementCounter;
};

namespace {

std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};  // then only the loader's path is searched
    const std::string exe(path, size_t(length));
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string withTrailingSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

void resolveAll(SharedLibrary& lib, MemoryCardLibrary::EntryPoints& e)
{
    lib.resolve("MCardInitialize", e.Initialize);
    lib.resolve("MCardShutdown", e.shutdown);
    lib.resolve("MCardConnect", e.connect);
    lib.resolve("MCardDisconnect", e.disconnect);
    lib.resolve("MCardGetAttrib", e.getAttrib);
    lib.resolve("MCardSetAttrib", e.setAttrib);
    lib.resolve("MCardReadMemory", e.readMemory);
    lib.resolve("MCardWriteMemory", e.writeMemory);
    lib.resolve("MCardSetMemoryWriteProtection", e.setMemoryWriteProtection);
    lib.resolve("MCardSetMemoryReadProtection", e.setMemoryReadProtection);
    lib.resolve("MCardReadMemoryStatus", e.readMemoryStatus);
    lib.resolve("MCardVerifyPIN", e.verifyPIN);
    lib.resolve("MCardChangePIN", e.changePIN);
    lib.resolve("MCardChallengeResponse", e.challengeResponse);
    lib.resolve("MCardDecrementCounter", e.decrementCounter);
}

}  // namespace

MemoryCardLibrary::MemoryCardLibrary()
    : MemoryCardLibrary(executableFolder())
{ }

MemoryCardLibrary::MemoryCardLibrary(std::string libraryFolder)
    : folder_(withTrailingSlash(std::move(libraryFolder)))
{ }

MemoryCardLibrary::~MemoryCardLibrary()
{
    unloadLibrary();
}

bool MemoryCardLibrary::selectLibrary(const std::string& readerName, std::string& fileName)
{
    const std::string name = upperAscii(readerName);
    auto has = [&](const char* keyword) { return name.find(keyword) != std::string::npos; };
    if (has("LAMBERIX"))
        fileName = "MCARDLBX.DLL";
    else if (has("QRV") && has("CCID"))  // the vendor's other readers have no memory-card library
        fileName = "MCQRV.DLL";
    else
        fileName.clear();
    return true;
}

std::string MemoryCardLibrary::sharedObjectName(const std::string& fileName)
{
    std::string stem = lowerAscii(fileName);
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos)
        stem.erase(dot);
    return "lib" + stem + ".so";
}

SharedLibrary MemoryCardLibrary::open(const std::string& fileName) const
{
    const std::string soName = sharedObjectName(fileName);
    // A copy in the program folder is the one meant, even if it turns out not
    // to load; only when there is none does the loader's own search apply.
    if (!folder_.empty()) {
        const std::string path = folder_ + soName;
        if (access(path.c_str(), F_OK) == 0)
            return SharedLibrary(path);
    }
    return SharedLibrary(soName);
}

uint32_t MemoryCardLibrary::loadLibrary(const std::string& readerName)
{
    unloadLibrary();  // one library per binding
    std::string fileName;
    selectLibrary(readerName, fileName);
    if (fileName.empty())
        return 2;
    SharedLibrary lib = open(fileName);
    if (!lib.loaded())
        return 2;
    auto api = std::make_unique<EntryPoints>();
    resolveAll(lib, *api);
    if (!lib.complete())
        return 3;  // an incomplete library is released again at once

    lib_ = std::move(lib);
    api_ = std::move(api);
    fileName_ = fileName;
    readerName_ = readerName;
    loaded_ = true;

    // What the library writes into the two slots means nothing to us.
    uint32_t slot1 = 0;
    uint32_t slot2 = 0;
    if (api_->Initialize(&slot1, &slot2, 0) != 0)
        return 4;  // stays loaded: its calls may still answer
    return 0;
}

bool MemoryCardLibrary::unloadLibrary()
{
    if (!loaded_)
        return false;
    loaded_ = false;
    api_.reset();
    lib_ = SharedLibrary();
    readerName_.clear();
    fileName_.clear();
    return true;
}

uint32_t MemoryCardLibrary::MCardConnect(SCARDCONTEXT context, const std::string& reader, DWORD shareMode,
                                         uint8_t reserved, SCARDHANDLE* card)
{
    if (!loaded_)
        return kNotLoaded;
    return api_->connect(context, reader.c_str(), uint32_t(shareMode), reserved, card);
}

uint32_t MemoryCardLibrary::MCardDisconnect(SCARDHANDLE card, DWORD disposition)
{
    if (!loaded_)
        return kNotLoaded;
    return api_->disconnect(card, uint32_t(disposition));
}

uint32_t MemoryCardLibrary::MCardGetAttrib(SCARDHANDLE card, uint32_t attribute, uint8_t* buffer, uint32_t* length)
{
    if (!loaded_)
        return kNotLoaded;
    return api_->getAttrib(card, attribute, buffer, length);
}

uint32_t MemoryCardLibrary::MCardReadMemory(SCARDHANDLE card, uint8_t zone, uint32_t offset, uint8_t* buffer,
                                            uint32_t* length)
{
    if (!loaded_)
        return kNotLoaded;
    return api_->readMemory(card, zone, offset, buffer, length);
}

}  // namespace zentavo
