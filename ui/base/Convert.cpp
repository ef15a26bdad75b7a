#include "ui/base/Convert.h"

#include <QLocale>

namespace zentavo::ui {

char decimalSeparator()
{
    static const char separator = [] {
        const QString s = QLocale::system().decimalPoint();
        return s.size() == 1 && s[0].unicode() < 0x80 ? char(s[0].unicode()) : ',';
    }();
    return separator;
}

}  // namespace zentavo::ui
