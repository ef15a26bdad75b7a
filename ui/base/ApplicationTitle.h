#pragma once
// The application title, "Zentavo V1.63": the caption of the standard message
// boxes, which belong to no window of their own.

#include <QString>

namespace zentavo::ui {

// Set once at start-up, with the window title.
void setApplicationTitle(const QString& title);
// "Zentavo" until start-up has set it.
QString applicationTitle();

// The name of the installed desktop entry (without ".desktop"), for
// QGuiApplication::setDesktopFileName: Wayland desktops find the icon through it.
QString desktopFileName();

}  // namespace zentavo::ui
