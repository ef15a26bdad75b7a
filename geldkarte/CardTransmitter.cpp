/*
 * Hands each command APDU on to the connected reader device, which fills the receive area and sets
 * its length.
 */
#include "geldkarte/CardTransmitter.h"

#include "cardreader/ReaderManager.h"

namespace zentavo {

PcscResult ReaderTransmitter::transmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive,
                                       uint32_t& receiveLength)
{
    return device_.transmit(send, sendLength, receive, receiveLength);
}

}  // namespace zentavo
