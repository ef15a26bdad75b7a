#pragma once
// The reader manager: the PC/SC context, the readers and their status thread.
//
// Nothing here throws: failures are result codes, and every one of them is
// also handed to the manager's reportError with a context text.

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
// implements it; a click on entry i must call ReaderManager::readerMenuClick(i).
class IReaderMenu {
public:
    virtual ~IReaderMenu() = default;
    virtual void clear() = 0;
    virtual void addEntry(const std::string& caption, bool radioItem, int groupIndex) = 0;
    virtual int entryCount() const = 0;
    virtual std::string caption(int entry) const = 0;
    virtual bool checked(int entry) const = 0;
    virtual void setChecked(int entry, bool checked) = 0;
};

class ReaderManager {
public:
    using ErrorHandler = std::function<void(Reader* sender, const std::string& context, PcscResult code)>;
    using DeviceHandler = std::function<void(Reader& device)>;
    using PresentHandler = std::function<void(Reader& device, CardState cardState)>;

    // A scope outside Scope leaves the manager inactive with ReaderError::BadScope.
    // Never throws; check active() and lastError() afterwards.
    explicit ReaderManager(Scope scope, std::string libraryPath = kPcscLiteLibrary);
    ~ReaderManager();
    ReaderManager(const ReaderManager&) = delete;
    ReaderManager& operator=(const ReaderManager&) = delete;

    bool active() const { return active_; }
    PcscResult lastError() const { return lastError_; }

    PcscResult listReaders(std::vector<std::string>& names);
    void refreshDevices();
    Reader* getDevice(const std::string& name) const;
    int deviceCount() const { return devices_ ? devices_->count() : 0; }
    // nullptr for an index outside 0 .. deviceCount() - 1.
    Reader* devices(int index) const { return devices_ ? devices_->at(index) : nullptr; }

    void suspendThread();
    void resumeThread();

    // Whether pcscd still answers this manager's context: false when the
    // service went away (stopped, restarted, upgraded), whose contexts then
    // stay dead even once it is back.
    static bool serviceLost(PcscResult listingResult);
    // After the service came back: new contexts for the manager, its status
    // thread and every device, then the reader list refreshed. Devices keep
    // their places (the list only grows). 0, or the platform's code when no
    // context can be had yet.
    PcscResult reestablishContexts();
    ReaderStatusThread* statusThread() const { return thread_.get(); }

    void errorText(PcscResult code, std::string& text) const;
    // The one place every failure passes: records the code and tells onError
    // which function failed with which code (a handler must not throw).
    void reportError(const std::string& context, PcscResult code, Reader* sender);
    void selectDevice(Reader& device, bool selected);

    void setReaderMenu(IReaderMenu* menu) { readerMenu_ = menu; }
    void buildReaderMenu();
    void updateMenuChecks();
    void readerMenuClick(int entry);

    const PcscLibrary& raw() const { return *raw_; }
    SCARDCONTEXT context() const { return context_; }

    // Options
    bool monitorEnabled = true;
    bool trackOwnConnections = true;
    bool autoCardInfo = true;
    bool multiSelect = true;
    bool reportMute = false;

    // Events
    PresentHandler onCardPresent;
    DeviceHandler onCardRemoved;
    DeviceHandler onCardMute;
    ErrorHandler onError;
    std::function<void(ReaderManager& sender)> onReaderChosen;

    // Queues a status-thread notification to run on the owner's thread (the
    // one that made the manager and uses it: the reading cycle's); the status
    // thread then waits until it has run. Without one, notifications run on
    // the status thread itself.
    std::function<void(std::function<void()>)> ownerPoster;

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
