#include "ui/WebLinks.h"

#include "ui/ApplicationTitle.h"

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
    const bool opened = OpenInBrowser(address);
    if (!opened) {
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(),
                        QStringLiteral("Es wurde kein Web-Browser gefunden."), QMessageBox::Ok, parent);
        box.exec();
    }
    return opened;
}

}  // namespace

QString ProjectPageAddress()
{
    return QString::fromLatin1(kProjectPage);
}

QString ProgramUpdateAddress()
{
    return server() + QStringLiteral("/dbu/update/1/p13b08147");
}

QString DriverUpdateAddress()
{
    // The driver page is chosen by the name of the reader interface.
    return server() + QStringLiteral("/dbu/update/1/pdrb") + QStringLiteral("PC/SC");
}

bool OpenInBrowser(const QString& address)
{
    return QDesktopServices::openUrl(QUrl(address));
}

bool MenuProgrammaktualisierenClick(QWidget* parent)
{
    return openOrComplain(parent, ProgramUpdateAddress());
}

bool MenuTreiberaktualisierenClick(QWidget* parent)
{
    return openOrComplain(parent, DriverUpdateAddress());
}

}  // namespace zentavo::ui
