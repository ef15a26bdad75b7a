/*
 * Owns a handle from dlopen and looks entry points up with dlsym; the handle is passed to dlclose
 * when its owner releases it.
 */
#include "cardreader/SharedLibrary.h"

#include <dlfcn.h>

namespace zentavo {

SharedLibrary::SharedLibrary(const std::string& path)
    : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
{ }

void* SharedLibrary::symbol(const char* name) const
{
    // Without a loaded library every lookup answers null.
    return handle_ ? dlsym(handle_.get(), name) : nullptr;
}

void SharedLibrary::Closer::operator()(void* handle) const
{
    dlclose(handle);
}

}  // namespace zentavo
