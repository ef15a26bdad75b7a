#include "ui/WebLinks.h"

#include "ui/ApplicationTitle.h"

#include <QMessageBox>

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

int openOrComplain(QWidget* parent, const QString& address, const UrlOpener& opener)
{
    const int result = OpenUrlInBrowser(address.toStdString(), opener);
    if (result < 0) {
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(),
                        QStringLiteral("Es wurde kein Web-Browser gefunden."), QMessageBox::Ok, parent);
        box.exec();
    }
    return result;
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

int MenuProgrammaktualisierenClick(QWidget* parent, const UrlOpener& opener)
{
    return openOrComplain(parent, ProgramUpdateAddress(), opener);
}

int MenuTreiberaktualisierenClick(QWidget* parent, const UrlOpener& opener)
{
    return openOrComplain(parent, DriverUpdateAddress(), opener);
}

}  // namespace zentavo::ui
