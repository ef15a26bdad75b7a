/*
 * Keeps the application title in one function-local static, made on first use; setting it changes
 * what every later applicationTitle call returns.
 */
#include "ui/base/ApplicationTitle.h"

namespace zentavo::ui {
namespace {

QString& title()
{
    static QString value = QStringLiteral("Zentavo");
    return value;
}

}  // namespace

void setApplicationTitle(const QString& value)
{
    title() = value;
}

QString applicationTitle()
{
    return title();
}

QString desktopFileName()
{
    return QStringLiteral(ZENTAVO_APP_ID);
}

}  // namespace zentavo::ui
