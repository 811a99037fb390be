#include "foundation/RecyclerFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Application.h"
#include "engine/DateTime.h"
#include "engine/Debug.h"

namespace quokka::foundation {
namespace {

constexpr size_t kCharChunk = RecyclerFile::BUFFER_SIZE / 2 - 8; // 504 characters
constexpr size_t kLargeBufferSize = 65536;

std::vector<char>& LargeBuffer() {
    static std::vector<char> buffer(kLargeBufferSize);
    return buffer;
}

// Length of the UTF-8 sequence that starts with this byte (1 for stray bytes).
size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

std::string Trim(std::string_view s) {
    const char* ws = " \t\n\r\f\v";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

void Warn(const std::string& text) {
    engine::Debug::LogWarning(text);
}

} // namespace

const std::string RecyclerFile::LOG_END =
    std::string(8, '\n') + "######################## LOG END ########################" + std::string(8, '\n');
const std::string RecyclerFile::LOG_END_PATTERN =
    "######################## LOG END ########################\n";

RecyclerFile::RecyclerFile(std::string fileName, int32_t capacity)
    : mFileName(std::move(fileName)), mCapacity(std::max<int32_t>(1, capacity)), mBuffer(BUFFER_SIZE) {}

RecyclerFile::~RecyclerFile() {
    CloseStream();
}

std::map<std::string, std::shared_ptr<RecyclerFile>>& RecyclerFile::Files() {
    static std::map<std::string, std::shared_ptr<RecyclerFile>> files;
    return files;
}

std::string RecyclerFile::SaveDirectory() {
    return (std::filesystem::path(engine::Application::PersistentDataPath()) / "Log").string();
}

std::shared_ptr<RecyclerFile> RecyclerFile::GetFile(const std::string& fileName, int32_t capacity) {
    auto& files = Files();
    if (auto it = files.find(fileName); it != files.end()) return it->second;
    std::shared_ptr<RecyclerFile> file(new RecyclerFile(fileName, capacity));
    files[fileName] = file;
    return file;
}

void RecyclerFile::DeleteFile(const std::string& fileName) {
    auto& files = Files();
    if (auto it = files.find(fileName); it != files.end()) {
        auto keep = it->second;
        keep->Close();
    }
    std::error_code ec;
    std::filesystem::path dir = SaveDirectory();
    if (std::filesystem::is_directory(dir, ec) && std::filesystem::exists(dir / fileName, ec))
        std::filesystem::remove(dir / fileName, ec);
}

void RecyclerFile::CloseAll() {
    auto files = Files();
    for (auto& [name, file] : files)
        file->Close();
    Files().clear();
}

void RecyclerFile::Close() {
    if (mClosed) return;
    mClosed = true;
    CloseStream();
    auto& files = Files();
    if (auto it = files.find(mFileName); it != files.end() && it->second.get() == this) files.erase(it);
}

void RecyclerFile::CloseStream() {
    if (mFd >= 0 && ::close(mFd) != 0) Warn(mFileName + " close failed: " + std::strerror(errno));
    mFd = -1;
}

void RecyclerFile::Write(std::string_view text) {
    WriteInternal(text);
}

bool RecyclerFile::OpenFileStream() {
    mPosition = 0;
    mFileSize = 0;
    std::error_code ec;
    std::filesystem::path dir = SaveDirectory();
    std::filesystem::create_directories(dir, ec);
    std::string path = (dir / mFileName).string();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        Warn("cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        Warn("cannot read the size of " + path + ": " + std::strerror(errno));
        ::close(fd);
        return false;
    }
    mFd = fd;
    mFileSize = st.st_size;
    mPosition = std::max<int64_t>(0, FindBytes(LOG_END_PATTERN, 0, true));
    if (mLogWhenOpen && !mRunStarted) {
        mRunStarted = true;
        WriteInternal(RunStartItem());
    }
    return true;
}

std::string RecyclerFile::RunStartItem() const {
    engine::DateTime now = engine::DateTime::Now();
    return fmt::format("\n\n[{:04}-{:02}-{:02} {:02}:{:02}:{:02}] Log Open.\n\n", now.Year(), now.Month(),
                       now.Day(), now.Hour(), now.Minute(), now.Second());
}

bool RecyclerFile::WriteAt(int64_t at, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::pwrite(mFd, p, size, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            Warn(mFileName + " write failed: " + std::strerror(errno));
            return false;
        }
        p += n;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Chunks of at most 504 characters that also fit the byte buffer, so text of
// three- and four-byte characters is written whole without overrunning it.
void RecyclerFile::WriteChunked(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t bytes = 0, chars = 0;
        while (at + bytes < text.size() && chars < kCharChunk) {
            size_t len =
                std::min(Utf8Length(static_cast<unsigned char>(text[at + bytes])), text.size() - at - bytes);
            if (bytes + len > mBuffer.size()) break;
            bytes += len;
            ++chars;
        }
        std::memcpy(mBuffer.data(), text.data() + at, bytes);
        if (!WriteAt(mPosition, mBuffer.data(), bytes)) return;
        mPosition += static_cast<int64_t>(bytes);
        at += bytes;
    }
}

void RecyclerFile::WriteInternal(std::string_view text) {
    if (mClosed) return;
    if (mFd < 0 && !OpenFileStream()) return;
    WriteChunked(text);
    WriteAt(mPosition, ITEM_END.data(), ITEM_END.size());
    mPosition += static_cast<int64_t>(ITEM_END.size());
    int64_t p = mPosition;
    if (p + static_cast<int64_t>(LOG_END.size()) < mFileSize) {
        WriteAt(p, LOG_END.data(), LOG_END.size());
        p += static_cast<int64_t>(LOG_END.size());
    }
    if (p < mFileSize) {
        int64_t end = FindBytes(ITEM_END, p, false);
        if (end > p) {
            std::vector<char> spaces(static_cast<size_t>(std::min<int64_t>(end - p, BUFFER_SIZE)), ' ');
            while (p < end) {
                size_t n = static_cast<size_t>(std::min<int64_t>(end - p, BUFFER_SIZE));
                if (!WriteAt(p, spaces.data(), n)) break;
                p += static_cast<int64_t>(n);
            }
        }
    } else {
        mFileSize = p;
        if (p >= mCapacity) mPosition = 0;
    }
}

int64_t RecyclerFile::FindBytes(std::string_view pattern, int64_t from, bool useLargeBuffer) {
    if (mFd < 0 && !OpenFileStream()) return -1;
    std::vector<char>& buffer = useLargeBuffer ? LargeBuffer() : mBuffer;
    const int64_t plen = static_cast<int64_t>(pattern.size());
    int64_t pos = from;
    for (;;) {
        ssize_t n = ::pread(mFd, buffer.data(), buffer.size(), pos);
        if (n < 0) {
            if (errno == EINTR) continue;
            Warn(mFileName + " read failed: " + std::strerror(errno));
            return -1;
        }
        if (n == 0) return pos;
        // Last byte first, then the rest backwards.
        for (int64_t i = plen - 1; i < n; ++i) {
            if (buffer[static_cast<size_t>(i)] != pattern.back()) continue;
            int64_t k = 1;
            while (k < plen &&
                   buffer[static_cast<size_t>(i - k)] == pattern[static_cast<size_t>(plen - 1 - k)])
                ++k;
            if (k == plen) return pos + i - plen + 1;
        }
        pos += std::max<int64_t>(1, n - plen + 1);
    }
}

std::vector<std::string> RecyclerFile::ReadAllItems() {
    std::vector<std::string> items;
    std::string path = (std::filesystem::path(SaveDirectory()) / mFileName).string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return items;
    CloseStream();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();

    size_t boundary = 0;
    bool sawBoundary = false;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(ITEM_END, start);
        std::string_view piece =
            std::string_view(all).substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string item = Trim(piece);
        if (!item.empty()) {
            if (item.find(LOG_END_SHORT) != std::string::npos) {
                boundary = items.size();
                sawBoundary = true;
            } else {
                items.push_back(std::move(item));
            }
        }
        if (end == std::string::npos) break;
        start = end + ITEM_END.size();
    }
    if (sawBoundary && boundary > 0)
        std::rotate(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(boundary), items.end());
    return items;
}

} // namespace quokka::foundation
