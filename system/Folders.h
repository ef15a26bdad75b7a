#pragma once
// Where the program's files live.

#include <string>

namespace zentavo {

// The folder of the running program file (/proc/self/exe), ending in '/'.
// Empty when it cannot be determined.
std::string programFolder();

// What decides the data folder: the environment and the program folder.
struct FolderEnvironment {
    std::string zentavoHome;    // ZENTAVO_HOME; empty when unset
    std::string programFolder;  // programFolder()
    std::string xdgDataHome;    // XDG_DATA_HOME; empty when unset
    std::string home;           // HOME, else the home folder of the user's account
};
// The running program's environment.
FolderEnvironment currentFolderEnvironment();

// The folder of the settings file zvm.ini, the card archives and the default
// export folder, ending in '/': ZENTAVO_HOME when set; else the program folder
// when it is writable (a portable copy keeps everything beside the program);
// else $XDG_DATA_HOME/zentavo/, or ~/.local/share/zentavo/ without it. The
// folder is created when missing; if that fails it is still returned, and
// the first save there reports the failure.
std::string dataFolder(const FolderEnvironment& environment);
std::string dataFolder();

}  // namespace zentavo
