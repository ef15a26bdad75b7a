#pragma once
// The reader manager, its reader devices and its status thread.
//
// Nothing here throws: failures are result codes, and every one of them is
// also handed to the manager's ReportError with a context text.

#include "cardreader/ReaderRules.h"
#include "cardreader/MemoryCardLibrary.h"
#include "cardreader/PcscLibrary.h"
#include "cardreader/CardInfo.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zentavo {

class ReaderManager;
class Reader;

// The menu that lists the readers, as the reader manager sees it. The Qt layer
// implements it; a click on entry i must call ReaderManager::ReaderMenuClick(i).
class IReaderMenu {
public:
    virtual ~IReaderMenu() = default;
    virtual void Clear() = 0;
    virtual void AddEntry(const std::string& caption, bool radioItem, int groupIndex) = 0;
    virtual int EntryCount() const = 0;
    virtual std::string Caption(int entry) const = 0;
    virtual bool Checked(int entry) const = 0;
    virtual void SetChecked(int entry, bool checked) = 0;
};

// Markers that our own connect and disconnect leave in a status entry, so the
// status thread keeps quiet about changes this program caused itself.
enum OwnConnectionMarker : uintptr_t {
    markerNone = 0,
    markerOwnDisconnect = 1,
    markerOwnShared = 2,
    markerOwnExclusive = 3,
};

// Notification kinds the status thread hands to the main thread.
enum StatusNotification { notifyInUse = 0, notifyExclusive = 1, notifyFree = 2, notifyRemoved = 3, notifyMute = 4 };

// Private window messages, posted for each change when a receiver is set.
constexpr unsigned kMsgCardExclusive = 0x474;
constexpr unsigned kMsgCardInUse = 0x475;
constexpr unsigned kMsgCardFree = 0x476;
constexpr unsigned kMsgCardRemoved = 0x477;
constexpr unsigned kMsgCardMute = 0x478;

// The worker that waits in pcscd's blocking status call, on a context of its
// own, for changes on the readers it is told to watch. It records each card's
// new state in the device and hands a notification to the main thread.
//
// Suspensions nest. Suspend() returns only once the thread is outside the
// status wait and outside its processing, so the caller may then change the
// reader-state array; a suspended thread makes no status call and delivers
// no notification until every suspension has been resumed.
class ReaderStatusThread {
public:
    // ok is false when the thread's own context could not be established.
    ReaderStatusThread(ReaderManager& owner, bool& ok, bool createSuspended);
    ~ReaderStatusThread();
    ReaderStatusThread(const ReaderStatusThread&) = delete;
    ReaderStatusThread& operator=(const ReaderStatusThread&) = delete;

    void Suspend();
    void Resume();
    bool Suspended() const;
    void CancelWait();  // ends a pending status wait at once
    void RequestTerminate();
    // A new context after the old one died with pcscd; only while suspended.
    bool ReestablishContext();

    // The reader-state array; change it only while the thread is suspended.
    // Names point into the devices.
    std::vector<SCARD_READERSTATE>& States() { return states_; }
    size_t EntryCount() const { return states_.size(); }
    // Resizes the array and its markers (all 0); only while suspended.
    void ResetEntries(std::vector<SCARD_READERSTATE> states);
    // The markers live beside the array: connect and disconnect store them on
    // the main thread while the thread may be reading them.
    void SetMarker(size_t index, uintptr_t marker);
    uintptr_t Marker(size_t index) const;

    // Receiver of the private window messages (message, device index); none by default.
    std::function<void(unsigned message, int index)> NotificationWindow;

    static constexpr DWORD kPauseMs = 10;
    static constexpr DWORD kWaitTimeout = INFINITE;

private:
    struct Change {
        int index;
        unsigned message;
        StatusNotification kind;
    };

    void Execute();
    // Reads the finished wait's result into the devices; the notifications
    // to deliver are returned, to be delivered outside the lock.
    std::vector<Change> processEntries();
    void Notify(int index, StatusNotification kind);
    void deliver(int index, StatusNotification kind);  // on the main thread
    bool mayRun() const;  // under lock_

    // One notification handed to the main thread. The status thread waits for
    // it to be done, or gives up when it is asked to end, so a main thread
    // that destroys the manager instead of running the queue never hangs.
    struct Handoff {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool abandoned = false;
    };

    ReaderManager& owner_;
    SCARDCONTEXT context_ = 0;
    bool hasContext_ = false;
    std::vector<SCARD_READERSTATE> states_;
    std::unique_ptr<std::atomic<uintptr_t>[]> markers_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    int suspensions_ = 0;
    bool terminated_ = false;
    bool inWait_ = false;
    std::shared_ptr<Handoff> pending_;
    // Cleared at destruction: a notification still queued then finds the thread gone.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::thread thread_;
};

class Reader {
public:
    Reader(ReaderManager& owner, const std::string& name);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // 1..6, see CardStateCode. Never blocks, never touches CardState.
    CardStateCode GetCardState();
    // 0, the platform's or library's code, or 0x80100004 for a bad selector
    // or an empty protocol set.
    PcscResult Connect(ProtocolSet protocols, int shareMode);
    // 0, 1 when not connected, 0x80100004 for a bad disposition, or the platform's code.
    PcscResult Disconnect(int disposition);
    // The card's response with SW1 SW2 at its end. 1 when not connected as a
    // processor card (nothing is sent); otherwise the platform's code.
    PcscResult CPUTransmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive,
                           uint32_t& receiveLength);

    // Card information: zeroes every field of CardInfo.
    void ClearCardInfo();
    // Fills CardInfo from the current connection: reader attributes, then the
    // processor card's ATR and timing or the memory card's vendor attributes.
    // Attributes that cannot be read stay 0 or empty; always 0.
    PcscResult FillCardInfo();

    // The vendor memory-card library for this reader: 0 loaded, otherwise the
    // binding's code (2 none, 3 incomplete, 4 initialisation failed), and then
    // MCardAvailable is false.
    uint32_t LoadMCardLibrary();
    // 0 when a library was released, 1 when none was loaded.
    uint32_t UnloadMCardLibrary();

    const std::string& Name() const { return name_; }
    bool Selected() const { return selected_; }
    bool Present() const { return present_; }
    bool MCardAvailable() const { return mcardAvailable_; }
    const std::string& MCardLibraryName() const { return mcardLibraryName_; }
    void* MCardLibraryHandle() const { return mcardLibraryHandle_; }
    int Index() const { return index_; }
    uint8_t Protocol() const { return protocol_; }
    SCARDHANDLE Handle() const { return handle_; }
    uint8_t CardState() const { return cardState_; }
    const CardInfo& cardInfo() const { return cardInfo_; }

private:
    friend class ReaderManager;
    friend class ReaderList;
    friend class ReaderStatusThread;

    void report(const char* context, PcscResult code, bool withSender);
    void leaveMarker(uintptr_t marker);
    void releaseStaleHandle();
    // After pcscd came back: the old context and card handle died with the
    // old service; a new status context takes their place.
    bool reestablishStatusContext();

    ReaderManager& owner_;
    MemoryCardLibrary mcard_;
    bool selected_ = false;
    std::atomic<uint8_t> cardState_{0};
    std::string name_;
    std::string mcardLibraryName_;
    void* mcardLibraryHandle_ = nullptr;  // owned by mcard_
    SCARDHANDLE handle_ = 0;
    CardInfo cardInfo_;
    bool present_ = true;
    bool mcardAvailable_ = false;
    int index_ = -1;
    uint8_t protocol_ = protoNone;
    SCARDCONTEXT statusContext_ = 0;
    bool hasStatusContext_ = false;
    SCARD_READERSTATE statusRecord_{};
};

class ReaderList {
public:
    explicit ReaderList(ReaderManager& owner) : owner_(owner) {}

    // The new device's index, or -1 if a device of exactly this name (case
    // counts) is already listed.
    int AddDevice(const std::string& name);
    // First device whose name matches without regard to ASCII letter case.
    Reader* FindDevice(const std::string& name) const;
    void Refresh();
    void FreeDevices() { devices_.clear(); }

    int Count() const { return int(devices_.size()); }
    Reader* At(int index) const;

private:
    ReaderManager& owner_;
    std::vector<std::unique_ptr<Reader>> devices_;  // only ever appended
};

class ReaderManager {
public:
    using ErrorHandler = std::function<void(Reader* sender, const std::string& context, PcscResult code)>;
    using DeviceHandler = std::function<void(Reader& device)>;
    using PresentHandler = std::function<void(Reader& device, int cardState)>;

    // scopeSelector: 0 system scope, 1 user scope (what the program uses).
    // Never throws; check Active() and LastError() afterwards.
    explicit ReaderManager(int scopeSelector, std::string libraryPath = kPcscLiteLibrary);
    ~ReaderManager();
    ReaderManager(const ReaderManager&) = delete;
    ReaderManager& operator=(const ReaderManager&) = delete;

    bool Active() const { return active_; }
    PcscResult LastError() const { return lastError_; }

    PcscResult ListReaders(std::vector<std::string>& names);
    void RefreshDevices();
    Reader* GetDevice(const std::string& name) const;
    int DeviceCount() const { return devices_ ? devices_->Count() : 0; }
    // nullptr for an index outside 0 .. DeviceCount() - 1.
    Reader* Devices(int index) const { return devices_ ? devices_->At(index) : nullptr; }

    void SuspendThread();
    void ResumeThread();

    // Whether pcscd still answers this manager's context: false when the
    // service went away (stopped, restarted, upgraded), whose contexts then
    // stay dead even once it is back.
    static bool ServiceLost(PcscResult listingResult);
    // After the service came back: new contexts for the manager, its status
    // thread and every device, then the reader list refreshed. Devices keep
    // their places (the list only grows). 0, or the platform's code when no
    // context can be had yet.
    PcscResult ReestablishContexts();
    ReaderStatusThread* StatusThread() const { return thread_.get(); }

    void SCardErrorToStr(PcscResult code, std::string& text) const;
    // Records the code and calls OnError; an exception from the handler is swallowed.
    void ReportError(const std::string& context, PcscResult code, Reader* sender);
    void SelectDevice(Reader& device, bool selected);

    void SetReaderMenu(IReaderMenu* menu) { readerMenu_ = menu; }
    void BuildReaderMenu();
    void UpdateMenuChecks();
    void ReaderMenuClick(int entry);

    const PcscLibrary& Raw() const { return *raw_; }
    SCARDCONTEXT Context() const { return context_; }

    // Options
    bool MonitorEnabled = true;
    bool TrackOwnConnections = true;
    bool AutoCardInfo = true;
    bool MultiSelect = true;
    bool ReportMute = false;

    // Events
    PresentHandler OnCardPresent;
    DeviceHandler OnCardRemoved;
    DeviceHandler OnCardMute;
    ErrorHandler OnError;
    std::function<void(ReaderManager& sender)> OnReaderClick;

    // Queues a status-thread notification to run on the main thread; the
    // status thread then waits until it has run. The window layer sets it;
    // without one, notifications run on the status thread itself.
    std::function<void(std::function<void()>)> MainThreadPoster;

private:
    friend class ReaderList;
    friend class ReaderStatusThread;

    // Stops a pending status wait and holds the thread while its array changes.
    void pauseThreadForArrayChange();
    void rebuildStatusArray();
    void setEntryWatch(int index, bool watched);

    std::unique_ptr<ReaderList> devices_;
    std::unique_ptr<ReaderStatusThread> thread_;
    SCARDCONTEXT context_ = 0;
    std::unique_ptr<PcscLibrary> raw_;
    bool active_ = false;
    DWORD scope_ = 0;
    PcscResult lastError_ = 0;
    IReaderMenu* readerMenu_ = nullptr;
};

}  // namespace zentavo
