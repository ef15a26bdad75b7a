#include "transactions/Text.h"

namespace zentavo {
namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not one.
size_t sequenceLength(std::string_view text, size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

}  // namespace

std::string cutCharacters(std::string_view text, size_t characters)
{
    if (text.size() <= characters)
        return std::string(text);  // never more characters than bytes
    size_t end = 0;
    size_t count = 0;
    size_t cutAt = std::string_view::npos;
    while (end < text.size()) {
        const size_t length = sequenceLength(text, end);
        if (length == 0)  // not UTF-8: one byte is one character
            return std::string(text.substr(0, characters));
        if (count == characters && cutAt == std::string_view::npos)
            cutAt = end;
        end += length;
        ++count;
    }
    // The whole text was checked, so a valid prefix never hides a bad tail.
    return std::string(cutAt == std::string_view::npos ? text : text.substr(0, cutAt));
}

std::string_view trimBlanks(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}

}  // namespace zentavo
