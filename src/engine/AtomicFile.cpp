/*
 * Replaces a file by writing the new content to a sibling and renaming it over the target. Until
 * the rename, a failure removes the sibling and leaves the target alone.
 */
#include "engine/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quokka::engine {
namespace {
bool Fail(std::string* error, const std::string& what, const std::string& path) {
    // Reads errno, so it must be called before close or unlink, which may overwrite it.
    if (error) *error = what + " " + path + ": " + std::strerror(errno);
    return false;
}
} // namespace

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error, bool durable) {
    // Beside the target, because rename cannot cross file systems.
    const std::string temp = path + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, "cannot create", temp);
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, or the loop could spin without progress.
        if (n <= 0) {
            Fail(error, "cannot write", temp);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        // A write may take only part: 4 of 10 bytes leaves 6 for the next pass.
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Flushed before the rename, so the new name cannot reach the disk ahead of its content.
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

} // namespace quokka::engine
