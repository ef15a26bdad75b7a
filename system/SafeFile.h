#pragma once
// Reading and writing whole files without ever losing or replacing what is
// not the program's own: the settings file, the card archives and exports.
//
// Reads open without blocking (a FIFO in place of a file must not hang the
// program), take only regular files and stop at a size limit. Writes go to a
// temporary file with a name of its own beside the target, which is flushed
// to disk and renamed over the target, so a crash, a kill or a full disk
// leaves the old file or the new one. A symbolic link is followed and its
// target replaced; the link stays a link. Nothing else is ever replaced.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zentavo {

// Why a file could not be read or written.
enum class FileError {
    None,
    Missing,         // no such file
    DanglingLink,    // a symbolic link to nothing, such as a folder that is not mounted
    NotRegularFile,  // a folder, a device, a FIFO or a socket, or a link to one
    TooLarge,        // over the reader's size limit
    ReadOnly,        // the file's owner has no write permission, or the system refuses it
    AccessDenied,    // the system refuses access to the file or its folder
    ForeignLink,     // a link to a file that is not the user's own, or that has another name
    NoLineReadable,  // a file of lines (a card archive) none of whose lines could be read
    Locked,          // another program held the file's lock for longer than was waited
    SystemError,     // any other failure of the system; the errno is kept
};

struct [[nodiscard]] FileResult {
    FileError error = FileError::None;
    int systemError = 0;        // errno, where the system gave one
    bool whileWriting = false;  // the new file was made, then writing, flushing or renaming it failed
    bool ok() const { return error == FileError::None; }
    explicit operator bool() const { return ok(); }
};

// Writes every byte to fd, going on after interruptions and short writes;
// false when the system refuses (a full disk, a file-size limit).
bool writeAll(int fd, std::string_view data);

// The content of a regular file of at most maxBytes given to piece a part
// at a time, in order (about a megabyte each). Fails as readRegularFile does;
// a failure may come after some pieces were given, which then do not count.
// Stops with the sink's false (errno tells why).
FileResult readRegularFilePieces(const std::string& path, std::size_t maxBytes,
                                 const std::function<bool(std::string_view piece)>& piece);

// The whole content of a regular file of at most maxBytes. Missing for a file
// that does not exist (content is then empty); any other error leaves content
// empty too. Never blocks and never reads a device.
FileResult readRegularFile(const std::string& path, std::size_t maxBytes, std::string& content);

// Content given piece by piece: a ContentWriter calls the sink with each
// piece in turn and gives false as soon as the sink does (the system refused
// a write; errno tells why). An export too large to hold twice is written so.
using ContentSink = std::function<bool(std::string_view piece)>;
using ContentWriter = std::function<bool(const ContentSink& put)>;

// Gathers content written a line at a time into pieces of about a megabyte
// for a sink: a write per line would cost a system call each.
class PieceBuffer {
public:
    explicit PieceBuffer(const ContentSink& put)
        : put_(put)
    { }
    // Where the next text is appended.
    std::string& text() { return text_; }
    // Passes the text on once it makes a piece; false when the sink refused it.
    bool pass() { return text_.size() < kPiece || flush(); }
    // Passes on what is left.
    bool flush()
    {
        const bool ok = put_(text_);
        text_.clear();
        return ok;
    }

private:
    static constexpr std::size_t kPiece = std::size_t(1) << 20;
    const ContentSink& put_;
    std::string text_;
};

// Called with the temporary file's path once it is complete on disk, just
// before it replaces the target: a test seam for crashes and races.
using BeforeReplace = std::function<void(const std::string& temporaryPath)>;

// Replaces a file of the program's own with content, or creates it. Refused,
// with nothing written: a dangling link, anything but a regular file, a file
// without write permission for its owner or in a folder without it (also for
// root, who may write anything), and a link that another user could have
// planted: one is followed only when the link and its target both belong to
// the user running the program and the target has the link's own name (an
// archive kept in a synced folder). The new file keeps the old one's
// permissions and owner. On any failure the old file is untouched and no
// temporary file is left.
FileResult replaceFile(const std::string& path, std::string_view content, const BeforeReplace& beforeReplace = {});

// Writes an export where the user asked for it. A regular file, a link to one
// (whatever its name and owner: the user chose it) or a new name is replaced
// as replaceFile does. Something that is not a regular file (a character
// device such as /dev/null, a FIFO, the terminal) is opened and written as it
// is, never replaced; /dev/stdout, /dev/stderr and /dev/fd/N write to this
// process's own descriptor. Refused: a folder, a block device, a dangling
// link, and a FIFO that no one reads (NotRegularFile), which would wait.
FileResult writeExport(const std::string& path, std::string_view content);
FileResult writeExport(const std::string& path, const ContentWriter& content);

// An advisory lock (flock) on a lock file beside a file of the program's own:
// "<folder>/.<name>.lock". Two programs that read, change and write the same
// file each hold it for the whole step, so the second one works on top of the
// first one's result. When the lock file cannot be made (a read-only folder)
// nothing is locked, and nothing can be written there either.
class FileLock {
public:
    // Waits for the lock as long as another program holds it.
    explicit FileLock(const std::string& path);
    // Waits at most maxWait; then busy() tells that it was not taken.
    FileLock(const std::string& path, std::chrono::milliseconds maxWait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }
    // Another program held the lock for the whole wait.
    bool busy() const { return busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
};

// The lock file FileLock uses for path.
std::string lockFilePath(const std::string& path);

}  // namespace zentavo
