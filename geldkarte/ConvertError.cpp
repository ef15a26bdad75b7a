/*
 * Builds the same three German texts as CardDataError, but carries them as the message of an
 * exception derived from std::runtime_error.
 */
#include "geldkarte/ConvertError.h"

namespace zentavo {
namespace {

std::string message(EConvertError::Field field, const std::string& where, const std::string& digits)
{
    switch (field) {
    case EConvertError::Field::Amount:
        return "Betrag auf der Karte nicht lesbar (" + where + "): „" + digits + "“ ist keine gültige Zahl.";
    case EConvertError::Field::Date:
        return "Datum auf der Karte nicht lesbar (" + where + "): „" + digits + "“ ist kein gültiges Datum.";
    case EConvertError::Field::Time:
        // Time breaks out to the return below, which also covers any value outside the three named
        // fields.
        break;
    }
    return "Uhrzeit auf der Karte nicht lesbar (" + where + "): „" + digits + "“ ist keine gültige Uhrzeit.";
}

}  // namespace

// The text goes to the std::runtime_error base, so what() returns it; the field is kept alongside.
EConvertError::EConvertError(Field field, const std::string& where, const std::string& digits)
    : std::runtime_error(message(field, where, digits)), field_(field)
{
}

}  // namespace zentavo
