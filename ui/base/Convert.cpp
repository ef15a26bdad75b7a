#include "ui/base/Convert.h"

#include <QLocale>

namespace zentavo::ui {

char decimalSeparator()
{
    static const char separator = [] {
        // Without a locale of the user's (C or POSIX: LANG unset, a bare
        // system) the numbers are German, like every word of the program.
        const QLocale system = QLocale::system();
        if (system.language() == QLocale::C)
            return ',';
        const QString s = system.decimalPoint();
        return s.size() == 1 && s[0].unicode() < 0x80 ? char(s[0].unicode()) : ',';
    }();
    return separator;
}

}  // namespace zentavo::ui
