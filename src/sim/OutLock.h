#pragma once
#include <string>

#include "cli/ExitCode.h"

namespace quokka::sim {

// One process a study directory: two studies in one --out would write one database and
// one scratch directory. The lock goes with the process, however it ends.
class OutLock {
public:
    OutLock() = default;
    ~OutLock();
    OutLock(const OutLock&) = delete;
    OutLock& operator=(const OutLock&) = delete;
    // Creates `out` when missing and locks OUT/lock; DataDir with the holder's process id
    // in error when another process holds it.
    cli::ExitCode Take(const std::string& out, std::string& error);

private:
    int mFd = -1;
};

} // namespace quokka::sim
