#pragma once
// Small text rules shared by the transaction store's files.

#include <cstddef>
#include <string>
#include <string_view>

namespace zentavo {

// Texts handed between the program's parts hold at most 255 characters.
constexpr size_t kTextCapacity = 255;

// The text cut to at most `characters` characters: UTF-8 characters when the
// text is valid UTF-8 (a cut never splits a sequence), otherwise single bytes,
// as a line from the Windows code page reads.
std::string cutCharacters(std::string_view text, size_t characters = kTextCapacity);

// Without blanks and control characters (every byte up to 0x20) at both ends.
std::string_view trimBlanks(std::string_view text);

}  // namespace zentavo
