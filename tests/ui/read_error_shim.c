/* A disk that fails in the middle of a file, as a network folder or a dying
 * stick does: preloaded into the program, it lets reading the file whose name
 * ends in $ZENTAVO_TEST_READ_ERROR deliver a few bytes and then fail with EIO.
 * The real file system cannot be made to do that on demand. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum {
    kMaxFds = 1024
};
static int failing[kMaxFds]; /* 1: the next read fails; 2: it delivers a little first */

static int matches(const char* path)
{
    const char* name = getenv("ZENTAVO_TEST_READ_ERROR");
    if (!name || !*name || !path)
        return 0;
    size_t n = strlen(name), p = strlen(path);
    return p >= n && strcmp(path + p - n, name) == 0;
}

static int track(int fd, const char* path)
{
    if (fd >= 0 && fd < kMaxFds)
        failing[fd] = matches(path) ? 2 : 0;
    return fd;
}

// clang-format off
#define OPEN_LIKE(name, ...)                                               \
    int name(__VA_ARGS__, int flags, ...)                                  \
    {                                                                      \
        mode_t mode = 0;                                                   \
        if (flags & (O_CREAT | O_TMPFILE)) {                               \
            va_list ap;                                                    \
            va_start(ap, flags);                                           \
            mode = va_arg(ap, mode_t);                                     \
            va_end(ap);                                                    \
        }                                                                  \
        static int (*real)(ARGS_##name, int, ...);                          \
        if (!real)                                                         \
            real = (int (*)(ARGS_##name, int, ...))dlsym(RTLD_NEXT, #name); \
        return track(real(CALL_##name, flags, mode), path);                \
    }
// clang-format on

#define ARGS_open const char*
#define CALL_open path
#define ARGS_open64 const char*
#define CALL_open64 path
#define ARGS_openat int, const char*
#define CALL_openat dirfd, path
#define ARGS_openat64 int, const char*
#define CALL_openat64 dirfd, path

OPEN_LIKE(open, const char* path)
OPEN_LIKE(open64, const char* path)
OPEN_LIKE(openat, int dirfd, const char* path)
OPEN_LIKE(openat64, int dirfd, const char* path)

ssize_t read(int fd, void* buffer, size_t count)
{
    static ssize_t (*real)(int, void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    if (fd >= 0 && fd < kMaxFds && failing[fd] == 1) {
        errno = EIO;
        return -1;
    }
    if (fd >= 0 && fd < kMaxFds && failing[fd] == 2) {
        failing[fd] = 1;
        return real(fd, buffer, count < 16 ? count : 16);
    }
    return real(fd, buffer, count);
}

int close(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "close");
    if (fd >= 0 && fd < kMaxFds)
        failing[fd] = 0;
    return real(fd);
}
