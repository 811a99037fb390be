#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace quokka::test {

struct ProgramResult {
    int code = -1;
    std::string output; // stdout and stderr together
};

// Runs the real program, `quokka ARGS`, with extra environment assignments before it.
inline ProgramResult RunQuokka(const std::string& args, const std::string& env = "") {
    std::string cmd = "env " + env + " " QUOKKA_BINARY " " + args + " 2>&1";
    ProgramResult r;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
            r.output.append(buf.data(), n);
        int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

} // namespace quokka::test
