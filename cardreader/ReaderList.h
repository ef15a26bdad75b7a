#pragma once
// The readers the manager knows, in the order they appeared. The list only
// grows, so a reader keeps its number while the program runs.

#include <memory>
#include <string>
#include <vector>

namespace zentavo {

class Reader;
class ReaderManager;

class ReaderList {
public:
    explicit ReaderList(ReaderManager& owner)
        : owner_(owner)
    { }

    // The new device's index, or -1 if a device of exactly this name (case
    // counts) is already listed.
    int addDevice(const std::string& name);
    // First device whose name matches without regard to ASCII letter case.
    Reader* findDevice(const std::string& name) const;
    void refresh();
    void freeDevices() { devices_.clear(); }

    int count() const { return int(devices_.size()); }
    Reader* at(int index) const;

private:
    ReaderManager& owner_;
    std::vector<std::unique_ptr<Reader>> devices_;  // only ever appended
};

}  // namespace zentavo
