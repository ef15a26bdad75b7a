#include "system/Version.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace zentavo {
namespace {

constexpr std::size_t kMaxVersionLength = 255;
constexpr std::size_t kMaxText = 255;

// The (up to) two characters after position at, without a trailing dot.
std::string twoAfter(const std::string& s, std::size_t at)
{
    std::string part = s.substr(at + 1, 2);
    if (!part.empty() && part.back() == '.')
        part.pop_back();
    return part;
}

std::string shortVersionText(const std::string& version)
{
    const auto firstDot = version.find('.');
    // Major, the dot and two digits of the minor version: 1.63.0.0 -> V1.63.
    std::string result = "V" + version.substr(0, firstDot == std::string::npos ? 2 : firstDot + 3);
    if (result.back() == '.') {  // a one-digit minor: V1.6. -> V1.06
        const char digit = result[result.size() - 2];
        result.resize(result.size() - 2);
        result += '0';
        result += digit;
    }

    std::string dotted = version;
    if (firstDot == std::string::npos)
        return result;
    dotted[firstDot] = ' ';
    const auto secondDot = dotted.find('.');
    if (secondDot == std::string::npos)
        return result;
    const std::string release = twoAfter(dotted, secondDot);
    if (release != "0")
        return result + " Beta " + release;

    dotted[secondDot] = ' ';
    const auto thirdDot = dotted.find('.');
    if (thirdDot == std::string::npos)
        return result;
    const std::string build = twoAfter(dotted, thirdDot);
    if (build != "0")
        result += " Alpha " + build;
    return result;
}

// The version after a marker at the start of text: printable ASCII up to a
// NUL. Empty when text does not hold a whole one, as where the marker is only
// a search key.
std::string versionAfterMarker(std::string_view text)
{
    text.remove_prefix(std::strlen(kFileVersionMarker));
    std::size_t n = 0;
    while (n < text.size() && n <= kMaxVersionLength && text[n] >= 0x20 && text[n] <= 0x7E)
        ++n;
    if (n == 0 || n > kMaxVersionLength || n == text.size() || text[n] != '\0')
        return {};
    return std::string(text.substr(0, n));
}

// The first version marked in the file, or empty. Read in pieces: a program
// file with its debugging data can be large.
std::string readFileVersion(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const std::string_view marker = kFileVersionMarker;
    // Kept from the previous piece, so a marked version cut by a piece boundary is still whole.
    const std::size_t overlap = marker.size() + kMaxVersionLength + 1;
    std::string window;
    std::string found;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        window.append(buffer, std::size_t(n));
        for (std::size_t at = window.find(marker); at != std::string::npos; at = window.find(marker, at + 1)) {
            found = versionAfterMarker(std::string_view(window).substr(at));
            if (!found.empty())
                break;
        }
        if (!found.empty())
            break;
        if (window.size() > overlap)
            window.erase(0, window.size() - overlap);
    }
    ::close(fd);
    return found;
}

}  // namespace

std::string readFileVersionText(const std::string& path, const std::string& fallback)
{
    const std::string version = readFileVersion(path);
    std::string text = version.empty() ? "V" + fallback : shortVersionText(version);
    if (text.size() > kMaxText)
        text.resize(kMaxText);
    return text;
}

}  // namespace zentavo
