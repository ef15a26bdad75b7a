/*
 * A reader device. It connects to a processor card through PC/SC or to a memory card through the
 * vendor library, exchanges commands over T=0 or T=1, and disconnects again. It keeps a PC/SC
 * context of its own for one-off card-state queries. After its own connect or disconnect it leaves
 * a marker in its entry of the owner's status thread, read by index_. Disconnect and CPUTransmit
 * need a prior successful Connect, since both check handle_.
 */
#include "cardreader/TPcsc_main.h"

namespace zentavo {

namespace {
constexpr uint32_t kNotConnected = 1;  // private code: no connection to use
}  // namespace

TPcscDevice::TPcscDevice(TPcsc& owner, const std::string& name)
    : owner_(owner)
    , name_(name)
{
    // The load result only sets mcardAvailable_; the constructor goes on whatever it is.
    LoadMCardLibrary();  // a reader without a vendor library works all the same
    // Without this context the device stays usable for connects, which use the owner's context.
    if (owner_.Raw().SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &statusContext_) != 0) {
        statusContext_ = 0;
        owner_.ReportError("TPcscDevice.Create", 6, nullptr);
        return;  // still listed; its card-state query answers 6
    }
    hasStatusContext_ = true;
    statusRecord_.szReader = name_.c_str();
    statusRecord_.pvUserData = nullptr;
    // UNAWARE makes the first status query report the present state instead of waiting for a
    // change.
    statusRecord_.dwCurrentState = SCARD_STATE_UNAWARE;
}

TPcscDevice::~TPcscDevice()
{
    // An open connection is ended with the card powered down.
    if (handle_ != 0)
        Disconnect(SCARD_UNPOWER_CARD);
    selected_ = false;
    UnloadMCardLibrary();
    if (hasStatusContext_)
        owner_.Raw().SCardReleaseContext(statusContext_);
}

void TPcscDevice::report(const char* context, PcscResult code, bool withSender)
{
    owner_.ReportError(context, code, withSender ? this : nullptr);
}

void TPcscDevice::leaveMarker(uintptr_t marker)
{
    // Markers are left only when the owner tracks its own connections and a status thread exists.
    if (owner_.TrackOwnConnections && owner_.StatusThread())
        owner_.StatusThread()->SetMarker(size_t(index_), marker);
}

CardStateCode TPcscDevice::GetCardState()
{
    if (!hasStatusContext_)
        return csUndetermined;
    // Reset on every query: with UNAWARE and a timeout of 0, the call returns the present state at
    // once instead of waiting for a change.
    statusRecord_.dwCurrentState = SCARD_STATE_UNAWARE;
    if (owner_.Raw().SCardGetStatusChange(statusContext_, 0, &statusRecord_, 1) != 0)
        return csUndetermined;
    return CardStateFromEventState(statusRecord_.dwEventState, owner_.ReportMute);
}

PcscResult TPcscDevice::Connect(ProtocolSet protocols, int shareMode)
{
    const ShareMode mode = MapShareMode(shareMode);
    // An invalid share mode or an empty protocol set is refused before anything is touched.
    if (!mode.valid || protocols == 0) {
        report("TPcscDevice.Connect", kScardEInvalidParameter, false);
        return kScardEInvalidParameter;
    }
    handle_ = 0;  // a previous connection is dropped, not disconnected

    PcscResult result = kNotConnected;
    DWORD active = 0;
    bool processorConnected = false;
    if (WantsProcessorCard(protocols)) {
        result = owner_.Raw().SCardConnect(owner_.Context(), name_.c_str(), mode.pcsc,
                                           PreferredProtocols(protocols), &handle_, &active);
        if (result == 0) {
            processorConnected = true;
            ClearCardInfo();
            // An active protocol outside T=0, T=1 and raw keeps the previous protocol_.
            protocol_ = ProtocolFromActive(active, protocol_);
            if (owner_.AutoCardInfo)
                FillCardInfo();
        } else {
            handle_ = 0;
        }
    }
    // Memory is tried when it was asked for and no processor protocol was wanted, the processor
    // connect failed, or it came up with active 0. For T1|Memory with a failed SCardConnect, the
    // memory result replaces the PC/SC one.
    const bool tryMemory = (protocols & ptMemory) &&
                           (!WantsProcessorCard(protocols) || !processorConnected || active == 0);
    if (tryMemory) {
        result = mcard_.MCardConnect(owner_.Context(), name_, mode.pcsc, 0, &handle_);
        if (result == 0) {
            ClearCardInfo();
            protocol_ = protoMemory;
            if (owner_.AutoCardInfo)
                FillCardInfo();
        }
    }
    if (result != 0) {
        report("TPcscDevice.Connect", result, true);
        return result;
    }
    // The state the status thread would otherwise report is set here directly, and the marker
    // tells that thread to keep quiet about it.
    cardState_ = mode.cardState;
    leaveMarker(mode.marker);
    return 0;
}

PcscResult TPcscDevice::Disconnect(int disposition)
{
    if (handle_ == 0) {
        report("TPcscDevice.Disconnect", kNotConnected, true);
        return kNotConnected;
    }
    // Only dispositions from SCARD_LEAVE_CARD to SCARD_EJECT_CARD are passed on.
    if (disposition < SCARD_LEAVE_CARD || disposition > SCARD_EJECT_CARD) {
        report("TPcscDevice.Disconnect", kScardEInvalidParameter, true);
        return kScardEInvalidParameter;
    }
    // A memory connection must be ended through the vendor library that opened it.
    const PcscResult result = protocol_ == protoMemory
                                  ? mcard_.MCardDisconnect(handle_, DWORD(disposition))
                                  : owner_.Raw().SCardDisconnect(handle_, DWORD(disposition));
    // On failure handle_ and protocol_ are kept, so the call may be repeated.
    if (result != 0) {
        report("TPcscDevice.Disconnect", result, true);
        return result;
    }
    // After a removal there is no card whose state change needs suppressing.
    if (cardState_ != csEmpty)
        leaveMarker(markerOwnDisconnect);
    handle_ = 0;
    protocol_ = protoNone;
    return 0;
}

PcscResult TPcscDevice::CPUTransmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive,
                                    uint32_t& receiveLength)
{
    // Only T=0 and T=1 connections take commands; raw and memory connections are refused like no
    // connection.
    if (protocol_ == protoMemory || handle_ == 0 ||
        (protocol_ != protoT0 && protocol_ != protoT1)) {
        report("TPcscDevice.CPUTransmit", kNotConnected, true);
        return kNotConnected;
    }
    SCARD_IO_REQUEST header{};
    header.dwProtocol = protocol_ == protoT0 ? SCARD_PROTOCOL_T0 : SCARD_PROTOCOL_T1;
    header.cbPciLength = sizeof(SCARD_IO_REQUEST);
    // receiveLength goes in as the buffer's capacity and comes back as the count received; it is
    // left unchanged on failure.
    DWORD length = receiveLength;
    const PcscResult result =
        owner_.Raw().SCardTransmit(handle_, &header, send, sendLength, nullptr, receive, &length);
    if (result != 0) {
        report("TPcscDevice.CPUTransmit", result, true);
        return result;
    }
    receiveLength = uint32_t(length);
    return 0;
}

uint32_t TPcscDevice::LoadMCardLibrary()
{
    const uint32_t code = mcard_.LoadLibrary(name_);
    mcardAvailable_ = code == 0;
    // Name and handle are recorded only for a successful load and are cleared otherwise.
    mcardLibraryName_ = mcardAvailable_ ? mcard_.LibraryFileName() : std::string();
    mcardLibraryHandle_ = mcardAvailable_ ? mcard_.LibraryHandle() : nullptr;
    return code;
}

uint32_t TPcscDevice::UnloadMCardLibrary()
{
    // When unloading fails, the recorded library stays as it was and 1 is returned.
    if (!mcard_.UnloadLibrary())
        return 1;
    mcardAvailable_ = false;
    mcardLibraryName_.clear();
    mcardLibraryHandle_ = nullptr;
    return 0;
}

void TPcscDevice::ClearCardInfo()
{
    cardInfo_ = TPcscCardInfo{};
}

PcscResult TPcscDevice::FillCardInfo()
{
    ClearCardInfo();
    return 0;
}

}  // namespace zentavo
