// The version text from the version that the build marks in a program file.

#include "system/Version.h"

#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zentavo;
using testkit::TempDir;

namespace {

// A file shaped like a program file: other bytes, the marked version, more bytes.
std::string programFileWith(const std::string& version, std::size_t before = 1000)
{
    // Filler bytes come before the version, which ends at a NUL. Further filler follows, so the
    // version is never at the end of the file.
    std::string bytes(before, '\x7f');
    bytes += std::string(kFileVersionMarker) + version;
    bytes += '\0';
    bytes += std::string(500, '\x01');
    return bytes;
}

std::string writeTo(const TempDir& dir, const std::string& bytes)
{
    // Every call writes to the same file name, "zentavo", inside the given folder.
    const std::string path = dir.file("zentavo");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

struct VersionCase {
    const char* name;
    const char* fileVersion;
    const char* text;
};

const VersionCase versionCases[] = {
    {"a release shows major and minor", "1.63.0.0", "V1.63"},
    {"a one-digit minor gets a leading zero", "1.6.0.0", "V1.06"},
    {"a release number makes it a beta", "1.63.2.0", "V1.63 Beta 2"},
    {"a build number of a release makes it an alpha", "1.63.0.5", "V1.63 Alpha 5"},
    {"a beta shows its release number and not the build", "1.63.12.3", "V1.63 Beta 12"},
    {"a version without further dots is major and minor alone", "1.63", "V1.63"},
    {"a minor of three digits is cut to two", "2.105.0.0", "V2.10"},
};

TEST(VersionText, ShortFormOfTheMarkedFileVersion)
{
    for (const VersionCase& c : versionCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        EXPECT_EQ(readFileVersionText(writeTo(dir, programFileWith(c.fileVersion)), "1.61"), c.text);
    }
}

struct FallbackCase {
    const char* name;
    std::string bytes;
};

// In each row a version cannot be read: there is none, it is empty, it lacks its ending NUL, or it
// runs too long.
const FallbackCase fallbackCases[] = {
    {"a file without a version", std::string(4096, 'x')},
    {"an empty file", ""},
    {"the marker with nothing after it", std::string(kFileVersionMarker) + std::string(1, '\0')},
    {"the marker at the very end of the file", std::string(kFileVersionMarker) + "1.63.0.0"},
    {"a version that runs on without end", std::string(kFileVersionMarker) + std::string(5000, '1')},
};

TEST(VersionText, FileWithoutAVersionGivesTheFallback)
{
    for (const FallbackCase& c : fallbackCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The fallback "1.61" is returned with the same "V" prefix as a read version.
        EXPECT_EQ(readFileVersionText(writeTo(dir, c.bytes), "1.61"), "V1.61");
    }
    // A file that cannot be opened also gives the fallback.
    EXPECT_EQ(readFileVersionText("/nonexistent/zentavo", "1.61"), "V1.61");
}

TEST(VersionText, MarkerOnlyAsASearchKeyIsPassedOverForTheRealOne)
{
    TempDir dir;
    // The first marker is followed at once by a NUL, giving an empty version. The search must go
    // on to the real marker after it.
    std::string bytes = std::string(kFileVersionMarker) + std::string(1, '\0');
    bytes += programFileWith("1.63.2.0");
    EXPECT_EQ(readFileVersionText(writeTo(dir, bytes), "1.61"), "V1.63 Beta 2");
}

TEST(VersionText, VersionFoundAcrossEveryReadBoundary)
{
    // The file is read in pieces of 64 KiB; let the marked version straddle one at every offset.
    const std::size_t piece = 64 * 1024;
    const std::size_t span = std::string(kFileVersionMarker).size() + 9;
    // The start moves from the last position where the whole marked version fits inside the first
    // piece to the first byte of the second piece. Every split across the boundary is tried along
    // the way.
    for (std::size_t before = piece - span; before <= piece; ++before) {
        TempDir dir;
        ASSERT_EQ(readFileVersionText(writeTo(dir, programFileWith("1.63.0.5", before)), "1.61"), "V1.63 Alpha 5")
            << "version starting " << before << " bytes into the file";
    }
}

TEST(VersionText, ProgramFileCarriesTheProjectVersion)
{
    // This test program is linked with the same version object as zentavo.
    EXPECT_EQ(readFileVersionText("/proc/self/exe", "1.61"), "V1.63");
#ifdef ZENTAVO_PROGRAM_FILE
    EXPECT_EQ(readFileVersionText(ZENTAVO_PROGRAM_FILE, "1.61"), "V1.63");
#endif
}

}  // namespace
