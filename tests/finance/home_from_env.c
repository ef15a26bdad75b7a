// Finance programs' libraries look up the user's home folder in the
// password database, not in $HOME, and make their settings there. Loaded
// into such a client (LD_PRELOAD), this gives them $HOME instead: a test's
// client keeps its settings in the test's own folder.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <pwd.h>
#include <stdlib.h>

struct passwd* getpwuid(uid_t uid)
{
    static struct passwd* (*real)(uid_t);
    if (!real)
        real = (struct passwd * (*)(uid_t)) dlsym(RTLD_NEXT, "getpwuid");
    struct passwd* entry = real(uid);
    const char* home = getenv("HOME");
    if (entry && home && *home)
        entry->pw_dir = (char*)home;
    return entry;
}
