// The settings parser over arbitrary file contents. Besides not crashing, a
// file the program has written must read back to exactly the same settings:
// writing it again gives the same bytes.

#include "system/SettingsFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zentavo;
    SettingsSections first;
    parseSettingsText(std::string_view(reinterpret_cast<const char*>(data), size), first);
    const std::string written = formatSettingsText(first);

    SettingsSections second;
    parseSettingsText(written, second);
    if (formatSettingsText(second) != written || second.count() != first.count())
        std::abort();
    return 0;
}
