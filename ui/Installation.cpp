/*
 * Decides whether the program runs from an installed layout and chooses the data folder to match.
 */
#include "ui/Installation.h"

#include "ui/HelpWindow.h"

#include <filesystem>
#include <system_error>

namespace zentavo::ui {

bool IsInstalledProgram(const std::string& programFolder)
{
    namespace fs = std::filesystem;
    // programFolder must end in '/': parent_path then only drops the empty last part, so
    // "/usr/bin/" gives "/usr/bin".
    const fs::path folder = fs::path(programFolder).parent_path();  // without the final '/'
    if (folder.filename() != "bin")
        return false;
    std::error_code error;
    return fs::is_regular_file(folder.parent_path() / "share" / "zentavo" / kHelpFileName, error);
}

std::string ProgramDataFolder(FolderEnvironment environment)
{
    // The XDG folder is known when HOME is set or XDG_DATA_HOME is an absolute path.
    const bool xdgFolderKnown = !environment.home.empty() ||
                                (!environment.xdgDataHome.empty() && environment.xdgDataHome.front() == '/');
    if (IsInstalledProgram(environment.programFolder) && xdgFolderKnown)
        environment.programFolder.clear();  // no longer a candidate, so the XDG folder follows
    return DataFolder(environment);
}

std::string ProgramDataFolder()
{
    return ProgramDataFolder(CurrentFolderEnvironment());
}

}  // namespace zentavo::ui
