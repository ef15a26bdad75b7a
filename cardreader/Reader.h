#pragma once
// One reader: the state of its card, the connection to it, and the exchange
// of commands. Nothing here throws: failures are result codes, and every one
// of them is also handed to the manager's reportError with a context text.

#include "cardreader/CardInfo.h"
#include "cardreader/MemoryCardLibrary.h"
#include "cardreader/PcscLibrary.h"
#include "cardreader/ReaderRules.h"

#include <atomic>
#include <string>

namespace zentavo {

class ReaderManager;

class Reader {
public:
    Reader(ReaderManager& owner, const std::string& name);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Never blocks, and never touches cardState().
    CardState getCardState();
    // 0, the platform's or library's code, or 0x80100004 for a bad selector
    // or an empty protocol set.
    PcscResult connect(ProtocolSet protocols, ShareMode shareMode);
    // 0, 1 when not connected, 0x80100004 for a bad disposition, or the platform's code.
    PcscResult disconnect(int disposition);
    // The card's response with SW1 SW2 at its end. 1 when not connected as a
    // processor card (nothing is sent); otherwise the platform's code.
    PcscResult transmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive, uint32_t& receiveLength);

    // Card information: zeroes every field of CardInfo.
    void clearCardInfo();
    // Fills CardInfo from the current connection: reader attributes, then the
    // processor card's ATR and timing or the memory card's vendor attributes.
    // Attributes that cannot be read stay 0 or empty; always 0.
    PcscResult fillCardInfo();

    // The vendor memory-card library for this reader: 0 loaded, otherwise the
    // binding's code (2 none, 3 incomplete, 4 initialisation failed), and then
    // hasMemoryCardLibrary() is false.
    uint32_t loadMemoryCardLibrary();
    // 0 when a library was released, 1 when none was loaded.
    uint32_t unloadMemoryCardLibrary();

    const std::string& name() const { return name_; }
    bool selected() const { return selected_; }
    bool present() const { return present_; }
    bool hasMemoryCardLibrary() const { return hasMemoryCardLibrary_; }
    const std::string& memoryCardLibraryName() const { return memoryCardLibraryName_; }
    void* memoryCardLibraryHandle() const { return memoryCardLibraryHandle_; }
    int index() const { return index_; }
    ConnectedProtocol protocol() const { return protocol_; }
    SCARDHANDLE handle() const { return handle_; }
    CardState cardState() const { return cardState_; }
    const CardInfo& cardInfo() const { return cardInfo_; }

private:
    friend class ReaderManager;
    friend class ReaderList;
    friend class ReaderStatusThread;

    void report(const char* context, PcscResult code, bool withSender);
    void leaveMarker(ConnectionMarker marker);
    void releaseStaleHandle();
    // After pcscd came back: the old context and card handle died with the
    // old service; a new status context takes their place.
    bool reestablishStatusContext();

    ReaderManager& owner_;
    MemoryCardLibrary memoryCards_;
    bool selected_ = false;
    std::atomic<CardState> cardState_{CardState::Unknown};
    std::string name_;
    std::string memoryCardLibraryName_;
    void* memoryCardLibraryHandle_ = nullptr;  // owned by memoryCards_
    SCARDHANDLE handle_ = 0;
    CardInfo cardInfo_;
    bool present_ = true;
    bool hasMemoryCardLibrary_ = false;
    int index_ = -1;
    ConnectedProtocol protocol_ = ConnectedProtocol::None;
    SCARDCONTEXT statusContext_ = 0;
    bool hasStatusContext_ = false;
    SCARD_READERSTATE statusRecord_{};
};

}  // namespace zentavo
