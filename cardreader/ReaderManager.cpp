#include "cardreader/ReaderManager.h"

namespace zentavo {

namespace {
constexpr DWORD kScopeSystem = SCARD_SCOPE_SYSTEM;  // 2
constexpr DWORD kScopeUser = SCARD_SCOPE_USER;      // 0
constexpr int kReaderMenuGroup = 101;
}  // namespace

ReaderManager::ReaderManager(int scopeSelector, std::string libraryPath)
{
    auto raw = std::make_unique<PcscLibrary>(std::move(libraryPath));
    if (raw->LoadLibraries() != 0) {
        ReportError("TPcsc.Create", 3, nullptr);  // 3 whether the library or an entry point is missing
        return;
    }
    if (scopeSelector != 0 && scopeSelector != 1) {
        ReportError("TPcsc.Create", 5, nullptr);
        return;
    }
    const DWORD scope = scopeSelector == 0 ? kScopeSystem : kScopeUser;
    scope_ = scope;
    if (raw->SCardEstablishContext(scope, nullptr, nullptr, &context_) != 0) {
        context_ = 0;
        ReportError("TPcsc.Create", 6, nullptr);  // the platform's own code is not reported
        return;
    }
    raw_ = std::move(raw);

    bool threadOk = false;
    auto thread = std::make_unique<ReaderStatusThread>(*this, threadOk, true);
    if (!threadOk) {
        thread.reset();
        raw_->SCardReleaseContext(context_);
        context_ = 0;
        raw_.reset();
        ReportError("TPcsc.Create", 7, nullptr);
        return;
    }
    thread_ = std::move(thread);

    devices_ = std::make_unique<ReaderList>(*this);
    devices_->Refresh();

    TrackOwnConnections = true;
    MonitorEnabled = true;
    AutoCardInfo = true;
    MultiSelect = true;
    ReportMute = false;

    thread_->Resume();  // the suspension it was created with
    active_ = true;
}

ReaderManager::~ReaderManager()
{
    if (!active_)
        return;
    if (thread_) {
        thread_->RequestTerminate();  // also cancels its wait and lets a suspended thread end
        thread_.reset();              // waits for it
    }
    devices_.reset();  // devices release their connections and contexts
    raw_->SCardReleaseContext(context_);
    raw_.reset();
}

void ReaderManager::ReportError(const std::string& context, PcscResult code, Reader* sender)
{
    lastError_ = code;
    if (!OnError)
        return;
    try {
        OnError(sender, context, code);
    } catch (...) {
        // A faulty handler must not disturb the operation that reported the error.
    }
}

void ReaderManager::SCardErrorToStr(PcscResult code, std::string& text) const
{
    if (raw_) {
        raw_->ErrorToText(code, text);
        return;
    }
    PcscLibrary unloaded;
    unloaded.ErrorToText(code, text);
}

PcscResult ReaderManager::ListReaders(std::vector<std::string>& names)
{
    if (!raw_) {
        names.clear();
        return kScardFInternalError;
    }
    DWORD length = 0;
    PcscResult rc = raw_->SCardListReaders(context_, nullptr, nullptr, &length);
    if (rc == 0) {
        std::vector<char> buffer(length);
        rc = raw_->SCardListReaders(context_, nullptr, buffer.data(), &length);
        if (rc == 0)
            SplitMultiString(buffer.data(), std::min<size_t>(length, buffer.size()), &names);
    }
    if (rc != 0) {
        names.clear();
        ReportError("TPcsc.ListReaders", rc, nullptr);
    }
    return rc;
}

void ReaderManager::RefreshDevices()
{
    if (!devices_)
        return;
    devices_->Refresh();
    BuildReaderMenu();
}

Reader* ReaderManager::GetDevice(const std::string& name) const
{
    return devices_ ? devices_->FindDevice(name) : nullptr;
}

bool ReaderManager::ServiceLost(PcscResult listingResult)
{
    // An empty reader list is an answer; anything else means nobody answered.
    return listingResult != 0 && listingResult != PcscResult(SCARD_E_NO_READERS_AVAILABLE);
}

PcscResult ReaderManager::ReestablishContexts()
{
    if (!active_)
        return kScardFInternalError;
    SCARDCONTEXT fresh = 0;
    if (const PcscResult rc = raw_->SCardEstablishContext(scope_, nullptr, nullptr, &fresh); rc != 0)
        return rc;
    raw_->SCardReleaseContext(context_);  // dead already; releasing frees the client's side
    context_ = fresh;
    thread_->Suspend();
    thread_->ReestablishContext();
    for (int i = 0; i < DeviceCount(); ++i)
        Devices(i)->reestablishStatusContext();
    thread_->Resume();
    devices_->Refresh();
    return 0;
}

void ReaderManager::SuspendThread()
{
    if (thread_)
        thread_->Suspend();
}

void ReaderManager::ResumeThread()
{
    if (thread_)
        thread_->Resume();
}

void ReaderManager::pauseThreadForArrayChange()
{
    thread_->Suspend();
    thread_->CancelWait();
}

void ReaderManager::setEntryWatch(int index, bool watched)
{
    auto& states = thread_->States();
    if (index >= 0 && size_t(index) < states.size())
        states[size_t(index)].dwCurrentState = watched ? SCARD_STATE_UNAWARE : SCARD_STATE_IGNORE;
}

void ReaderManager::rebuildStatusArray()
{
    pauseThreadForArrayChange();
    std::vector<SCARD_READERSTATE> states;
    for (int i = 0; i < DeviceCount(); ++i) {
        SCARD_READERSTATE s{};
        s.szReader = Devices(i)->name_.c_str();
        s.pvUserData = nullptr;
        s.dwCurrentState = Devices(i)->selected_ ? SCARD_STATE_UNAWARE : SCARD_STATE_IGNORE;
        states.push_back(s);
    }
    thread_->ResetEntries(std::move(states));
    thread_->Resume();
}

void ReaderManager::SelectDevice(Reader& device, bool selected)
{
    if (!thread_)
        return;
    pauseThreadForArrayChange();
    if (selected && !MultiSelect) {
        for (int i = 0; i < DeviceCount(); ++i) {
            Reader* other = Devices(i);
            if (other == &device)
                continue;
            other->selected_ = false;
            setEntryWatch(i, false);
        }
    }
    device.selected_ = selected;
    setEntryWatch(device.index_, selected);
    thread_->Resume();
    UpdateMenuChecks();
}

void ReaderManager::BuildReaderMenu()
{
    if (!readerMenu_)
        return;
    readerMenu_->Clear();
    for (int i = 0; i < DeviceCount(); ++i) {
        Reader* d = Devices(i);
        readerMenu_->AddEntry(d->Name(), !MultiSelect, kReaderMenuGroup);
        if (d->Selected())
            ReaderMenuClick(readerMenu_->EntryCount() - 1);  // applies the selection again
    }
}

void ReaderManager::UpdateMenuChecks()
{
    if (!readerMenu_)
        return;
    for (int e = 0; e < readerMenu_->EntryCount(); ++e) {
        Reader* d = GetDevice(readerMenu_->Caption(e));
        readerMenu_->SetChecked(e, d && d->Selected());  // an entry naming no device stays unchecked
    }
}

void ReaderManager::ReaderMenuClick(int entry)
{
    if (!readerMenu_ || entry < 0 || entry >= readerMenu_->EntryCount())
        return;
    readerMenu_->SetChecked(entry, MultiSelect ? !readerMenu_->Checked(entry) : true);
    Reader* d = GetDevice(readerMenu_->Caption(entry));
    if (!d)
        return;
    SelectDevice(*d, readerMenu_->Checked(entry));
    if (OnReaderClick)
        OnReaderClick(*this);
}

// ---- ReaderList ----

}  // namespace zentavo
