#pragma once
// The program's web addresses and the two update entries of the help menu.

#include "system/Browser.h"

#include <QString>

class QWidget;

namespace zentavo::ui {

// The project's web page: the link of the about box.
QString ProjectPageAddress();
// Where the newest program and the newest reader driver are offered.
QString ProgramUpdateAddress();
QString DriverUpdateAddress();

// The hidden help menu entries "neuestes &Update downloaden" and "neuesten
// &Treiber downloaden": open their page in the browser. When no browser can
// be found they say so in a plain message box (caption: the application
// title). The browser's result (see OpenUrlInBrowser).
int MenuProgrammaktualisierenClick(QWidget* parent, const UrlOpener& opener = UrlOpener{});
int MenuTreiberaktualisierenClick(QWidget* parent, const UrlOpener& opener = UrlOpener{});

}  // namespace zentavo::ui
