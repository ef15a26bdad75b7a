#pragma once
// Whether the running program is an installed one (a package, cmake --install)
// or a portable copy, and where it therefore keeps its files.

#include "system/Folders.h"

#include <string>

namespace zentavo::ui {

// The help file's name, beside the program or in share/zentavo.
inline constexpr char kHelpFileName[] = "rizivi_z.ive";

// true when programFolder (ending in '/') is the bin/ of an installation:
// the installation's share/zentavo/ holds the help file beside it.
bool isInstalledProgram(const std::string& programFolder);

// The folder for zvm.ini, the archives and the export: DataFolder(), except
// that an installed program never writes into its own bin/, even where that
// is writable (~/.local/bin of a user's installation, /usr/local/bin for
// root); it uses the XDG data folder instead. A portable copy, its help file
// beside it, keeps everything beside the program.
std::string programDataFolder(FolderEnvironment environment);
std::string programDataFolder();

}  // namespace zentavo::ui
