/*
 * Looks at what stands at a path before using it, so that opening, reading and making directories
 * go ahead only on the expected kind of file. Read goes through Open, and Open through Check; Open
 * then looks again at the descriptor it got, because the path may have changed in between.
 * Failures come back as a return value with a text for the caller, and errno carries the kind of
 * failure from Open to Read. The only state kept between calls is the set of lines already told.
 */
#include "engine/base/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

#include "engine/base/Debug.h"

namespace quokka::engine {
namespace {
// The link case can hold only for a mode taken with lstat; after stat the mode is that of the
// link's target.
const char* KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

void Say(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string Refusal(const std::string& path, mode_t mode) {
    return path + " is " + KindOf(mode) + ", not a regular file: refused";
}

// With Refuse the link itself is described, so it fails the regular file test later; with Follow
// its target is, and a dangling link counts as missing.
int Stat(const std::string& path, struct stat& st, Links links) {
    return links == Links::Refuse ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
}
} // namespace

FileState DataFile::Check(const std::string& path, std::string* error, Links links) {
    struct stat st {};
    if (Stat(path, st, links) != 0) {
        // Missing is an ordinary answer, so error stays untouched. Only ENOENT counts: a parent
        // that is no directory gives ENOTDIR and ends as Error.
        if (errno == ENOENT) return FileState::Missing;
        Say(error, "cannot look at " + path + ": " + std::strerror(errno));
        return FileState::Error;
    }
    if (S_ISREG(st.st_mode)) return FileState::Regular;
    Say(error, Refusal(path, st.st_mode));
    return FileState::Refused;
}

int DataFile::Open(const std::string& path, int flags, std::string* error, mode_t mode, Links links) {
    // Looked at first, so a FIFO or device is never opened at all.
    std::string why;
    FileState state = Check(path, &why, links);
    if (state == FileState::Refused || state == FileState::Error) {
        Say(error, why);
        errno = state == FileState::Refused ? EINVAL : errno;
        return -1;
    }
    // A missing file with O_CREAT goes on to the open below, which makes it with the given mode
    // less the umask.
    if (state == FileState::Missing && !(flags & O_CREAT)) {
        Say(error, path + " does not exist");
        errno = ENOENT;
        return -1;
    }
    // Something may take the file's place between the look and the open: O_NOFOLLOW and a
    // non-blocking open keep that from writing through a link or hanging on a FIFO.
    int all = flags | O_CLOEXEC | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0);
    int fd = ::open(path.c_str(), all, mode);
    if (fd < 0) {
        // Saved first, since building the message may change errno, which the caller reads after
        // the return.
        int why2 = errno;
        Say(error, why2 == ELOOP ? path + " is a symbolic link, not a regular file: refused"
                                 : "cannot open " + path + ": " + std::strerror(why2));
        errno = why2;
        return -1;
    }
    // Asks the descriptor, not the path, so the answer is about the file really opened even if the
    // path was swapped after the first look.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Say(error, Refusal(path, st.st_mode));
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // The non-blocking flag was needed for the open alone; a caller that did not ask for it gets a
    // blocking descriptor back.
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

DataFile::Text DataFile::Read(const std::string& path, size_t limit, Links links) {
    Text out;
    std::string error;
    int fd = Open(path, O_RDONLY, &error, 0, links);
    if (fd < 0) {
        // Relies on errno as Open left it, so no call that could change it may come between the
        // two.
        out.state = errno == ENOENT   ? FileState::Missing
                    : errno == EINVAL ? FileState::Refused
                                      : FileState::Error;
        if (out.state != FileState::Missing) out.error = error;
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_size) > limit) {
        ::close(fd);
        out.state = FileState::Refused;
        out.error = path + " is larger than " + std::to_string(limit) + " bytes (" +
                    std::to_string(st.st_size) + "): refused";
        return out;
    }
    std::string text;
    // One byte more than the size lets an unchanged file reach its end without growing the buffer:
    // 100 bytes get 101, and the second read returns 0. At the limit the extra byte shows that
    // there is more than allowed.
    text.resize(static_cast<size_t>(st.st_size) < limit ? static_cast<size_t>(st.st_size) + 1 : limit + 1);
    size_t have = 0;
    for (;;) {
        if (have == text.size()) {
            // A full buffer of limit + 1 bytes already proves the file too large; otherwise it
            // about doubles, as from 101 to 203, capped at limit + 1.
            if (text.size() > limit) break;
            text.resize(std::min(limit + 1, text.size() * 2 + 1));
        }
        ssize_t n = ::read(fd, text.data() + have, text.size() - have);
        // A signal came before any byte was read; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.state = FileState::Error;
            out.error = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    if (have > limit) {
        out.state = FileState::Refused;
        out.error = path + " is larger than " + std::to_string(limit) + " bytes: refused";
        return out;
    }
    text.resize(have);
    out.state = FileState::Regular;
    out.text = std::move(text);
    return out;
}

bool DataFile::EnsureDirectory(const std::string& path, std::string* error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        Say(error, path + " is " + KindOf(st.st_mode) + ", not a directory: refused");
        return false;
    }
    if (errno != ENOENT) {
        Say(error, "cannot look at " + path + ": " + std::strerror(errno));
        return false;
    }
    // Makes one level only, so the parent must exist. EEXIST is let through, and the look below
    // decides whether what appeared is a directory.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        Say(error, "cannot create " + path + ": " + std::strerror(errno));
        return false;
    }
    // Made by another process meanwhile: looked at again.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Say(error, path + " is not a directory: refused");
        return false;
    }
    return true;
}

bool DataFile::SetAside(const std::string& path, std::string* aside, std::string* error) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path + ".refused-" + stamp, name = base;
    struct stat st {};
    // rename would replace a file already at the target, so a free name is sought: the plain stamp
    // first, then -2, -3 and on. lstat makes a dangling link count as taken.
    for (int n = 2; ::lstat(name.c_str(), &st) == 0; ++n)
        name = base + "-" + std::to_string(n);
    if (::rename(path.c_str(), name.c_str()) != 0) {
        Say(error, "cannot set " + path + " aside: " + std::strerror(errno));
        return false;
    }
    if (aside) *aside = name;
    return true;
}

void DataFile::Tell(const std::string& line) {
    static std::mutex mutex;
    static std::set<std::string> told;
    {
        // Held for the lookup only, so the printing and logging below run without the lock.
        std::lock_guard lock(mutex);
        // Bounded: a long-lived process that keeps refusing files forgets what it told.
        if (told.size() > 1000) told.clear();
        if (!told.insert(line).second) return;
    }
    std::fprintf(stderr, "quokka: %s\n", line.c_str());
    Debug::LogWarning(line);
}

bool DataFile::CheckOwnDirectory(const std::string& dir, std::string* error) {
    struct stat st {};
    // Follows links, unlike EnsureDirectory: the data directory itself may be reached through one,
    // and the owner and mode tested are those of its target.
    if (::stat(dir.c_str(), &st) != 0) {
        Say(error, "cannot look at data directory " + dir + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        Say(error, "data directory " + dir + " is not a directory");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        Say(error, "data directory " + dir + " is owned by user " + std::to_string(st.st_uid) +
                       ", not by this user (" + std::to_string(::geteuid()) + "): refused");
        return false;
    }
    // The sticky bit makes no difference here: a directory of mode 1777 is refused too.
    if (st.st_mode & S_IWOTH) {
        Say(error, "data directory " + dir + " is writable by other users: refused");
        return false;
    }
    return true;
}

} // namespace quokka::engine
