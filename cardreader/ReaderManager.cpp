/*
 * Owns the PC/SC session: the constructor loads the library, opens a context, and starts the
 * status thread suspended. It builds the device list, and only then resumes the thread and sets
 * active_. The thread's watch array changes only while the thread is suspended and its wait
 * cancelled. The optional menu mirrors each device's selection.
 */
#include "cardreader/ReaderManager.h"

namespace zentavo {

namespace {
// Group index given to every reader menu entry; what it means is up to the menu implementation.
constexpr int kReaderMenuGroup = 101;
}  // namespace

ReaderManager::ReaderManager(Scope scope, std::string libraryPath)
{
    auto raw = std::make_unique<PcscLibrary>(std::move(libraryPath));
    // Each early return leaves active_ false, so the destructor does nothing, and raw_ null, so
    // listReaders answers kScardFInternalError.
    if (raw->loadLibraries() != 0) {
        reportError("ReaderManager::ReaderManager", code(ReaderError::NoLibrary),
                    nullptr);  // whether the library or an entry point
        return;
    }
    if (scope != Scope::System && scope != Scope::User) {
        reportError("ReaderManager::ReaderManager", code(ReaderError::BadScope), nullptr);
        return;
    }
    scope_ = scope == Scope::System ? SCARD_SCOPE_SYSTEM : SCARD_SCOPE_USER;
    if (raw->SCardEstablishContext(scope_, nullptr, nullptr, &context_) != 0) {
        context_ = 0;
        reportError("ReaderManager::ReaderManager", code(ReaderError::NoContext),
                    nullptr);  // the platform's own code is not reported
        return;
    }
    raw_ = std::move(raw);

    bool threadOk = false;
    auto thread = std::make_unique<ReaderStatusThread>(*this, threadOk, true);
    if (!threadOk) {
        // The thread goes before the context and library it was created against, and everything
        // returns to the inactive state.
        thread.reset();
        raw_->SCardReleaseContext(context_);
        context_ = 0;
        raw_.reset();
        reportError("ReaderManager::ReaderManager", code(ReaderError::NoStatusThread), nullptr);
        return;
    }
    thread_ = std::move(thread);

    devices_ = std::make_unique<ReaderList>(*this);
    devices_->refresh();

    trackOwnConnections = true;
    monitorEnabled = true;
    autoCardInfo = true;
    multiSelect = true;
    reportMute = false;

    thread_->resume();  // the suspension it was created with
    active_ = true;
}

ReaderManager::~ReaderManager()
{
    if (!active_)
        return;
    // The thread stops first because it reads the device list; devices then release their
    // connections before the context they connect through.
    if (thread_) {
        thread_->requestTerminate();  // also cancels its wait and lets a suspended thread end
        thread_.reset();              // waits for it
    }
    devices_.reset();  // devices release their connections and contexts
    raw_->SCardReleaseContext(context_);
    raw_.reset();
}

void ReaderManager::reportError(const std::string& context, PcscResult code, Reader* sender)
{
    lastError_ = code;
    if (onError)
        onError(sender, context, code);
}

void ReaderManager::errorText(PcscResult code, std::string& text) const
{
    if (raw_) {
        raw_->errorToText(code, text);
        return;
    }
    PcscLibrary unloaded;
    unloaded.errorToText(code, text);
}

PcscResult ReaderManager::listReaders(std::vector<std::string>& names)
{
    if (!raw_) {
        names.clear();
        return kScardFInternalError;
    }
    // The first call asks only for the size, the second fills a buffer of it; min keeps the split
    // inside that buffer.
    DWORD length = 0;
    PcscResult rc = raw_->SCardListReaders(context_, nullptr, nullptr, &length);
    if (rc == 0) {
        std::vector<char> buffer(length);
        rc = raw_->SCardListReaders(context_, nullptr, buffer.data(), &length);
        if (rc == 0)
            splitMultiString(buffer.data(), std::min<size_t>(length, buffer.size()), &names);
    }
    // Names are left empty on failure, so ReaderList::refresh then marks every device absent.
    if (rc != 0) {
        names.clear();
        reportError("ReaderManager::listReaders", rc, nullptr);
    }
    return rc;
}

void ReaderManager::refreshDevices()
{
    if (!devices_)
        return;
    devices_->refresh();
    buildReaderMenu();
}

Reader* ReaderManager::getDevice(const std::string& name) const
{
    return devices_ ? devices_->findDevice(name) : nullptr;
}

bool ReaderManager::serviceLost(PcscResult listingResult)
{
    // An empty reader list is an answer; anything else means nobody answered.
    return listingResult != 0 && listingResult != PcscResult(SCARD_E_NO_READERS_AVAILABLE);
}

PcscResult ReaderManager::reestablishContexts()
{
    if (!active_)
        return kScardFInternalError;
    // The new context is taken before the old one is released, so a failure leaves the manager as
    // it was and the call can be retried.
    SCARDCONTEXT fresh = 0;
    if (const PcscResult rc = raw_->SCardEstablishContext(scope_, nullptr, nullptr, &fresh); rc != 0)
        return rc;
    raw_->SCardReleaseContext(context_);  // dead already; releasing frees the client's side
    context_ = fresh;
    // The thread is held while its own context and every device's status context are replaced; the
    // refresh after resume then adds readers that appeared meanwhile.
    thread_->suspend();
    thread_->reestablishContext();
    for (int i = 0; i < deviceCount(); ++i)
        devices(i)->reestablishStatusContext();
    thread_->resume();
    devices_->refresh();
    return 0;
}

void ReaderManager::suspendThread()
{
    if (thread_)
        thread_->suspend();
}

void ReaderManager::resumeThread()
{
    if (thread_)
        thread_->resume();
}

void ReaderManager::pauseThreadForArrayChange()
{
    thread_->suspend();
    thread_->cancelWait();
}

void ReaderManager::setEntryWatch(int index, bool watched)
{
    // Entry i belongs to device i; UNAWARE makes the next status wait report that reader, IGNORE
    // leaves it out. An index outside the array is ignored.
    auto& states = thread_->states();
    if (index >= 0 && size_t(index) < states.size())
        states[size_t(index)].dwCurrentState = watched ? SCARD_STATE_UNAWARE : SCARD_STATE_IGNORE;
}

void ReaderManager::rebuildStatusArray()
{
    pauseThreadForArrayChange();
    std::vector<SCARD_READERSTATE> states;
    for (int i = 0; i < deviceCount(); ++i) {
        SCARD_READERSTATE s{};
        s.szReader = devices(i)->name_.c_str();
        s.pvUserData = nullptr;
        // Only selected devices are watched.
        s.dwCurrentState = devices(i)->selected_ ? SCARD_STATE_UNAWARE : SCARD_STATE_IGNORE;
        states.push_back(s);
    }
    thread_->resetEntries(std::move(states));
    thread_->resume();
}

void ReaderManager::selectDevice(Reader& device, bool selected)
{
    if (!thread_)
        return;
    pauseThreadForArrayChange();
    // Single-select: every other device is deselected and unwatched before this one is set.
    if (selected && !multiSelect) {
        for (int i = 0; i < deviceCount(); ++i) {
            Reader* other = devices(i);
            if (other == &device)
                continue;
            other->selected_ = false;
            setEntryWatch(i, false);
        }
    }
    device.selected_ = selected;
    setEntryWatch(device.index_, selected);
    thread_->resume();
    updateMenuChecks();
}

void ReaderManager::buildReaderMenu()
{
    if (!readerMenu_)
        return;
    readerMenu_->clear();
    for (int i = 0; i < deviceCount(); ++i) {
        Reader* d = devices(i);
        readerMenu_->addEntry(d->name(), !multiSelect, kReaderMenuGroup);
        if (d->selected())
            readerMenuClick(readerMenu_->entryCount() - 1);  // applies the selection again
    }
}

void ReaderManager::updateMenuChecks()
{
    if (!readerMenu_)
        return;
    for (int e = 0; e < readerMenu_->entryCount(); ++e) {
        Reader* d = getDevice(readerMenu_->caption(e));
        readerMenu_->setChecked(e, d && d->selected());  // an entry naming no device stays unchecked
    }
}

void ReaderManager::readerMenuClick(int entry)
{
    if (!readerMenu_ || entry < 0 || entry >= readerMenu_->entryCount())
        return;
    // With multiSelect a click toggles; otherwise it always checks, so clicking the checked radio
    // entry keeps that reader selected.
    readerMenu_->setChecked(entry, multiSelect ? !readerMenu_->checked(entry) : true);
    Reader* d = getDevice(readerMenu_->caption(entry));
    if (!d)
        return;
    selectDevice(*d, readerMenu_->checked(entry));
    // Fires for each click naming a device, including those buildReaderMenu makes.
    if (onReaderChosen)
        onReaderChosen(*this);
}

// ---- ReaderList ----

}  // namespace zentavo
