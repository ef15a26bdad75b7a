#pragma once
// One running copy per user: the kernel's lock on a file in the user's private
// runtime folder marks the running copy, and its Unix socket in that folder
// asks it to come to the front when a second copy starts. Another user's
// copies never meet it: they have folders of their own, and the server hangs
// up on anyone but its own user.

#include <QObject>

#include <optional>
#include <sys/un.h>

namespace zentavo::ui {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kName = "kplzxjhzu444msyjb489lgsm1dwwctn";

    explicit SingleInstance(const QString& name = QString::fromLatin1(kName), QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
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
    // The socket's address; none when the path does not fit one.
    std::optional<sockaddr_un> socketAddress() const;
    void listen();
    // Reads a second copy's request on the connection peer, answers it and
    // closes it.
    void answer(int peer);

    QString name_;
    QString folder_;
    int lockFile_ = -1;  // open while this copy holds the lock
    int server_ = -1;    // the listening socket
};

}  // namespace zentavo::ui
