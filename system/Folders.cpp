#include "system/Folders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentavo {
namespace {

std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string accountHome()
{
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

// Like mkdir -p; the folders it makes are the user's alone, as the XDG base
// directory rules ask for the data folder.
void makeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
}

bool isWritableFolder(const std::string& folder)
{
    struct stat st { };
    return !folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

std::string programFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string file(path, std::size_t(n));
    return file.substr(0, file.rfind('/') + 1);
}

FolderEnvironment currentFolderEnvironment()
{
    FolderEnvironment env;
    env.zentavoHome = environmentValue("ZENTAVO_HOME");
    env.programFolder = programFolder();
    env.xdgDataHome = environmentValue("XDG_DATA_HOME");
    env.home = environmentValue("HOME");
    if (env.home.empty())
        env.home = accountHome();
    return env;
}

std::string dataFolder(const FolderEnvironment& env)
{
    if (!env.zentavoHome.empty()) {
        const std::string folder = withSlash(env.zentavoHome);
        makeFolders(folder);
        return folder;
    }
    if (isWritableFolder(env.programFolder))
        return withSlash(env.programFolder);

    std::string folder;
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    if (!env.xdgDataHome.empty() && env.xdgDataHome.front() == '/')
        folder = withSlash(env.xdgDataHome) + "zentavo/";
    else if (!env.home.empty())
        folder = withSlash(env.home) + ".local/share/zentavo/";
    else
        return env.programFolder;  // no home at all: beside the program, come what may
    makeFolders(folder);
    return folder;
}

std::string dataFolder()
{
    return dataFolder(currentFolderEnvironment());
}

}  // namespace zentavo
