/*
 * Loops write() over the remaining bytes, dropping each accepted part from the view until nothing
 * is left or the system refuses.
 */
#include "system/FileWrite.h"

#include <cerrno>
#include <unistd.h>

namespace zentavo {

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes zero bytes also fails, since retrying it could loop forever; errno is
        // not set here for that case.
        if (n <= 0)
            return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

}  // namespace zentavo
