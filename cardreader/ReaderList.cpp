/*
 * Keeps the manager's readers as owned Reader objects, each with its position in the list as its
 * index, and never removes one. refresh lists the platform's readers, marks each known device
 * present by a case-insensitive name match, and appends the new names. While it does so it holds
 * any status thread and rebuilds that thread's array.
 */
#include "cardreader/ReaderList.h"

#include "cardreader/Reader.h"
#include "cardreader/ReaderManager.h"

namespace zentavo {

int ReaderList::addDevice(const std::string& name)
{
    for (const auto& d : devices_)
        if (d->name_ == name)
            return -1;
    auto device = std::make_unique<Reader>(owner_, name);
    // The index is the device's position in devices_, which at() relies on; since nothing is
    // removed, it never goes stale.
    device->index_ = int(devices_.size());
    devices_.push_back(std::move(device));
    return devices_.back()->index_;
}

Reader* ReaderList::findDevice(const std::string& name) const
{
    for (const auto& d : devices_)
        if (sameReaderName(d->name_, name))
            return d.get();
    return nullptr;
}

Reader* ReaderList::at(int index) const
{
    if (index < 0 || size_t(index) >= devices_.size())
        return nullptr;
    return devices_[size_t(index)].get();
}

void ReaderList::refresh()
{
    // The status thread reads the device list: hold it while devices are added.
    if (owner_.thread_)
        owner_.thread_->suspend();
    std::vector<std::string> names;
    owner_.listReaders(names);
    for (auto& d : devices_) {
        d->present_ = false;
        for (const auto& n : names)
            if (sameReaderName(d->name_, n))
                d->present_ = true;
    }
    // addDevice returns -1 for names already listed, so only new readers are appended; vanished
    // ones stay with present_ false.
    for (const auto& n : names)
        addDevice(n);
    if (owner_.thread_) {
        owner_.rebuildStatusArray();
        owner_.thread_->resume();
    }
}

}  // namespace zentavo
