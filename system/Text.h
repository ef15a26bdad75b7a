#pragma once
// Character set of the program's text files: written in UTF-8; read as UTF-8,
// and a line that is not valid UTF-8 as Windows-1252, so files brought over
// from the Windows version of the program keep their umlauts.

#include <string>
#include <string_view>

namespace zentavo {

// true when text is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(std::string_view text);
// Every byte as its Windows-1252 character, in UTF-8. The five bytes the code
// page leaves undefined become the control characters of the same number.
std::string windows1252ToUtf8(std::string_view text);
// One line of a text file as UTF-8: unchanged when it already is, else read as Windows-1252.
std::string lineToUtf8(std::string_view line);

}  // namespace zentavo
