#pragma once
// The one error that card data can raise: digits that cannot be turned into a
// number where the program needs one (an amount, a date in either log, a time
// in the debit log). It ends the card read; its German text is shown to the
// user as it is.

#include <stdexcept>
#include <string>

namespace zentavo {

class CardDataError : public std::runtime_error {
public:
    enum class Field { Amount, Date, Time };

    // field: what could not be read; where: the place on the card, for
    // example "Abbuchungsprotokoll, Eintrag 5"; digits: the bytes as read, in hex.
    CardDataError(Field field, const std::string& where, const std::string& digits);

    Field which() const { return field_; }

private:
    Field field_;
};

}  // namespace zentavo
