#pragma once
// What a reader device knows about the reader and the card it is connected to.

#include <cstdint>
#include <string>
#include <vector>

namespace zentavo {

struct CardInfo {
    // Reader attributes
    uint32_t channelId = 0;
    uint32_t characteristics = 0;
    std::string friendlyName;
    std::string systemName;
    uint32_t maxClock = 0;
    uint32_t maxDataRate = 0;
    uint32_t maxIfsd = 0;
    uint32_t powerManagement = 0;
    uint32_t protocolTypes = 0;
    std::string readerSerialNumber;
    std::string readerType;
    uint32_t readerVersion = 0;
    std::string vendorName;
    uint8_t cardInterfaceStatus = 0;
    uint8_t cardPresence = 0;
    uint8_t cardTypePerAtr = 0;
    // Card
    std::string protocolName;  // "T0", "T1", "Raw", or the memory card's own
    std::string memoryCardText;
    uint32_t memoryHead = 0;
    std::vector<uint32_t> zoneSizes;
    uint32_t totalSize = 0;
    std::vector<uint16_t> secondValues;
    uint8_t atrLength = 0;
    uint8_t atrBytes[64] = {};
    uint8_t histLength = 0;
    uint8_t histBytes[16] = {};
    uint8_t ts = 0;
    uint8_t t0 = 0;
    int32_t ta[8] = {}, tb[8] = {}, tc[8] = {}, td[8] = {};
    uint32_t currentBwt = 0, currentClock = 0, currentCwt = 0, currentD = 0, currentEbc = 0, currentF = 0,
             currentIfsc = 0, currentIfsd = 0, currentN = 0, currentW = 0;
    uint32_t defaultClock = 0, defaultDataRate = 0;

    bool operator==(const CardInfo&) const = default;
};

}  // namespace zentavo
