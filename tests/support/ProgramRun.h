#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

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

// Starts a program without a shell, `argv[0]` being its path, with its stdout and stderr to
// files; the caller waits for it with Wait.
inline pid_t Spawn(std::vector<std::string> argv, const std::string& out, const std::string& err) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// A child's exit code, or 128 and the signal that ended it, as a shell reports it.
inline int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace quokka::test
