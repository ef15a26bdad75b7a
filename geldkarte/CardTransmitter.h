#pragma once
// Where the GeldKarte's commands go. The program hands its commands to the
// reader device; unit tests put a scripted card behind the same interface.

#include "cardreader/TPCSC_PCSCRaw.h"

#include <cstdint>

namespace zentavo {

class TPcscDevice;

class ICardTransmitter {
public:
    virtual ~ICardTransmitter() = default;
    // One complete command APDU in; the card's response with SW1 SW2 at its
    // end out. receiveLength is the size of the receive area on entry and the
    // response length on return. 0 on success, any other code when the reader
    // delivered no response.
    virtual PcscResult CPUTransmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive,
                                   uint32_t& receiveLength) = 0;
};

// The program's transmitter: a reader device connected to the card.
class TPcscDeviceTransmitter : public ICardTransmitter {
public:
    explicit TPcscDeviceTransmitter(TPcscDevice& device) : device_(device) {}
    PcscResult CPUTransmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive,
                           uint32_t& receiveLength) override;
    TPcscDevice& Device() const { return device_; }

private:
    TPcscDevice& device_;
};

}  // namespace zentavo
