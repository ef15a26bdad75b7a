#pragma once
// Memory-card vendor libraries, reached per reader.
//
// Seam: no vendor library exists for Linux today, so for now every reader
// answers "no library" (LoadLibrary 2) and every forwarder -1. Choosing and
// loading a library by reader name comes with the memory-card work.

#include <winscard.h>

#include <cstdint>
#include <string>

namespace zentavo {

class TPCSCMCardRaw {
public:
    static constexpr uint32_t kNotLoaded = 0xFFFFFFFF;  // -1 from every forwarder while unloaded

    // 0 loaded and initialised; 2 no library (or it failed to load);
    // 3 an entry point is missing; 4 its initialisation failed.
    uint32_t LoadLibrary(const std::string& readerName) { return 2; }
    bool UnloadLibrary() { return false; }
    bool Loaded() const { return false; }

    uint32_t MCardConnect(SCARDCONTEXT, const std::string&, DWORD, uint8_t, SCARDHANDLE*) { return kNotLoaded; }
    uint32_t MCardDisconnect(SCARDHANDLE, DWORD) { return kNotLoaded; }
};

}  // namespace zentavo
