#include "foundation/RecyclerFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "engine/base/Application.h"
#include "engine/base/DataFile.h"
#include "engine/base/DateTime.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"

namespace quokka::foundation {
namespace {

constexpr int64_t kLargeBufferSize = 65536;

std::vector<char>& LargeBuffer() {
    static std::vector<char> buffer(static_cast<size_t>(kLargeBufferSize));
    return buffer;
}

std::string Trim(std::string_view s) {
    const char* ws = " \t\n\r\f\v";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Finds the end marker that counts, for the writer and the reader alike: the first one
// that is an item of its own, that is an item (bytes between item ends, or the file's
// start or end) holding the marker's words and their line break with only white space
// around them. Fed the file's bytes in order, in pieces of any size.
class MarkerScan {
public:
    // True once the marker is found.
    bool Feed(std::string_view bytes) {
        for (char c : bytes) {
            if (mFound >= 0) return true;
            Step(c);
            ++mAt;
        }
        return mFound >= 0;
    }
    // The offset of the marker's words, or -1 when no marker stands alone.
    int64_t Finish() {
        if (mFound < 0 && mState == State::AfterWords) mFound = mWordsAt;
        return mFound;
    }

private:
    enum class State { Blank, Words, AfterWords, Other };

    void Step(char c) {
        const std::string_view words = std::string_view(RecyclerFile::LOG_END_PATTERN)
                                           .substr(0, RecyclerFile::LOG_END_PATTERN.size() - 1);
        const std::string_view end = RecyclerFile::ITEM_END;
        if (mPrev[0] == end[0] && mPrev[1] == end[1] && c == end[2]) {
            // The item ends here; its end's first bytes are white space, which changed nothing.
            if (mState == State::AfterWords) {
                mFound = mWordsAt;
                return;
            }
            mState = State::Blank;
            mPrev[0] = mPrev[1] = 0;
            return;
        }
        mPrev[0] = mPrev[1];
        mPrev[1] = c;
        switch (mState) {
        case State::Blank:
            if (c == words[0]) {
                mState = State::Words;
                mMatched = 1;
                mWordsAt = mAt;
            } else if (!IsBlank(c)) {
                mState = State::Other;
            }
            break;
        case State::Words:
            if (mMatched < words.size() && c == words[mMatched])
                ++mMatched;
            else
                mState = mMatched == words.size() && c == '\n' ? State::AfterWords : State::Other;
            break;
        case State::AfterWords:
            if (!IsBlank(c)) mState = State::Other;
            break;
        case State::Other:
            break;
        }
    }

    State mState = State::Blank;
    size_t mMatched = 0;
    int64_t mAt = 0;
    int64_t mWordsAt = -1;
    int64_t mFound = -1;
    char mPrev[2] = {0, 0};
};

// One item's bytes, without its item end.
bool IsMarkerItem(std::string_view piece) {
    MarkerScan scan;
    scan.Feed(piece);
    return scan.Finish() >= 0;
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
    : mFileName(std::move(fileName)), mCapacity(std::max<int32_t>(1, capacity)) {}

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
    std::string dir = SaveDirectory(), why;
    if (!engine::DataFile::EnsureDirectory(dir, &why)) {
        Warn(why);
        return false;
    }
    std::string path = (std::filesystem::path(dir) / mFileName).string();
    int fd = engine::DataFile::Open(path, O_RDWR | O_CREAT, &why);
    if (fd < 0 && errno == EINVAL) {
        // A link, FIFO or directory in the log's place is kept as it is, under another name, and
        // the ring starts anew: the log never writes through it.
        std::string aside, moveWhy;
        if (engine::DataFile::SetAside(path, &aside, &moveWhy)) {
            engine::DataFile::Tell(why + "; kept as " + aside + ", the log starts anew");
            fd = engine::DataFile::Open(path, O_RDWR | O_CREAT, &why);
        } else {
            engine::DataFile::Tell(why + "; " + moveWhy);
            return false;
        }
    }
    if (fd < 0) {
        Warn(why);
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
    mAheadAt = -1;
    // A ring never grows much past its capacity; a file far larger is someone else's or
    // damaged, and is cut back (at an item end where there is one) to keep opening cheap.
    const int64_t far = 2 * static_cast<int64_t>(mCapacity) + static_cast<int64_t>(LOG_END.size());
    if (mFileSize > far) {
        int64_t cut = FindItemEndAhead(mCapacity, far - static_cast<int64_t>(ITEM_END.size()));
        cut = cut < 0 ? mCapacity : cut + static_cast<int64_t>(ITEM_END.size());
        if (::ftruncate(fd, cut) == 0) {
            Warn(path + " is far larger than its capacity (" + std::to_string(mFileSize) +
                 " bytes); cut back to " + std::to_string(cut));
            mFileSize = cut;
        }
        mAheadAt = -1;
    }
    // Without a marker the ring goes on after the file's end.
    const int64_t marker = FindMarker();
    mPosition = marker < 0 ? mFileSize : marker;
    // Writing goes on after an item end (and the line breaks of a marker) or at the start;
    // anywhere else the older item there is cut, and the first write closes it.
    mCloseOlderItem = false;
    if (mPosition > 0) {
        char before[32];
        const int64_t from = std::max<int64_t>(0, mPosition - static_cast<int64_t>(sizeof before));
        ssize_t n = ::pread(fd, before, static_cast<size_t>(mPosition - from), from);
        std::string_view head(before, static_cast<size_t>(std::max<ssize_t>(0, n)));
        size_t breaks = 0;
        for (; !head.empty() && head.back() == '\n'; ++breaks)
            head.remove_suffix(1);
        // The line breaks taken off include the item end's own last one.
        const std::string_view end = ITEM_END.substr(0, ITEM_END.size() - 1);
        const bool afterItemEnd =
            breaks > 0 && head.size() >= end.size() && head.substr(head.size() - end.size()) == end;
        mCloseOlderItem = !head.empty() && !afterItemEnd;
    }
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

void RecyclerFile::WriteInternal(std::string_view text) {
    if (mClosed) return;
    if (mFd < 0 && !OpenFileStream()) return;
    // An item never carries the marker's words, so only the real marker reads as one.
    mOut.assign(text);
    for (size_t at = mOut.find(LOG_END_SHORT); at != std::string::npos; at = mOut.find(LOG_END_SHORT, at))
        mOut[at + 8] = '_';
    mOut.append(ITEM_END);
    if (std::exchange(mCloseOlderItem, false)) mOut.insert(0, ITEM_END);
    const int64_t start = mPosition;
    const int64_t next = start + static_cast<int64_t>(mOut.size());
    if (next + static_cast<int64_t>(LOG_END.size()) < mFileSize) {
        // Inside older data: the marker follows the newest item, then the rest of the
        // older item it cut into is blanked.
        mOut.append(LOG_END);
        const int64_t p = next + static_cast<int64_t>(LOG_END.size());
        const int64_t limit = std::min(mFileSize, p + BLANK_WINDOW);
        int64_t end = FindItemEndAhead(p, limit);
        const bool found = end >= 0;
        if (!found) end = limit;
        mOut.append(static_cast<size_t>(end - p), ' ');
        // No item end within reach: one is made, and the older data from there on reads
        // as items of its own.
        if (!found && end < mFileSize && end - p >= static_cast<int64_t>(ITEM_END.size()))
            mOut.replace(mOut.size() - ITEM_END.size(), ITEM_END.size(), ITEM_END);
        mPosition = next;
    } else if (next < mFileSize) {
        // Too near the end for the marker: the few oldest bytes left are blanked, so the
        // file reads newest last without one, and writing goes on as after an append.
        mOut.append(static_cast<size_t>(mFileSize - next), ' ');
        mPosition = next >= mCapacity ? 0 : next;
    } else {
        mFileSize = next;
        mPosition = next >= mCapacity ? 0 : next;
    }
    if (!WriteAt(start, mOut.data(), mOut.size())) return;
    // Keep the read-ahead in step with what is now on disk.
    if (mAheadAt >= 0) {
        int64_t lo = std::max(start, mAheadAt);
        int64_t hi = std::min(start + static_cast<int64_t>(mOut.size()),
                              mAheadAt + static_cast<int64_t>(mAhead.size()));
        if (lo < hi)
            std::memcpy(mAhead.data() + (lo - mAheadAt), mOut.data() + (lo - start),
                        static_cast<size_t>(hi - lo));
    }
}

int64_t RecyclerFile::FindItemEndAhead(int64_t from, int64_t limit) {
    const int64_t plen = static_cast<int64_t>(ITEM_END.size());
    limit = std::min(limit, mFileSize);
    if (from >= limit) return -1;
    const int64_t need = std::min(mFileSize, limit + plen - 1);
    if (mAheadAt < 0 || from < mAheadAt || need > mAheadAt + static_cast<int64_t>(mAhead.size())) {
        mAhead.resize(static_cast<size_t>(std::max<int64_t>(need - from, kLargeBufferSize)));
        int64_t got = 0;
        while (got < static_cast<int64_t>(mAhead.size())) {
            ssize_t n =
                ::pread(mFd, mAhead.data() + got, mAhead.size() - static_cast<size_t>(got), from + got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        mAhead.resize(static_cast<size_t>(got));
        mAheadAt = from;
    }
    const char* base = mAhead.data() + (from - mAheadAt);
    const int64_t span = std::min<int64_t>(need, mAheadAt + static_cast<int64_t>(mAhead.size())) - from;
    std::string_view window(base, static_cast<size_t>(std::max<int64_t>(0, span)));
    size_t hit = window.find(ITEM_END);
    if (hit == std::string_view::npos || from + static_cast<int64_t>(hit) >= limit) return -1;
    return from + static_cast<int64_t>(hit);
}

int64_t RecyclerFile::FindMarker() {
    std::vector<char>& buffer = LargeBuffer();
    MarkerScan scan;
    for (int64_t pos = 0;;) {
        ssize_t n = ::pread(mFd, buffer.data(), buffer.size(), pos);
        if (n < 0) {
            if (errno == EINTR) continue;
            Warn(mFileName + " read failed: " + std::strerror(errno));
            return -1;
        }
        if (n == 0 || scan.Feed(std::string_view(buffer.data(), static_cast<size_t>(n)))) break;
        pos += n;
    }
    return scan.Finish();
}

std::vector<std::string> RecyclerFile::ReadAllItems() {
    std::vector<std::string> items;
    std::string path = (std::filesystem::path(SaveDirectory()) / mFileName).string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return items;
    CloseStream();
    // The writer cuts a file far past its capacity back when it opens it; bounded the same way.
    engine::DataFile::Text file =
        engine::DataFile::Read(path, 2 * static_cast<size_t>(mCapacity) + LOG_END.size() + (1u << 16));
    if (file.state != engine::FileState::Regular) {
        if (!file.error.empty()) Warn(file.error);
        return items;
    }
    std::string all = std::move(file.text);

    // Split as the scan splits, so the first marker alone in its item is the one the
    // writer took; the items before it are the newest. Later markers are old ones.
    std::optional<size_t> boundary;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(ITEM_END, start);
        std::string_view piece =
            std::string_view(all).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (IsMarkerItem(piece)) {
            if (!boundary) boundary = items.size();
        } else if (std::string item = Trim(piece); !item.empty()) {
            items.push_back(std::move(item));
        }
        if (end == std::string::npos) break;
        start = end + ITEM_END.size();
    }
    if (boundary)
        std::rotate(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(*boundary), items.end());
    return items;
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Stores,
                                                       &RecyclerFile::CloseAll};
} // namespace

} // namespace quokka::foundation
