#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/LogText.h"

namespace quokka::foundation {

// A log file of bounded size used as a ring: once it has reached its capacity,
// writing goes on from the start, and an end marker shows where the newest item stops.
// Main thread only.
class RecyclerFile {
public:
    static constexpr int32_t DEFAULT_CAPACITY = 262144;
    static constexpr int BUFFER_SIZE = 1024;
    static constexpr std::string_view ITEM_END = " \t\n";
    static const std::string LOG_END;
    static const std::string LOG_END_PATTERN;
    static constexpr std::string_view LOG_END_SHORT = "#### LOG END ####";

    virtual ~RecyclerFile();
    RecyclerFile(const RecyclerFile&) = delete;
    RecyclerFile& operator=(const RecyclerFile&) = delete;

    // The persistent data directory joined with "Log" (read at each opening).
    static std::string SaveDirectory();
    // The registered file of that name, or a new registered one.
    static std::shared_ptr<RecyclerFile> GetFile(const std::string& fileName,
                                                 int32_t capacity = DEFAULT_CAPACITY);
    // Closes the registered file of that name, then deletes it from disk.
    static void DeleteFile(const std::string& fileName);
    // Closes and unregisters every file (tests, shutdown).
    static void CloseAll();

    // Appends one item.
    void Write(std::string_view text);
    // Appends one item made of the arguments joined by single spaces.
    template <class... Args>
    requires(sizeof...(Args) >= 2) void Write(const Args&... args) {
        mSB.clear();
        AppendJoined(mSB, args...);
        WriteInternal(mSB);
    }
    // Every item in the file, oldest first.
    std::vector<std::string> ReadAllItems();
    // Closes the file once and takes it out of the registry.
    void Close();

    const std::string& fileName() const { return mFileName; }
    bool IsClosed() const { return mClosed; }
    int64_t Position() const { return mPosition; }
    int64_t FileSize() const { return mFileSize; }
    virtual std::string ToString() const { return "RecyclerFile"; }

protected:
    RecyclerFile(std::string fileName, int32_t capacity);
    static std::map<std::string, std::shared_ptr<RecyclerFile>>& Files();
    void WriteInternal(std::string_view text);

    std::string mFileName;
    int32_t mCapacity;
    bool mClosed = false;
    bool mLogWhenOpen = false;
    std::string mSB;

public:
    // Blanking looks this far for the end of the old item it overwrites; past it an item
    // end is written, so a file without item ends costs no more than any other.
    static constexpr int64_t BLANK_WINDOW = 16 * 1024;

private:
    bool OpenFileStream();
    void CloseStream();
    bool WriteAt(int64_t at, const void* data, size_t size);
    // The offset of the end marker that counts, the first one alone in its item, or -1.
    int64_t FindMarker();
    // The first item end in [from, limit) of the file, read through mAhead; -1 when none.
    int64_t FindItemEndAhead(int64_t from, int64_t limit);
    std::string RunStartItem() const;

    int mFd = -1;
    bool mRunStarted = false;
    int64_t mPosition = 0;
    int64_t mFileSize = 0;
    // The item, its end, the marker and the blanking, written at once.
    std::string mOut;
    // File bytes from mAheadAt, kept in step with this file's own writes.
    std::vector<char> mAhead;
    int64_t mAheadAt = -1;
    // The file found at opening ends inside an item: the first write closes it first, so
    // the new line is not read as part of it.
    bool mCloseOlderItem = false;
};

} // namespace quokka::foundation
