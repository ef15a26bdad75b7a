#include "ui/dialogs/WebLinks.h"

#include "ui/base/ApplicationTitle.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace zentavo::ui {
namespace {

// The build takes the address from the project's definition, so that the
// package, the desktop metadata and the program name the same page.
constexpr char kProjectPage[] = ZENTAVO_HOMEPAGE_URL;

QString server()
{
    QString address = QString::fromLatin1(kProjectPage);
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

bool openOrComplain(QWidget* parent, const QString& address)
{
    const bool opened = openInBrowser(address);
    if (!opened) {
        QMessageBox box(QMessageBox::NoIcon, applicationTitle(), QStringLiteral("Es wurde kein Web-Browser gefunden."),
                        QMessageBox::Ok, parent);
        box.exec();
    }
    return opened;
}

}  // namespace

QString projectPageAddress()
{
    return QString::fromLatin1(kProjectPage);
}

QString programUpdateAddress()
{
    return server() + QStringLiteral("/dbu/update/1/p13b08147");
}

QString driverUpdateAddress()
{
    // The driver page is chosen by the name of the reader interface.
    return server() + QStringLiteral("/dbu/update/1/pdrb") + QStringLiteral("PC/SC");
}

bool openInBrowser(const QString& address)
{
    return QDesktopServices::openUrl(QUrl(address));
}

bool openProgramUpdatePage(QWidget* parent)
{
    return openOrComplain(parent, programUpdateAddress());
}

bool openDriverUpdatePage(QWidget* parent)
{
    return openOrComplain(parent, driverUpdateAddress());
}

}  // namespace zentavo::ui
