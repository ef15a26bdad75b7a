/*
 * Registers itself as Qt's handler for http and https while it lives, so opened addresses are
 * recorded as text instead of starting a browser.
 */
#include "tests/ui/url_catcher.h"

#include <QDesktopServices>

namespace testkit {

namespace {
const char* const kSchemes[] = {"http", "https"};
}

UrlCatcher::UrlCatcher()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

UrlCatcher::~UrlCatcher()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void UrlCatcher::open(const QUrl& url)
{
    addresses_.push_back(url.toString().toStdString());
}

}  // namespace testkit
