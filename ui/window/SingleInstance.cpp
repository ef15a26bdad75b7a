#include "ui/window/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zentavo::ui {

namespace {

// A real folder (not a link to one) of this user that nobody else may enter.
bool isPrivateFolder(const QString& folder)
{
    struct stat st { };
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The user the peer of a local connection runs as; -1 when it cannot be told.
long peerUser(int peer)
{
    struct ucred credentials { };
    socklen_t length = sizeof credentials;
    if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return long(credentials.uid);
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent)
    , name_(name)
{ }

SingleInstance::~SingleInstance()
{
    if (server_ >= 0)
        ::close(server_);
    if (lockFile_ >= 0)
        ::close(lockFile_);
}

QString SingleInstance::privateFolder()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (isPrivateFolder(runtime))
        return runtime;
    // In the shared temporary folder another user may have taken the name
    // first: then the next names are tried, in the same order by every copy
    // of this user, so that they all meet in the first one that is theirs.
    const QString base = QDir::tempPath() + QStringLiteral("/zentavo-%1").arg(::geteuid());
    constexpr int kNames = 10;
    for (int i = 0; i < kNames; ++i) {
        const QString own = i == 0 ? base : base + QStringLiteral("-%1").arg(i);
        ::mkdir(QFile::encodeName(own).constData(), 0700);  // or it is there already: checked below
        if (isPrivateFolder(own))
            return own;
    }
    qWarning("zentavo: %s-* belong to others; a second copy of the program is not noticed",
             QFile::encodeName(base).constData());
    return {};
}

QString SingleInstance::socketPath() const
{
    return folder_.isEmpty() ? QString() : folder_ + "/" + name_;
}

bool SingleInstance::tryBecomeFirst()
{
    folder_ = privateFolder();
    if (folder_.isEmpty())
        return true;
    // The kernel's lock on the open file: it ends with the process that holds
    // it, however that ends, so a crashed copy leaves nothing to take over.
    const QByteArray lockPath = QFile::encodeName(folder_ + "/" + name_ + ".lock");
    lockFile_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFile_ >= 0 && ::flock(lockFile_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFile_);
        lockFile_ = -1;
        return false;
    }
    listen();
    return true;
}

std::optional<sockaddr_un> SingleInstance::socketAddress() const
{
    sockaddr_un address{};
    const QByteArray path = QFile::encodeName(socketPath());
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

void SingleInstance::listen()
{
    const std::optional<sockaddr_un> address = socketAddress();
    if (!address)
        return;                   // no second copy is noticed: a second window is better than none
    ::unlink(address->sun_path);  // a socket left by a crashed copy
    server_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server_ < 0)
        return;
    // Only this user may connect (the folder keeps others out as well).
    ::fchmod(server_, 0600);
    if (::bind(server_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::chmod(address->sun_path, 0600) != 0 || ::listen(server_, 4) != 0) {
        ::close(server_);
        server_ = -1;
        return;
    }
    auto* incoming = new QSocketNotifier(qintptr(server_), QSocketNotifier::Read, this);
    connect(incoming, &QSocketNotifier::activated, this, [this] {
        int peer;
        while ((peer = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0)
            answer(peer);
    });
}

void SingleInstance::answer(int peer)
{
    if (peerUser(peer) != long(::geteuid())) {
        ::close(peer);  // only this user's own copies may ask
        return;
    }
    // "raise <the desktop's activation token>", one line; it may come in parts.
    auto request = std::make_shared<QByteArray>();
    auto* readable = new QSocketNotifier(qintptr(peer), QSocketNotifier::Read, this);
    connect(readable, &QSocketNotifier::activated, this, [this, peer, request, readable] {
        char buffer[512];
        ssize_t got;
        while ((got = ::read(peer, buffer, sizeof buffer)) > 0 && request->size() < 4096)
            request->append(buffer, got);
        const bool ended = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
        if (!request->contains('\n') && !ended && request->size() < 4096)
            return;  // the rest is on its way
        readable->setEnabled(false);
        if (!request->isEmpty()) {
            const QByteArray line = request->left(request->indexOf('\n'));
            const QByteArray token = line.startsWith("raise ") ? line.mid(6).trimmed() : QByteArray();
            if (!token.isEmpty())
                qputenv("XDG_ACTIVATION_TOKEN", token);
            emit raiseRequested();
            (void)::send(peer, "ok\n", 3, MSG_NOSIGNAL);
        }
        ::close(peer);
        readable->deleteLater();
    });
}

void SingleInstance::askFirstToRaise()
{
    const std::optional<sockaddr_un> address = socketAddress();
    if (!address)
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // Sent and answered within two seconds each, or the first copy has no
    // window to show: nothing to do then.
    const timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
        const QByteArray request = "raise " + qgetenv("XDG_ACTIVATION_TOKEN") + "\n";
        if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
            char answer[8];
            (void)::recv(fd, answer, sizeof answer, 0);
        }
    }
    ::close(fd);
}

}  // namespace zentavo::ui
