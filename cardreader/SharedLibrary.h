#pragma once
// A shared library loaded at run time, and its entry points looked up by
// name: pcsc-lite, so that the program starts and says what is missing when
// it is not installed, and a reader vendor's memory-card library.

#include <memory>
#include <string>

namespace zentavo {

class SharedLibrary {
public:
    // Nothing loaded.
    SharedLibrary() = default;
    // Loads path now, every symbol resolved at once and kept to itself; a
    // bare file name is looked for on the loader's search path. Nothing is
    // loaded when it cannot be (see loaded()).
    explicit SharedLibrary(const std::string& path);

    bool loaded() const { return handle_ != nullptr; }
    void* handle() const { return handle_.get(); }

    // Sets slot to the entry point name, or to null when the library lacks
    // it. Every lookup is made, also after a miss, so that one missing entry
    // point never hides another; complete() says whether all were found.
    template <typename Fn>
    void resolve(const char* name, Fn& slot)
    {
        slot = reinterpret_cast<Fn>(symbol(name));
        complete_ = complete_ && slot != nullptr;
    }
    bool complete() const { return loaded() && complete_; }

private:
    void* symbol(const char* name) const;

    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> handle_;
    bool complete_ = true;
};

}  // namespace zentavo
