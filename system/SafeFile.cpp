#include "system/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace zentavo {
namespace {

// Closes the descriptor it holds, whatever way the scope is left.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd)
    { }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; false when the close reports an error (a delayed write failed).
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

FileResult failure(FileError error, int systemError = 0)
{
    return {error, systemError};
}

FileResult fromErrno(int systemError)
{
    switch (systemError) {
    case ENOENT:
    case ENOTDIR:  // a part of the path is a file: there is no such file either
        return failure(FileError::Missing, systemError);
    case EACCES:
    case EPERM:
        return failure(FileError::AccessDenied, systemError);
    case EROFS:
        return failure(FileError::ReadOnly, systemError);
    case EISDIR:
    case ENXIO:
    case ENODEV:
        return failure(FileError::NotRegularFile, systemError);
    case EFBIG:
        return failure(FileError::TooLarge, systemError);
    default:
        return failure(FileError::SystemError, systemError);
    }
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the path names, links followed: the target's stat and its real path.
// A path that is a link to nothing is a DanglingLink, not Missing, so that a
// folder on a stick that is not plugged in is never written over.
FileResult resolve(const std::string& path, struct stat& st, std::string& real)
{
    struct stat link { };
    if (::lstat(path.c_str(), &link) != 0)
        return fromErrno(errno);
    if (!S_ISLNK(link.st_mode)) {
        st = link;
        real = path;
        return {};
    }
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? failure(FileError::DanglingLink, errno) : fromErrno(errno);
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return fromErrno(errno);
    real = resolved;
    return {};
}

// Makes a rename durable; the renamed file is complete either way.
void syncFolder(const std::string& folder)
{
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// ".zvm.ini.tmp-" for ".../zvm.ini": followed by the saving process's id and a
// counter. A name near the system's limit is cut (at a whole UTF-8 character),
// so that the temporary name stays a legal one.
std::string temporaryPrefix(const std::string& target)
{
    constexpr size_t kRoomForIdAndCounter = 1 + 5 + 10 + 1 + 10;  // ".", ".tmp-", pid, "-", counter
    std::string name = nameOf(target);
    if (name.size() > NAME_MAX - kRoomForIdAndCounter) {
        size_t cut = NAME_MAX - kRoomForIdAndCounter;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return "." + name + ".tmp-";
}

// A save cut short by a crash or a kill leaves its temporary file behind.
// The process id in the name tells which are left over: those of processes
// that are gone. A save running in another process keeps its file.
void removeLeftTemporaries(const std::string& target)
{
    const std::string prefix = temporaryPrefix(target);
    DIR* folder = ::opendir(folderOf(target).c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix))
            continue;
        pid_t pid = 0;
        const char* digits = name.data() + prefix.size();
        const auto [end, ec] = std::from_chars(digits, name.data() + name.size(), pid);
        if (ec != std::errc() || *end != '-' || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;  // alive, or not ours to judge
        ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

// A new file beside target, with a name no other save uses; -1 on failure.
int createTemporaryBeside(const std::string& target, std::string& temporaryPath)
{
    static std::atomic<unsigned> counter{0};
    const std::string prefix = folderOf(target) + "/" + temporaryPrefix(target) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = prefix + std::to_string(counter++);
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The owner's write bit is the user's word on a file or a folder, and root
// would otherwise write over it; the system may refuse on top of that.
bool mayWrite(const std::string& path, const struct stat& st)
{
    return (st.st_mode & S_IWUSR) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool mayWriteInFolder(const std::string& folder)
{
    struct stat st { };
    return ::stat(folder.c_str(), &st) == 0 && mayWrite(folder, st);
}

// A link among the program's own files is followed only when it is the
// user's own doing: the link and its target are the user's (root's for root),
// and the target has the link's name, as an archive kept in a synced folder
// has. Anyone else's link could point at any file the user may write.
bool mayFollowLink(const std::string& path, const struct stat& target, const std::string& real)
{
    struct stat link { };
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return true;  // no link (any more): nothing to follow
    const uid_t user = ::geteuid();
    return link.st_uid == user && target.st_uid == user && nameOf(real) == nameOf(path);
}

// The descriptor a name of this process's own output stands for, or -1.
int ownDescriptor(const std::string& path)
{
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(prefix))
            continue;
        int fd = -1;
        const char* first = path.data() + prefix.size();
        const char* last = path.data() + path.size();
        const auto [end, ec] = std::from_chars(first, last, fd);
        if (ec == std::errc() && end == last && fd >= 0)
            return fd;
    }
    return -1;
}

// Writes to something that is not a file, as the shell's ">" would: a
// device such as /dev/null, a FIFO, a terminal. Opened without waiting: a
// FIFO that no one reads is refused (ENXIO) instead of waiting for a reader
// forever; once open, the writes wait as the reader takes them.
FileResult writeInPlace(const std::string& path, const ContentWriter& content)
{
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return fromErrno(errno);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fromErrno(errno);
    if (!content([&fd](std::string_view piece) { return writeAll(fd.get(), piece); }))
        return fromErrno(errno);
    if (!fd.close())
        return fromErrno(errno);
    return {};
}

}  // namespace

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data.remove_prefix(size_t(n));
    }
    return true;
}

FileResult readRegularFilePieces(const std::string& path, std::size_t maxBytes, const ContentSink& piece)
{
    struct stat st { };
    std::string target;
    if (const FileResult found = resolve(path, st, target); !found.ok())
        return found;
    // Not even opened: opening a device may do something of its own.
    if (!S_ISREG(st.st_mode))
        return failure(FileError::NotRegularFile);
    // O_NONBLOCK: should a FIFO take the file's place after all, opening it
    // would otherwise wait for a writer forever.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return fromErrno(errno);
    if (::fstat(fd.get(), &st) != 0)
        return fromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return failure(FileError::NotRegularFile);
    if (std::size_t(st.st_size) > maxBytes)
        return failure(FileError::TooLarge);

    constexpr std::size_t kPiece = std::size_t(1) << 20;
    std::string buffer(std::min(kPiece, std::max<std::size_t>(std::size_t(st.st_size), 1)), '\0');
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fromErrno(errno);
        if (n == 0)
            return {};
        total += std::size_t(n);
        if (total > maxBytes)
            return failure(FileError::TooLarge);  // it grew while it was read
        if (!piece(std::string_view(buffer.data(), std::size_t(n))))
            return fromErrno(errno);
    }
}

FileResult readRegularFile(const std::string& path, std::size_t maxBytes, std::string& content)
{
    content.clear();
    std::string data;
    // Room for the whole file at once: growing by doubling would hold up to
    // twice a long archive's size for a moment.
    struct stat st { };
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && std::size_t(st.st_size) <= maxBytes)
        data.reserve(std::size_t(st.st_size));
    const FileResult read = readRegularFilePieces(path, maxBytes, [&data](std::string_view piece) {
        data += piece;
        return true;
    });
    if (read)
        content = std::move(data);
    return read;
}

namespace {

enum class Links {
    OwnOnly,
    Any
};

FileResult replaceRegularFile(const std::string& path, const ContentWriter& content, const BeforeReplace& beforeReplace,
                              Links links)
{
    struct stat old { };
    std::string target;
    const FileResult found = resolve(path, old, target);
    const bool exists = found.ok();
    if (!exists && found.error != FileError::Missing)
        return found;
    if (!exists)
        target = path;
    if (exists && !S_ISREG(old.st_mode))
        return failure(FileError::NotRegularFile);
    if (exists && links == Links::OwnOnly && !mayFollowLink(path, old, target))
        return failure(FileError::ForeignLink);
    if (exists && !mayWrite(target, old))
        return failure(FileError::ReadOnly, EACCES);
    if (!mayWriteInFolder(folderOf(target)))
        return failure(FileError::AccessDenied, EACCES);

    removeLeftTemporaries(target);
    std::string temporary;
    Descriptor fd(createTemporaryBeside(target, temporary));
    if (fd.get() < 0)
        return fromErrno(errno);
    auto fail = [&](int systemError) {
        ::unlink(temporary.c_str());
        FileResult result = fromErrno(systemError);
        result.whileWriting = true;
        return result;
    };
    if (exists) {
        // The file stays the user's, with the permissions they gave it, even
        // when root saves it.
        if (::geteuid() == 0)
            (void)!::fchown(fd.get(), old.st_uid, old.st_gid);
        ::fchmod(fd.get(), old.st_mode & 07777);
    }
    if (!content([&fd](std::string_view piece) { return writeAll(fd.get(), piece); }) || ::fsync(fd.get()) != 0)
        return fail(errno);
    if (!fd.close())
        return fail(errno);
    if (beforeReplace)
        beforeReplace(temporary);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno);
    syncFolder(folderOf(target));
    return {};
}

}  // namespace

ContentWriter wholeContent(std::string_view content)
{
    return [content](const ContentSink& put) { return put(content); };
}

FileResult replaceFile(const std::string& path, std::string_view content, const BeforeReplace& beforeReplace)
{
    return replaceRegularFile(path, wholeContent(content), beforeReplace, Links::OwnOnly);
}

FileResult writeExport(const std::string& path, std::string_view content)
{
    return writeExport(path, wholeContent(content));
}

FileResult writeExport(const std::string& path, const ContentWriter& content)
{
    const int own = ownDescriptor(path);
    if (own >= 0)
        return content([own](std::string_view piece) { return writeAll(own, piece); }) ? FileResult{}
                                                                                       : fromErrno(errno);

    struct stat st { };
    std::string target;
    const FileResult found = resolve(path, st, target);
    if (!found.ok() && found.error != FileError::Missing)
        return found;
    if (!found.ok() || S_ISREG(st.st_mode))
        return replaceRegularFile(path, content, {}, Links::Any);
    if (S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode))
        return failure(FileError::NotRegularFile);  // a block device is a disk, never an export's place
    return writeInPlace(target, content);
}

std::string lockFilePath(const std::string& path)
{
    return folderOf(path) + "/." + nameOf(path) + ".lock";
}

FileLock::FileLock(const std::string& path)
    : FileLock(path, std::chrono::milliseconds::max())
{ }

FileLock::FileLock(const std::string& path, std::chrono::milliseconds maxWait)
{
    fd_ = ::open(lockFilePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0)
        return;
    const bool forever = maxWait == std::chrono::milliseconds::max();
    const auto deadline =
        forever ? std::chrono::steady_clock::time_point::max() : std::chrono::steady_clock::now() + maxWait;
    constexpr auto kPoll = std::chrono::milliseconds(20);
    while (::flock(fd_, forever ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kPoll);
            continue;
        }
        busy_ = errno == EWOULDBLOCK;  // otherwise a file system without locks: go on unlocked
        ::close(fd_);
        fd_ = -1;
        return;
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing releases the lock
}

}  // namespace zentavo
