#include "geldkarte/CardTransmitter.h"

#include "cardreader/ReaderManager.h"

namespace zentavo {

PcscResult ReaderTransmitter::CPUTransmit(const uint8_t* send, uint32_t sendLength,
                                               uint8_t* receive, uint32_t& receiveLength)
{
    return device_.CPUTransmit(send, sendLength, receive, receiveLength);
}

}  // namespace zentavo
