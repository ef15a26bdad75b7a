#pragma once
// The edge between the Qt layer and the plain C++ core: texts, and the
// user's decimal separator, which the core receives as a parameter.

#include <QString>

#include <string>

namespace zentavo::ui {

inline QString toQ(const std::string& s)
{
    return QString::fromStdString(s);  // the core keeps UTF-8
}

inline std::string fromQ(const QString& s)
{
    return s.toStdString();
}

// The decimal separator of the user's number format (LC_NUMERIC, LANG, ...),
// taken once; ',' in the German formats the program is made for.
char decimalSeparator();

}  // namespace zentavo::ui
