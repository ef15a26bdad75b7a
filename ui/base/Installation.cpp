/*
 * Tells whether the program sits in an installation's bin/ and, if so, sends its data to the XDG
 * folder rather than beside the program.
 */
#include "ui/base/Installation.h"

#include <filesystem>
#include <system_error>

namespace zentavo::ui {

bool isInstalledProgram(const std::string& programFolder)
{
    namespace fs = std::filesystem;
    // For example, "/usr/bin/" gives "/usr/bin", whose filename is "bin".
    const fs::path folder = fs::path(programFolder).parent_path();  // without the final '/'
    if (folder.filename() != "bin")
        return false;
    std::error_code error;
    // The error_code overload makes a missing or unreadable folder give false instead of throwing.
    return fs::is_regular_file(folder.parent_path() / "share" / "zentavo" / kHelpFileName, error);
}

std::string programDataFolder(FolderEnvironment environment)
{
    // The XDG folder can be formed when home is set or xdgDataHome is absolute.
    const bool xdgFolderKnown =
        !environment.home.empty() || (!environment.xdgDataHome.empty() && environment.xdgDataHome.front() == '/');
    if (isInstalledProgram(environment.programFolder) && xdgFolderKnown)
        environment.programFolder.clear();  // no longer a candidate, so the XDG folder follows
    return dataFolder(environment);
}

std::string programDataFolder()
{
    return programDataFolder(currentFolderEnvironment());
}

}  // namespace zentavo::ui
