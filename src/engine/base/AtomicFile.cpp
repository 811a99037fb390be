#include "engine/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/base/DataFile.h"
#include "engine/base/Debug.h"

namespace quokka::engine {
namespace {
bool Fail(std::string* error, const std::string& what, const std::string& path) {
    if (error) *error = what + " " + path + ": " + std::strerror(errno);
    return false;
}
} // namespace

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error, bool durable) {
    const std::string temp = path + ".new";
    // Made anew: whatever a crash or someone else left under the side name (a link included) is
    // removed, not written through.
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, "cannot create", temp);
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Fail(error, "cannot write", temp);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (durable && ::fsync(fd) != 0) {
        Fail(error, "cannot flush", temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Fail(error, "cannot replace", path);
        ::unlink(temp.c_str());
        return false;
    }
    if (!durable) return true;
    std::string dir = std::filesystem::path(path).parent_path().string();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        // The rename has happened; a directory that cannot be flushed only weakens durability.
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool WriteLineInPlace(const std::string& path, std::string_view line, std::string* error) {
    std::string refused;
    int fd = DataFile::Open(path, O_WRONLY, &refused);
    if (fd < 0 && errno == EINVAL) {
        // A link, FIFO or directory in the file's place is kept aside, never written through.
        std::string aside;
        if (!DataFile::SetAside(path, &aside, error)) return false;
        DataFile::Tell(refused + "; kept as " + aside + ", a new file takes its place");
        return WriteFileAtomic(path, line, error, false);
    }
    if (fd < 0)
        return errno == ENOENT ? WriteFileAtomic(path, line, error, false) : Fail(error, "cannot open", path);
    ssize_t n;
    do
        n = ::pwrite(fd, line.data(), line.size(), 0);
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(line.size())) {
        if (n >= 0) errno = EIO;
        Fail(error, "cannot write", path);
        ::close(fd);
        return false;
    }
    // Only tidies: what lies after the line is never read.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(line.size()))
        (void)::ftruncate(fd, static_cast<off_t>(line.size()));
    ::close(fd);
    return true;
}

} // namespace quokka::engine
