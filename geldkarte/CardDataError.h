#pragma once
// What card data can get wrong: digits that cannot be turned into a number
// where the program needs one (an amount, a date in either log, a time in the
// debit log). It ends the card read; its German text is shown to the user as
// it is.

#include <optional>
#include <string>

namespace zentavo {

class CardDataError {
public:
    enum class Field {
        Amount,
        Date,
        Time
    };

    // field: what could not be read; where: the place on the card, for
    // example "Abbuchungsprotokoll, Eintrag 5"; digits: the bytes as read, in hex.
    CardDataError(Field field, const std::string& where, const std::string& digits);

    Field which() const { return field_; }
    const std::string& text() const { return text_; }

private:
    Field field_;
    std::string text_;
};

// A record decoded from card data, or the first of its fields whose digits
// are no number; then value holds nothing to rely on.
template <typename T>
struct [[nodiscard]] Decoded {
    T value{};
    std::optional<CardDataError> error;

    bool ok() const { return !error; }
};

}  // namespace zentavo
