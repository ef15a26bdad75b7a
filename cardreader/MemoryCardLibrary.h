#pragma once
// Memory-card vendor libraries, reached per reader.
//
// Cards without a processor are not spoken to with PC/SC commands but through
// a library the reader's vendor supplies. The reader's name tells which one;
// it is loaded at run time and needs all of its fifteen entry points.

#include "cardreader/SharedLibrary.h"

#include <winscard.h>

#include <cstdint>
#include <memory>
#include <string>

namespace zentavo {

// The calls of a vendor library that the program makes, as C functions of the
// library. Results are 32-bit, 0 meaning success.
extern "C" {
using MCardInitializeFn = uint32_t (*)(uint32_t* slot1, uint32_t* slot2, uint32_t reserved);
using MCardConnectFn = uint32_t (*)(SCARDCONTEXT context, const char* reader, uint32_t shareMode, uint8_t reserved,
                                    SCARDHANDLE* card);
using MCardDisconnectFn = uint32_t (*)(SCARDHANDLE card, uint32_t disposition);
using MCardGetAttribFn = uint32_t (*)(SCARDHANDLE card, uint32_t attribute, uint8_t* buffer, uint32_t* length);
using MCardReadMemoryFn = uint32_t (*)(SCARDHANDLE card, uint8_t zone, uint32_t offset, uint8_t* buffer,
                                       uint32_t* length);
}

// Attributes a vendor library answers through MCardGetAttrib.
enum MCardAttribute : uint32_t {
    mcaCardText = 1,      // NUL-terminated text about the card
    mcaProtocolName = 2,  // NUL-terminated name of the card's protocol
    mcaZoneSizes = 3,     // count byte n, then n 32-bit zone sizes
    mcaSecondValues = 4,  // byte length L, then L / 2 16-bit values
};

class MemoryCardLibrary {
public:
    static constexpr uint32_t kNotLoaded = 0xFFFFFFFF;  // -1 from every forwarder while unloaded

    // Looks for a vendor library in the program's own folder first.
    MemoryCardLibrary();
    // Looks for it in libraryFolder first (empty: only on the loader's path).
    explicit MemoryCardLibrary(std::string libraryFolder);
    ~MemoryCardLibrary();
    MemoryCardLibrary(const MemoryCardLibrary&) = delete;
    MemoryCardLibrary& operator=(const MemoryCardLibrary&) = delete;

    // The vendor library's file name for a reader ("MCARDLBX.DLL", "MCQRV.DLL"),
    // empty when the name carries none of the keywords. Always true.
    static bool selectLibrary(const std::string& readerName, std::string& fileName);
    // The shared object a library file name stands for: "MCARDLBX.DLL" gives
    // "libmcardlbx.so".
    static std::string sharedObjectName(const std::string& fileName);

    // 0 loaded and initialised; 2 no library for this reader, or it failed to
    // load; 3 an entry point is missing (nothing stays loaded); 4 loaded, but
    // its initialisation failed (it stays loaded).
    uint32_t loadLibrary(const std::string& readerName);
    // false when nothing is loaded.
    bool unloadLibrary();

    bool loaded() const { return loaded_; }
    const std::string& libraryFileName() const { return fileName_; }
    void* libraryHandle() const { return lib_.handle(); }
    const std::string& readerName() const { return readerName_; }
    const std::string& libraryFolder() const { return folder_; }

    // Forwarders: the library's result, or kNotLoaded without calling anything.
    uint32_t MCardConnect(SCARDCONTEXT context, const std::string& reader, DWORD shareMode, uint8_t reserved,
                          SCARDHANDLE* card);
    uint32_t MCardDisconnect(SCARDHANDLE card, DWORD disposition);
    uint32_t MCardGetAttrib(SCARDHANDLE card, uint32_t attribute, uint8_t* buffer, uint32_t* length);
    uint32_t MCardReadMemory(SCARDHANDLE card, uint8_t zone, uint32_t offset, uint8_t* buffer, uint32_t* length);

    struct EntryPoints;  // the table of the fifteen entry points, defined in the .cpp

private:
    SharedLibrary open(const std::string& fileName) const;

    bool loaded_ = false;
    std::string fileName_;
    SharedLibrary lib_;
    std::string readerName_;
    std::unique_ptr<EntryPoints> api_;
    std::string folder_;
};

}  // namespace zentavo
