#pragma once
// The program's web addresses and the two update entries of the help menu.

#include <QString>

class QWidget;

namespace zentavo::ui {

// The project's web page: the link of the about box.
QString projectPageAddress();
// Where the newest program and the newest reader driver are offered.
QString programUpdateAddress();
QString driverUpdateAddress();

// Hands the address to the desktop's URL opener (xdg-open, or the desktop
// portal in a sandbox), which starts the user's browser. False when the
// desktop has nothing to open it with.
bool openInBrowser(const QString& address);

// The hidden help menu entries "neuestes &Update downloaden" and "neuesten
// &Treiber downloaden": open their page in the browser. When no browser can
// be found they say so in a plain message box (caption: the application
// title). True when the page went to a browser.
bool openProgramUpdatePage(QWidget* parent);
bool openDriverUpdatePage(QWidget* parent);

}  // namespace zentavo::ui
