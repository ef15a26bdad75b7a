#pragma once
// Writing whole files, shared by the settings file and the card archives.

#include <string_view>

namespace zentavo {

// Writes every byte to fd, going on after interruptions and short writes;
// false when the system refuses (a full disk, a file-size limit).
bool WriteAll(int fd, std::string_view data);

}  // namespace zentavo
