/*
 * Builds the German text a CardDataError carries, naming what could not be read, the place on the
 * card and the digits as read in quotes; the constructor keeps the field beside it.
 */
#include "geldkarte/CardDataError.h"

namespace zentavo {
namespace {

std::string message(CardDataError::Field field, const std::string& where, const std::string& digits)
{
    switch (field) {
    case CardDataError::Field::Amount:
        return "Betrag auf der Karte nicht lesbar (" + where + "): „" + digits + "“ ist keine gültige Zahl.";
    case CardDataError::Field::Date:
        return "Datum auf der Karte nicht lesbar (" + where + "): „" + digits + "“ ist kein gültiges Datum.";
    case CardDataError::Field::Time:
        // Time breaks out to the return below, which also gives the time text for any value
        // outside the three named fields.
        break;
    }
    return "Uhrzeit auf der Karte nicht lesbar (" + where + "): „" + digits + "“ ist keine gültige Uhrzeit.";
}

}  // namespace

CardDataError::CardDataError(Field field, const std::string& where, const std::string& digits)
    : field_(field)
    , text_(message(field, where, digits))
{ }

}  // namespace zentavo
