#pragma once
// One running copy per user: a lock file in the user's private runtime folder
// marks the running copy, and its local server, a socket in that same folder,
// asks it to come to the front when a second copy starts. Another user's
// copies never meet it: they have folders of their own, and the server hangs
// up on anyone but its own user.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

namespace zentavo::ui {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kName = "kplzxjhzu444msyjb489lgsm1dwwctn";

    explicit SingleInstance(const QString& name = QString::fromLatin1(kName), QObject* parent = nullptr);
    // True for the first copy, which then listens for raise requests. Also
    // true, without any lock, when there is no private folder to be had: a
    // second window is better than none.
    bool tryBecomeFirst();
    // For a second copy: asks the first to show its window, passing the
    // desktop's activation token along so it may come to the front.
    void askFirstToRaise();

    // The folder of the lock and the socket: $XDG_RUNTIME_DIR when it is a
    // folder of this user's that nobody else may enter, otherwise
    // zentavo-<uid> in the temporary folder, made with mode 0700 and checked
    // the same way. Empty when neither is safe.
    static QString privateFolder();
    QString socketPath() const;

signals:
    // A second copy asked this one to show its window.
    void raiseRequested();

private:
    void answer(class QLocalSocket* peer);

    QString name_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

}  // namespace zentavo::ui
