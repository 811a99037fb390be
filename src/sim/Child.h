#pragma once
#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quokka::sim {

// How a program the study ran ended.
struct Child {
    int status = -1; // exit code, or -1 when it did not exit normally
    double wall = 0, cpu = 0;
};

// Runs a program with its output in files and the environment changed by `env`; the
// child dies with us, so a killed study leaves no run writing into a player's directory.
// `running` holds its process id while it runs.
Child Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& outFile, const std::string& errFile, std::atomic<pid_t>* running);

// The whole of a file, as a run left it; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& p);

} // namespace quokka::sim
