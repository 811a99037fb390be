#include "session/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/base/DataFile.h"
#include "engine/base/Debug.h"
#include "engine/base/ParseNumber.h"

namespace quokka::session {

bool DataDirLock::Acquire(const std::string& dir, std::string& error) {
    if (Held()) return true;
    std::string file = (std::filesystem::path(dir) / "quokka.lock").string();
    std::string why;
    int fd = engine::DataFile::Open(file, O_RDWR | O_CREAT, &why);
    if (fd < 0 && errno == EINVAL) {
        // A link or the like in the lock's place is kept aside; a lock of our own takes its place.
        std::string aside, moveWhy;
        if (!engine::DataFile::SetAside(file, &aside, &moveWhy)) {
            error = why + "; " + moveWhy;
            return false;
        }
        engine::DataFile::Tell(why + "; kept as " + aside);
        fd = engine::DataFile::Open(file, O_RDWR | O_CREAT, &why);
    }
    if (fd < 0) {
        error = why;
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int why = errno;
        char buf[32] = {};
        ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        ::close(fd);
        if (why != EWOULDBLOCK) {
            error = "cannot lock " + file + ": " + std::strerror(why);
            return false;
        }
        // The holder's id as it wrote it, "4242\n".
        long pid = n > 0 ? engine::ParseNumber<long>(std::string_view(buf, static_cast<size_t>(n)), 10,
                                                     engine::NumberText::Padded)
                               .value_or(0)
                         : 0;
        error = dir + " is in use by process " + (pid > 0 ? std::to_string(pid) : std::string("unknown"));
        return false;
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The lock holds without the id; a second process then names no process.
    }
    mFd = fd;
    return true;
}

void DataDirLock::Release() {
    if (mFd < 0) return;
    ::close(mFd); // drops the lock
    mFd = -1;
}

} // namespace quokka::session
