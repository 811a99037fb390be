// The browser's C library declares posix_spawnp but has none: a page starts no programs
// (the desktop launcher is never asked there, as no display is named).
#include <spawn.h>

#include <cerrno>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
    return ENOSYS;
}
