#include "cardreader/Reader.h"

#include "cardreader/ReaderManager.h"

#include "cardreader/Atr.h"

#include <reader.h>

#include <algorithm>
#include <cstring>

namespace zentavo {

namespace {
constexpr PcscResult kNotConnected = code(ReaderError::NotConnected);
}  // namespace

Reader::Reader(ReaderManager& owner, const std::string& name)
    : owner_(owner)
    , name_(name)
{
    loadMemoryCardLibrary();  // a reader without a vendor library works all the same
    if (owner_.raw().SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &statusContext_) != 0) {
        statusContext_ = 0;
        owner_.reportError("Reader::Reader", code(ReaderError::NoContext), nullptr);
        return;  // still listed; its card-state query answers 6
    }
    hasStatusContext_ = true;
    statusRecord_.szReader = name_.c_str();
    statusRecord_.pvUserData = nullptr;
    statusRecord_.dwCurrentState = SCARD_STATE_UNAWARE;
}

Reader::~Reader()
{
    if (handle_ != 0)
        disconnect(SCARD_UNPOWER_CARD);
    selected_ = false;
    unloadMemoryCardLibrary();
    if (hasStatusContext_)
        owner_.raw().SCardReleaseContext(statusContext_);
}

void Reader::report(const char* context, PcscResult code, bool withSender)
{
    owner_.reportError(context, code, withSender ? this : nullptr);
}

void Reader::leaveMarker(ConnectionMarker marker)
{
    if (owner_.trackOwnConnections && owner_.statusThread())
        owner_.statusThread()->setMarker(size_t(index_), marker);
}

// A handle left from a card that was pulled out still holds its share of the
// reader in pcscd: kept, it would refuse every exclusive connect to the next
// card. It is released quietly; its card is gone, so there is nothing to report.
void Reader::releaseStaleHandle()
{
    if (handle_ != 0 && protocol_ != ConnectedProtocol::Memory)
        owner_.raw().SCardDisconnect(handle_, SCARD_LEAVE_CARD);
    handle_ = 0;
}

bool Reader::reestablishStatusContext()
{
    handle_ = 0;  // its card handle died with the old service: nothing to release
    protocol_ = ConnectedProtocol::None;
    if (hasStatusContext_)
        owner_.raw().SCardReleaseContext(statusContext_);
    hasStatusContext_ = owner_.raw().SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &statusContext_) == 0;
    if (!hasStatusContext_)
        statusContext_ = 0;
    return hasStatusContext_;
}

CardState Reader::getCardState()
{
    if (!hasStatusContext_)
        return CardState::Undetermined;
    statusRecord_.dwCurrentState = SCARD_STATE_UNAWARE;
    if (owner_.raw().SCardGetStatusChange(statusContext_, 0, &statusRecord_, 1) != 0)
        return CardState::Undetermined;
    return cardStateFromEventState(statusRecord_.dwEventState, owner_.reportMute);
}

PcscResult Reader::connect(ProtocolSet protocols, ShareMode shareMode)
{
    const ShareModeMapping mode = mapShareMode(shareMode);
    if (!mode.valid || protocols.empty()) {
        report("Reader::connect", kScardEInvalidParameter, false);
        return kScardEInvalidParameter;
    }
    releaseStaleHandle();

    PcscResult result = kNotConnected;
    DWORD active = 0;
    bool processorConnected = false;
    if (wantsProcessorCard(protocols)) {
        result = owner_.raw().SCardConnect(owner_.context(), name_.c_str(), mode.pcsc, preferredProtocols(protocols),
                                           &handle_, &active);
        if (result == 0) {
            processorConnected = true;
            clearCardInfo();
            protocol_ = protocolFromActive(active, protocol_);
            if (owner_.autoCardInfo)
                fillCardInfo();
        } else {
            handle_ = 0;
        }
    }
    const bool tryMemory =
        contains(protocols, Protocol::Memory) && (!wantsProcessorCard(protocols) || !processorConnected || active == 0);
    if (tryMemory) {
        result = memoryCards_.MCardConnect(owner_.context(), name_, mode.pcsc, 0, &handle_);
        if (result == 0) {
            clearCardInfo();
            protocol_ = ConnectedProtocol::Memory;
            if (owner_.autoCardInfo)
                fillCardInfo();
        }
    }
    if (result != 0) {
        report("Reader::connect", result, true);
        return result;
    }
    cardState_ = mode.cardState;
    leaveMarker(mode.marker);
    return 0;
}

PcscResult Reader::disconnect(int disposition)
{
    if (handle_ == 0) {
        report("Reader::disconnect", kNotConnected, true);
        return kNotConnected;
    }
    if (disposition < SCARD_LEAVE_CARD || disposition > SCARD_EJECT_CARD) {
        report("Reader::disconnect", kScardEInvalidParameter, true);
        return kScardEInvalidParameter;
    }
    const PcscResult result = protocol_ == ConnectedProtocol::Memory
        ? memoryCards_.MCardDisconnect(handle_, DWORD(disposition))
        : owner_.raw().SCardDisconnect(handle_, DWORD(disposition));
    if (result != 0) {
        report("Reader::disconnect", result, true);
        return result;
    }
    if (cardState_ != CardState::Empty)
        leaveMarker(ConnectionMarker::OwnDisconnect);
    handle_ = 0;
    protocol_ = ConnectedProtocol::None;
    return 0;
}

PcscResult Reader::transmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive, uint32_t& receiveLength)
{
    if (protocol_ == ConnectedProtocol::Memory || handle_ == 0 ||
        (protocol_ != ConnectedProtocol::T0 && protocol_ != ConnectedProtocol::T1)) {
        report("Reader::transmit", kNotConnected, true);
        return kNotConnected;
    }
    SCARD_IO_REQUEST header{};
    header.dwProtocol = protocol_ == ConnectedProtocol::T0 ? SCARD_PROTOCOL_T0 : SCARD_PROTOCOL_T1;
    header.cbPciLength = sizeof(SCARD_IO_REQUEST);
    DWORD length = receiveLength;
    const PcscResult result = owner_.raw().SCardTransmit(handle_, &header, send, sendLength, nullptr, receive, &length);
    if (result != 0) {
        report("Reader::transmit", result, true);
        return result;
    }
    receiveLength = uint32_t(length);
    return 0;
}

uint32_t Reader::loadMemoryCardLibrary()
{
    const uint32_t code = memoryCards_.loadLibrary(name_);
    hasMemoryCardLibrary_ = code == 0;
    memoryCardLibraryName_ = hasMemoryCardLibrary_ ? memoryCards_.libraryFileName() : std::string();
    memoryCardLibraryHandle_ = hasMemoryCardLibrary_ ? memoryCards_.libraryHandle() : nullptr;
    return code;
}

uint32_t Reader::unloadMemoryCardLibrary()
{
    if (!memoryCards_.unloadLibrary())
        return 1;
    hasMemoryCardLibrary_ = false;
    memoryCardLibraryName_.clear();
    memoryCardLibraryHandle_ = nullptr;
    return 0;
}

void Reader::clearCardInfo()
{
    cardInfo_ = CardInfo{};  // the zone and value lists go with it
}

namespace {

std::string textUpToNul(const uint8_t* buffer, size_t capacity)
{
    const auto* text = reinterpret_cast<const char*>(buffer);
    return std::string(text, std::find(text, text + capacity, '\0'));
}

// One connection's attributes through pcsc-lite. A reader that does not
// know an attribute simply leaves its field at 0 or empty.
class AttributeReader {
public:
    AttributeReader(const PcscLibrary& raw, SCARDHANDLE handle)
        : raw_(raw)
        , handle_(handle)
    { }

    uint32_t number(DWORD id) const
    {
        uint8_t buffer[4] = {};
        DWORD length = sizeof buffer;
        if (!read(id, buffer, length))
            return 0;
        uint32_t value;
        std::memcpy(&value, buffer, sizeof value);
        return value;
    }

    uint8_t lowByte(DWORD id) const { return uint8_t(number(id) & 0xFF); }

    std::string text(DWORD id) const
    {
        uint8_t buffer[256] = {};
        DWORD length = sizeof buffer;
        if (!read(id, buffer, length))
            return {};
        return textUpToNul(buffer, std::min<size_t>(length, sizeof buffer));
    }

    // The ATR into a buffer of 101 bytes, at most 100 of them used.
    bool atr(uint8_t* buffer, DWORD& length) const
    {
        length = 100;
        if (read(SCARD_ATTR_ATR_STRING, buffer, length))
            return true;
        // Under pcsc-lite the ATR attribute is the reader driver's business,
        // and not every driver answers it; pcscd itself always knows the ATR.
        length = 100;
        return handle_ != 0 && raw_.SCardStatus(handle_, nullptr, nullptr, nullptr, nullptr, buffer, &length) == 0;
    }

private:
    bool read(DWORD id, uint8_t* buffer, DWORD& length) const
    {
        return handle_ != 0 && raw_.SCardGetAttrib(handle_, id, buffer, &length) == 0;
    }

    const PcscLibrary& raw_;
    SCARDHANDLE handle_;
};

void fillReaderPart(const AttributeReader& reader, CardInfo& info)
{
    info.channelId = reader.number(SCARD_ATTR_CHANNEL_ID);
    info.characteristics = reader.number(SCARD_ATTR_CHARACTERISTICS);
    info.maxClock = reader.number(SCARD_ATTR_MAX_CLK);
    info.maxDataRate = reader.number(SCARD_ATTR_MAX_DATA_RATE);
    info.maxIfsd = reader.number(SCARD_ATTR_MAX_IFSD);
    info.powerManagement = reader.number(SCARD_ATTR_POWER_MGMT_SUPPORT);
    info.protocolTypes = reader.number(SCARD_ATTR_ASYNC_PROTOCOL_TYPES);
    info.readerSerialNumber = reader.text(SCARD_ATTR_VENDOR_IFD_SERIAL_NO);
    info.readerType = reader.text(SCARD_ATTR_VENDOR_IFD_TYPE);
    info.readerVersion = reader.number(SCARD_ATTR_VENDOR_IFD_VERSION);
    info.friendlyName = reader.text(SCARD_ATTR_DEVICE_FRIENDLY_NAME_A);
    info.systemName = reader.text(SCARD_ATTR_DEVICE_SYSTEM_NAME_A);
    info.vendorName = reader.text(SCARD_ATTR_VENDOR_NAME);
    info.cardInterfaceStatus = reader.lowByte(SCARD_ATTR_ICC_INTERFACE_STATUS);
    info.cardPresence = reader.lowByte(SCARD_ATTR_ICC_PRESENCE);
    info.cardTypePerAtr = reader.lowByte(SCARD_ATTR_ICC_TYPE_PER_ATR);
}

void copyAtr(const Atr& atr, CardInfo& info)
{
    info.atrLength = uint8_t(atr.atrLength);
    std::copy(atr.atrBytes.begin(), atr.atrBytes.end(), info.atrBytes);
    // The record's 64th ATR byte carries the length of the ATR text that
    // follows the 63 bytes in the parser, where a reader of the record looks
    // for it (tests/cardreader/card_info.cpp reads it back).
    info.atrBytes[Atr::kMaxAtr] = uint8_t(atr.atrText.size());
    info.histLength = uint8_t(atr.histLength);
    std::copy(atr.histBytes.begin(), atr.histBytes.end(), info.histBytes);
    info.ts = uint8_t(atr.TS);  // an absent TS or T0 reads 0xFF
    info.t0 = uint8_t(atr.T0);
    std::copy(atr.TA.begin(), atr.TA.end(), info.ta);
    std::copy(atr.TB.begin(), atr.TB.end(), info.tb);
    std::copy(atr.TC.begin(), atr.TC.end(), info.tc);
    std::copy(atr.TD.begin(), atr.TD.end(), info.td);
}

void fillProcessorPart(const AttributeReader& reader, ConnectedProtocol protocol, CardInfo& info)
{
    info.protocolName = protocol == ConnectedProtocol::T0 ? "T0" : protocol == ConnectedProtocol::T1 ? "T1" : "Raw";

    uint8_t atr[101] = {};
    DWORD atrLength = 0;
    if (reader.atr(atr, atrLength))
        copyAtr(Atr(atr, std::min<DWORD>(atrLength, 100)), info);

    info.currentBwt = reader.number(SCARD_ATTR_CURRENT_BWT);
    info.currentClock = reader.number(SCARD_ATTR_CURRENT_CLK);
    info.currentCwt = reader.number(SCARD_ATTR_CURRENT_CWT);
    info.currentD = reader.number(SCARD_ATTR_CURRENT_D);
    info.currentEbc = reader.number(SCARD_ATTR_CURRENT_EBC_ENCODING);
    info.currentF = reader.number(SCARD_ATTR_CURRENT_F);
    info.currentIfsc = reader.number(SCARD_ATTR_CURRENT_IFSC);
    info.currentIfsd = reader.number(SCARD_ATTR_CURRENT_IFSD);
    info.currentN = reader.number(SCARD_ATTR_CURRENT_N);
    info.currentW = reader.number(SCARD_ATTR_CURRENT_W);
    info.defaultClock = reader.number(SCARD_ATTR_DEFAULT_CLK);
    info.defaultDataRate = reader.number(SCARD_ATTR_DEFAULT_DATA_RATE);
}

// `count` values of type T packed after the first byte of a vendor answer of
// 101 bytes. A count beyond what the 100 bytes hold gets only the values that
// are there.
template <typename T>
std::vector<T> vendorValues(const uint8_t (&answer)[101], size_t count)
{
    std::vector<T> values(std::min(count, (sizeof answer - 1) / sizeof(T)));
    if (!values.empty())
        std::memcpy(values.data(), answer + 1, values.size() * sizeof(T));
    return values;
}

void fillMemoryPart(MemoryCardLibrary& mcard, SCARDHANDLE handle, CardInfo& info)
{
    uint8_t text[256];
    uint8_t list[101];
    auto vendorAttribute = [&](uint32_t attribute, uint8_t* buffer, uint32_t capacity) {
        std::fill_n(buffer, capacity, 0);
        uint32_t length = capacity;
        return mcard.MCardGetAttrib(handle, attribute, buffer, &length) == 0;
    };

    if (vendorAttribute(mcaCardText, text, sizeof text))
        info.memoryCardText = textUpToNul(text, sizeof text);
    if (vendorAttribute(mcaProtocolName, text, sizeof text))
        info.protocolName = textUpToNul(text, sizeof text);
    if (vendorAttribute(mcaZoneSizes, list, sizeof list))
        info.zoneSizes = vendorValues<uint32_t>(list, list[0]);
    for (uint32_t size : info.zoneSizes)
        info.totalSize += size;  // 32 bits, as the vendor counts them

    uint8_t head[4] = {};
    uint32_t headLength = sizeof head;
    mcard.MCardReadMemory(handle, 0, 0, head, &headLength);  // a card that cannot be read keeps 0
    std::memcpy(&info.memoryHead, head, sizeof head);

    if (vendorAttribute(mcaSecondValues, list, sizeof list))
        info.secondValues = vendorValues<uint16_t>(list, list[0] / 2);  // the first byte counts bytes
}

}  // namespace

PcscResult Reader::fillCardInfo()
{
    const ConnectedProtocol protocol = protocol_;
    clearCardInfo();
    // A memory card's handle comes from its vendor library; pcsc-lite then
    // answers for it what it answers, and that is taken as it is.
    const AttributeReader reader(owner_.raw(), handle_);
    fillReaderPart(reader, cardInfo_);
    if (protocol == ConnectedProtocol::T0 || protocol == ConnectedProtocol::T1 || protocol == ConnectedProtocol::Raw)
        fillProcessorPart(reader, protocol, cardInfo_);
    else
        fillMemoryPart(memoryCards_, handle_, cardInfo_);
    return 0;
}

}  // namespace zentavo
