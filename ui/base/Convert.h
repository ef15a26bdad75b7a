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
// taken once; ',' in the German formats the program is made for, and when
// the user chose no locale at all (C, POSIX).
char decimalSeparator();
// The currency the DM and EUR buttons show: DM when dm is down.
inline Currency shownCurrency(bool dm)
{
    return dm ? Currency::DM : Currency::EUR;
}
// Amounts kept in the card's currency as the user sees them: in DM when
// shownDM (otherwise EUR), with the user's separator.
inline AmountView amountView(Currency card, bool shownDM)
{
    return {card, shownCurrency(shownDM), decimalSeparator()};
}
// The archive file as this user's program writes it: with the user's separator.
inline ArchiveFormat archiveFormat()
{
    return {decimalSeparator()};
}

}  // namespace zentavo::ui
