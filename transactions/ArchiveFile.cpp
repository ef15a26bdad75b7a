#include "transactions/ArchiveFile.h"

#include "system/FileWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zentavo {
namespace {

// Closes the descriptor it holds, whatever way the scope is left.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself durable; the file is already complete either way.
void syncFolder(const std::string& path)
{
    Fd dir(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// Writes the temporary file completely and flushes it; false on any failure.
bool writeTemporary(const std::string& temp, std::string_view content, const struct stat* old)
{
    // A temporary file left by a crash is simply replaced. O_EXCL refuses
    // anything that still stands in the way, such as a directory.
    ::unlink(temp.c_str());
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.get() < 0)
        return false;
    if (old)
        ::fchmod(fd.get(), old->st_mode & 07777);  // keep the archive's permissions
    return WriteAll(fd.get(), content) && ::fsync(fd.get()) == 0 && fd.close();
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& content)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st{};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::string data;
    data.resize(size_t(st.st_size));
    size_t have = 0;
    for (;;) {
        if (have == data.size())
            data.resize(data.size() + 65536);  // the file may have grown
        const ssize_t n = ::read(fd.get(), data.data() + have, data.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        have += size_t(n);
    }
    data.resize(have);
    content = std::move(data);
    return true;
}

bool ReplaceFile(const std::string& link, std::string_view content,
                 const std::function<void(const std::string&)>& beforeReplace)
{
    // A user who keeps the archive elsewhere through a symbolic link keeps the
    // link: the file it points at is the one replaced.
    std::string path = link;
    if (char* real = ::realpath(link.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    struct stat old{};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return false;  // made read-only by its owner: a rename would ignore that

    const std::string temp = path + ".tmp";
    if (!writeTemporary(temp, content, exists && S_ISREG(old.st_mode) ? &old : nullptr)) {
        ::unlink(temp.c_str());
        return false;
    }
    if (beforeReplace)
        beforeReplace(temp);
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(path);
    return true;
}

}  // namespace zentavo
