/*
 * Turns a line of unknown encoding into UTF-8. isValidUtf8 checks the line strictly: no overlong
 * forms, no surrogates, nothing above U+10FFFF, no sequence cut off at the end. A line that passes
 * is kept as it is. Any other line is read byte by byte as Windows-1252 and re-encoded through
 * appendUtf8.
 */
#include "system/Text.h"

#include <cstdint>

namespace zentavo {
namespace {

// Windows-1252 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void appendUtf8(std::string& out, char32_t c)
{
    // Three bytes at most suffice here: every code point passed in is a byte or a table entry, all
    // below U+10000. Example: 0xE4 gives C3 A4.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool isContinuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

}  // namespace

bool isValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const uint8_t b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        std::size_t length;
        uint8_t lowest = 0x80, highest = 0xBF;  // allowed range of the second byte
        // Lead bytes C0, C1 and F5..FF reach the final else and fail, since C0 and C1 could only
        // start overlong forms.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                lowest = 0xA0;  // overlong
            if (b == 0xED)
                highest = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                lowest = 0x90;  // overlong
            if (b == 0xF4)
                highest = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        if (std::size_t(end - p) < length)
            return false;
        // Only the second byte has a narrowed range: after E0 it must be A0..BF, because E0 80 80
        // would be overlong.
        if (p[1] < lowest || p[1] > highest)
            return false;
        for (std::size_t i = 2; i < length; ++i)
            if (!isContinuation(p[i]))
                return false;
        p += length;
    }
    return true;
}

std::string windows1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (char ch : text) {
        const auto b = uint8_t(ch);
        // Only 0x80..0x9F need the table; every other byte's code point equals its value.
        if (b >= 0x80 && b <= 0x9F)
            appendUtf8(out, kCp1252High[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

std::string lineToUtf8(std::string_view line)
{
    // A line of ASCII alone is valid UTF-8 and is returned unchanged.
    if (isValidUtf8(line))
        return std::string(line);
    return windows1252ToUtf8(line);
}

}  // namespace zentavo
