#pragma once
// Lets GoogleTest print Qt's strings in failure messages.

#include <QString>
#include <QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
void PrintTo(const QString& s, std::ostream* os);
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "{";
    for (const QString& s : list) {
        PrintTo(s, os);
        *os << ", ";
    }
    *os << "}";
}
QT_END_NAMESPACE
