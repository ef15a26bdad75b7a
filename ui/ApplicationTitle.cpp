/*
 * Keeps the program title in a function-local static that can be changed at runtime and starts as
 * "Zentavo", and returns the desktop file name fixed at build time by ZENTAVO_APP_ID.
 */
#include "ui/ApplicationTitle.h"

namespace zentavo::ui {
namespace {

QString& title()
{
    static QString value = QStringLiteral("Zentavo");
    return value;
}

}  // namespace

void SetApplicationTitle(const QString& value)
{
    title() = value;
}

QString ApplicationTitle()
{
    return title();
}

QString DesktopFileName()
{
    return QStringLiteral(ZENTAVO_APP_ID);
}

}  // namespace zentavo::ui
