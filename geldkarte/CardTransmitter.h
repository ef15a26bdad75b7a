#pragma once
// Where the GeldKarte's commands go. The program hands its commands to the
// reader device; unit tests put a scripted card behind the same interface.

#include "cardreader/PcscLibrary.h"

#include <cstdint>

namespace zentavo {

class Reader;

class CardTransmitter {
public:
    virtual ~CardTransmitter() = default;
    // One complete command APDU in; the card's response with SW1 SW2 at its
    // end out. receiveLength is the size of the receive area on entry and the
    // response length on return. 0 on success, any other code when the reader
    // delivered no response. Never throws: a failure is a code.
    virtual PcscResult transmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive,
                                uint32_t& receiveLength) = 0;
};

// The program's transmitter: a reader device connected to the card.
class ReaderTransmitter : public CardTransmitter {
public:
    explicit ReaderTransmitter(Reader& device)
        : device_(device)
    { }
    PcscResult transmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive, uint32_t& receiveLength) override;
    Reader& device() const { return device_; }

private:
    Reader& device_;
};

}  // namespace zentavo
