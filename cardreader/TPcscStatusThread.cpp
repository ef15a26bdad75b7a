/*
 * Keeps the status context and the nesting count of suspensions. Connection markers are stored in
 * each reader-state entry's pvUserData.
 */
#include "cardreader/TPcsc_main.h"

namespace zentavo {

TPcscStatusThread::TPcscStatusThread(TPcsc& owner, bool& ok, bool createSuspended)
    : owner_(owner)
    , suspensions_(createSuspended ? 1 : 0)
{
    // ok reports only whether the context was established; hasContext_ guards every later use of
    // it.
    ok = owner_.Raw().SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context_) == 0;
    hasContext_ = ok;
}

TPcscStatusThread::~TPcscStatusThread()
{
    terminated_ = true;
    if (!hasContext_)
        return;
    // A pending wait on the context is cancelled before the context is released.
    owner_.Raw().SCardCancel(context_);
    owner_.Raw().SCardReleaseContext(context_);
}

void TPcscStatusThread::Suspend()
{
    ++suspensions_;
}

void TPcscStatusThread::Resume()
{
    // The count never drops below zero, so an unmatched Resume does nothing.
    if (suspensions_ > 0)
        --suspensions_;
}

void TPcscStatusThread::CancelWait()
{
    if (hasContext_)
        owner_.Raw().SCardCancel(context_);
}

void TPcscStatusThread::SetMarker(size_t index, uintptr_t marker)
{
    // An index outside the array is ignored, and Marker answers 0 for it.
    if (index < states_.size())
        states_[index].pvUserData = reinterpret_cast<void*>(marker);
}

uintptr_t TPcscStatusThread::Marker(size_t index) const
{
    return index < states_.size() ? reinterpret_cast<uintptr_t>(states_[index].pvUserData) : 0;
}

}  // namespace zentavo
