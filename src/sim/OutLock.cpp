/*
 * Keeps a study directory to one process by holding an flock on a file in it. Take creates the
 * directory, opens the file and tries the lock; the descriptor then stays open in mFd until the
 * destructor closes it, which releases the lock.
 */
#include "sim/OutLock.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quokka::sim {
namespace fs = std::filesystem;
using cli::ExitCode;

OutLock::~OutLock() {
    if (mFd >= 0) close(mFd);
}

ExitCode OutLock::Take(const std::string& out, std::string& error) {
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        error = "cannot create " + out + ": " + ec.message();
        return ExitCode::NotStored;
    }
    const std::string path = (fs::path(out) / "lock").string();
    // There is no O_TRUNC, so a process that fails to get the lock leaves the holder's id
    // readable. O_CLOEXEC keeps programs started from here from holding the lock on.
    mFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (mFd < 0) {
        error = fmt::format("cannot open {}: {}", path, std::strerror(errno));
        return ExitCode::DataDir;
    }
    if (flock(mFd, LOCK_EX | LOCK_NB) != 0) {
        char pid[32] = {};
        const ssize_t n = pread(mFd, pid, sizeof pid - 1, 0);
        std::string who = n > 0 ? std::string(pid, static_cast<size_t>(n)) : "";
        while (!who.empty() && (who.back() == '\n' || who.back() == ' '))
            who.pop_back();
        error = fmt::format("{} is in use by another quokka sim{}", out,
                            who.empty() ? "" : " (process " + who + ")");
        return ExitCode::DataDir;
    }
    // Who holds it is a note for the message above; the lock holds without it.
    const std::string me = std::to_string(getpid()) + "\n";
    // Emptied first: writing "99" over "12345" would otherwise leave old digits behind.
    [[maybe_unused]] const bool noted =
        ftruncate(mFd, 0) == 0 && pwrite(mFd, me.data(), me.size(), 0) == static_cast<ssize_t>(me.size());
    return ExitCode::Done;
}

} // namespace quokka::sim
