// Linked into every test executable: before any test runs, the program's data
// directory and the user's home point into a fresh temporary directory, removed at
// exit, so that no test can read or write the user's own progress, queue or log.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct TempHome {
    std::string dir;
    TempHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quokka-home-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("quokka tests: cannot make a temporary home");
            std::abort();
        }
        dir = pattern;
        ::setenv("HOME", dir.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir + "/.local/share").c_str(), 1);
        ::setenv("QUOKKA_HOME", (dir + "/quokka-spinner").c_str(), 1);
    }
    ~TempHome() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TempHome gHome;

} // namespace
