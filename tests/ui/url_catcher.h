#pragma once
// A browser as far as the program can tell: while it lives, every web address
// the program hands to the desktop's URL opener lands here. Without one, Qt's
// offscreen platform has nothing to open addresses with, as a desktop
// without any browser.

#include <QObject>
#include <QUrl>

#include <string>
#include <vector>

namespace testkit {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    const std::vector<std::string>& addresses() const { return addresses_; }

public slots:
    void open(const QUrl& url);

private:
    std::vector<std::string> addresses_;
};

}  // namespace testkit
