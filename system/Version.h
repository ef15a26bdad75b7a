#pragma once
// The program's version text, for example "V1.63", from the file version that
// the build puts into the program file (see FileVersion.cpp.in).

#include <string>

namespace zentavo {

// What precedes the file version in a program file, followed by the version
// itself (printable ASCII) and a NUL byte.
inline constexpr char kFileVersionMarker[] = "ZentavoFileVersion=";

// "V" + the short form of the file's version: major, dot and the first two
// digits of the minor version (V1.63; a one-digit minor gets a leading zero,
// V1.06), then " Beta " + release when the third part is not 0, else
// " Alpha " + build when the fourth part is not 0. Never fails: a file that
// cannot be read or carries no version gives "V" + fallback.
std::string readFileVersionText(const std::string& path, const std::string& fallback);

}  // namespace zentavo
