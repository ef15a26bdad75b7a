/*
 * The first copy holds a lock file in the runtime folder (or the temporary folder) while the
 * object lives, and listens on a local server of the same name. A second copy sends it the line
 * "raise <token>" and waits for the reply "ok".
 */
#include "ui/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace zentavo::ui {

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent)
    , name_(name)
{
}

bool SingleInstance::TryBecomeFirst()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    lock_ = std::make_unique<QLockFile>(folder + "/" + name_ + ".lock");
    lock_->setStaleLockTime(0);  // a lock left by a crashed copy is taken over
    if (!lock_->tryLock(0))
        return false;
    QLocalServer::removeServer(name_);  // a socket left by a crashed copy
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                const QByteArray request = peer->readAll();
                // Trimming drops the line end. An empty token leaves the environment as it is, but
                // the window is still raised.
                const QByteArray token = request.startsWith("raise ") ? request.mid(6).trimmed() : QByteArray();
                if (!token.isEmpty())
                    qputenv("XDG_ACTIVATION_TOKEN", token);
                if (OnRaiseRequest)
                    OnRaiseRequest();
                peer->write("ok\n");
                peer->flush();
            });
        }
    });
    server_.listen(name_);
    return true;
}

void SingleInstance::AskFirstToRaise()
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(2000))
        return;  // the first copy has no window to show: nothing to do
    socket.write("raise " + qgetenv("XDG_ACTIVATION_TOKEN") + "\n");
    socket.flush();
    // Waiting for the reply keeps this copy alive until the first one has handled the request.
    socket.waitForReadyRead(2000);
}

}  // namespace zentavo::ui
