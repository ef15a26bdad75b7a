#include "ui/window/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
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
long peerUser(QLocalSocket* peer)
{
    struct ucred credentials { };
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return long(credentials.uid);
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent)
    , name_(name)
{ }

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
    lock_ = std::make_unique<QLockFile>(folder_ + "/" + name_ + ".lock");
    lock_->setStaleLockTime(0);  // a lock left by a crashed copy is taken over
    if (!lock_->tryLock(0))
        return false;
    QLocalServer::removeServer(socketPath());  // a socket left by a crashed copy
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection())
            answer(peer);
    });
    server_.listen(socketPath());
    return true;
}

void SingleInstance::answer(QLocalSocket* peer)
{
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    if (peerUser(peer) != long(::geteuid())) {
        peer->abort();  // only this user's own copies may ask
        peer->deleteLater();
        return;
    }
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        const QByteArray request = peer->readAll();
        const QByteArray token = request.startsWith("raise ") ? request.mid(6).trimmed() : QByteArray();
        if (!token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token);
        emit raiseRequested();
        peer->write("ok\n");
        peer->flush();
    });
}

void SingleInstance::askFirstToRaise()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(2000))
        return;  // the first copy has no window to show: nothing to do
    socket.write("raise " + qgetenv("XDG_ACTIVATION_TOKEN") + "\n");
    socket.flush();
    socket.waitForReadyRead(2000);
}

}  // namespace zentavo::ui
