#pragma once
// The edge between the Qt layer and the plain C++ core: texts, and the
// user's decimal separator, which the core receives as a parameter.

#include "transactions/ShownText.h"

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
// Amounts kept in the card's currency (cardDM) as the user sees them in the
// currency shown (shownDM), with the user's separator.
inline AmountView amountView(bool cardDM, bool shownDM)
{
    return {cardDM, shownDM, decimalSeparator()};
}
// The archive file as this user's program writes it: with the user's separator.
inline ArchiveFormat archiveFormat()
{
    return {decimalSeparator()};
}

}  // namespace zentavo::ui
