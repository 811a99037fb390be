/*
 * Turns a request target into a file's bytes without leaving two folders. Open must come first: it
 * opens both folders, and Read starts each lookup from those descriptors, not from a path.
 * DecodePath checks the text of the path, then Read walks it one folder at a time, so that the
 * file system gets no say through links either. Read changes no member, and a failure comes back
 * as an outcome in the result.
 */
#include "web/PageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace quokka::web {

namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Closes the descriptor it holds, whatever way the walk ends.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

PageFiles::PageFiles(std::string pageRoot, std::string soundRoot)
    : mPageRoot(std::move(pageRoot)), mSoundRoot(std::move(soundRoot)) {}

PageFiles::~PageFiles() {
    if (mPageDir >= 0) ::close(mPageDir);
    if (mSoundDir >= 0) ::close(mSoundDir);
}

bool PageFiles::Open(std::string& error) {
    mPageDir = ::open(mPageRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mPageDir < 0) {
        error = "the page's files are missing: " + mPageRoot + " (build the project first)";
        return false;
    }
    // Without the sounds the page plays silently.
    if (!mSoundRoot.empty()) mSoundDir = ::open(mSoundRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return true;
}

std::optional<std::string> PageFiles::DecodePath(std::string_view target) {
    const size_t end = target.find_first_of("?#");
    std::string_view raw = target.substr(0, end);
    if (raw.empty() || raw.front() != '/') return std::nullopt;
    std::string path;
    for (size_t i = 1; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            // Both digits must be there: "/a%2" is refused, while "/a%20b" gives 2 * 16 + 0 = 32,
            // a space.
            if (i + 2 >= raw.size()) return std::nullopt;
            const int hi = Hex(raw[i + 1]), lo = Hex(raw[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Tested after decoding, so "%00" and "%5C" are refused just like the raw characters. A
        // decoded '%' is not decoded again.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\') return std::nullopt;
        path += c;
    }
    if (path.empty()) return std::string("index.html");
    size_t start = 0;
    // The <= gives a path that ends in '/' one more, empty segment, so "a/" is refused. Segments
    // are cut from the decoded text, so "%2e%2e" is caught as "..".
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string_view segment(path.data() + start, slash - start);
        // Hidden names (and with them "." and "..") are never the page's.
        if (segment.empty() || segment.front() == '.') return std::nullopt;
        start = slash + 1;
    }
    return path;
}

std::string_view PageFiles::TypeOf(std::string_view path) {
    static const std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
        {".mp3", "audio/mpeg"},
        {".wasm", "application/wasm"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
    };
    // The comparison is by exact letters: "a.PNG" matches no entry and gets the general type
    // below.
    for (const auto& [ext, type] : kTypes)
        if (EndsWith(path, ext)) return type;
    return "application/octet-stream";
}

PageFiles::File PageFiles::Read(std::string_view target) const {
    File file;
    std::optional<std::string> path = DecodePath(target);
    if (!path) {
        file.outcome = Outcome::BadPath;
        return file;
    }
    int root = mPageDir;
    std::string rel = *path;
    // "sfx/a.wav" becomes "a.wav" in the sound folder. The page's folder is not tried for such
    // names.
    if (rel.rfind("sfx/", 0) == 0) {
        root = mSoundDir;
        rel = rel.substr(4);
        if (rel.empty()) return file;
    }
    // The sound folder is optional; when it was not opened, its files are simply not found.
    if (root < 0) return file;
    file.page = root == mPageDir && rel == "index.html";

    // One step at a time, refusing links, so nothing outside the folder is reached.
    std::vector<std::string> steps;
    // "a/b/c.js" becomes the steps a, b and c.js: the loop below opens the first two as folders,
    // and the last is opened as the file.
    for (size_t start = 0;;) {
        const size_t slash = rel.find('/', start);
        steps.push_back(rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    Fd dir;
    int at = root;
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        Fd next{::openat(at, steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (next.fd < 0) return file;
        // The swap hands the previous folder to next, which closes it at the end of the round. The
        // root is only ever held in at, never in an Fd, so it stays open for later requests.
        std::swap(dir.fd, next.fd);
        at = dir.fd;
    }
    // Non-blocking: a FIFO put there must not hold the server.
    Fd f{::openat(at, steps.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat st {};
    // Asks the open descriptor, not the name, so the file that is checked is the one that is read,
    // even if the name is replaced meanwhile.
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return file;
    if (static_cast<size_t>(st.st_size) > kMaxFileBytes) {
        file.outcome = Outcome::TooLarge;
        return file;
    }
    file.body.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < file.body.size()) {
        const ssize_t n = ::read(f.fd, file.body.data() + got, file.body.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // A file that shrank after fstat gives fewer bytes than planned; the rest of the buffer is cut
    // off.
    file.body.resize(got);
    file.type = TypeOf(steps.back());
    file.outcome = Outcome::Found;
    return file;
}

} // namespace quokka::web
