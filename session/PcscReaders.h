#pragma once
// pcscd's readers for the reading cycle, through pcsc-lite loaded at run time.

#include "cardreader/PcscLibrary.h"
#include "session/CardReaders.h"

#include <functional>
#include <memory>
#include <string>

namespace zentavo {

// The readers of the pcsc-lite library at libraryPath, or none when PC/SC
// cannot be opened (no library, no pcscd). Made and used on the cycle's thread.
std::unique_ptr<CardReaders> openPcscReaders(const std::string& libraryPath = kPcscLiteLibrary);

// What opens them later, on the thread that calls it (the cycle's).
inline std::function<std::unique_ptr<CardReaders>()> pcscReadersOpener(std::string libraryPath = kPcscLiteLibrary)
{
    return [libraryPath = std::move(libraryPath)] { return openPcscReaders(libraryPath); };
}

}  // namespace zentavo
