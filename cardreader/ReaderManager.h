#pragma once
// The reader manager: the PC/SC context, the readers and their status thread.
//
// Nothing here throws: failures are result codes, and every one of them is
// also handed to the manager's ReportError with a context text.

#include "cardreader/PcscLibrary.h"
#include "cardreader/Reader.h"
#include "cardreader/ReaderList.h"
#include "cardreader/ReaderRules.h"
#include "cardreader/ReaderStatusThread.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentavo {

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
