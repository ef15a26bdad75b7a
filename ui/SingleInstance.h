#pragma once
// One running copy per user: a lock file in the user's runtime folder marks
// the running copy, and its local server asks it to come to the front when a
// second copy starts.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <functional>
#include <memory>

namespace zentavo::ui {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kName = "kplzxjhzu444msyjb489lgsm1dwwctn";

    explicit SingleInstance(const QString& name = QString::fromLatin1(kName), QObject* parent = nullptr);
    // True for the first copy, which then listens for raise requests.
    bool TryBecomeFirst();
    // For a second copy: asks the first to show its window, passing the
    // desktop's activation token along so it may come to the front.
    void AskFirstToRaise();

    std::function<void()> OnRaiseRequest;

private:
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

}  // namespace zentavo::ui
