/*
 * Keeps one stdio stream that is either reading or writing, with mReading telling which. Read
 * switches over by itself by closing a writing stream, but Write throws until CloseFileStream has
 * ended the reading. The caller holds the offsets, and each call seeks before it transfers. After
 * a failed seek or transfer the stream is closed, so the next call opens it afresh.
 */
#include "records/ByteFileRecorder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "foundation/Log.h"

namespace quokka::records {

namespace fs = std::filesystem;

// mFullPath is built from the other two members, so it must stay declared after them.
ByteFileRecorder::ByteFileRecorder(std::string path, std::string fileName)
    : mPath(std::move(path)), mFileName(std::move(fileName)),
      mFullPath((fs::path(mPath) / mFileName).string()) {}

ByteFileRecorder::~ByteFileRecorder() {
    CloseFileStream();
}

int ByteFileRecorder::Read(std::vector<uint8_t>& buffer, int count, int& position) {
    std::error_code ec;
    // A missing file is a normal case: it yields 0 without a warning.
    if (!fs::is_regular_file(mFullPath, ec)) return 0;
    if (!mReading) {
        // Closing flushes earlier writes, so the read sees them.
        CloseFileStream();
        mFileStream = std::fopen(mFullPath.c_str(), "rb");
        if (!mFileStream) {
            foundation::Log::W("ByteFileRecorder: cannot open " + mFullPath +
                               " for reading: " + std::strerror(errno));
            return 0;
        }
        mReading = true;
    }
    int64_t size = GetFileSize();
    if (size <= 0) return 0;
    // With an empty buffer, a count of 100 and a file of 40 bytes, buffer and count both become
    // 40; from position 10 that reads 30 bytes. A buffer that is long enough keeps its size, so
    // only the returned number of bytes is new.
    if (buffer.size() < static_cast<size_t>(count)) {
        buffer.assign(static_cast<size_t>(size), 0);
        count = static_cast<int>(size);
    }
    if (std::fseek(mFileStream, position, SEEK_SET) != 0) {
        foundation::Log::W("ByteFileRecorder: cannot seek in " + mFullPath);
        CloseFileStream();
        return 0;
    }
    size_t n = std::fread(buffer.data(), 1, static_cast<size_t>(count), mFileStream);
    if (std::ferror(mFileStream)) {
        foundation::Log::W("ByteFileRecorder: cannot read " + mFullPath + ": " + std::strerror(errno));
        CloseFileStream();
        return 0;
    }
    position += static_cast<int>(n);
    return static_cast<int>(n);
}

bool ByteFileRecorder::Write(const std::vector<uint8_t>& data, int start, int end, int& position,
                             bool flush) {
    if (mReading) throw std::logic_error("Should call CloseFileStream on Read finished.");
    if (!mFileStream) {
        std::error_code ec;
        fs::create_directories(mPath, ec);
        // "r+b" keeps the existing content but needs an existing file; "w+b" creates one and would
        // empty it, so it comes second.
        mFileStream = std::fopen(mFullPath.c_str(), "r+b");
        if (!mFileStream) mFileStream = std::fopen(mFullPath.c_str(), "w+b");
        if (!mFileStream) {
            foundation::Log::W("ByteFileRecorder: cannot open " + mFullPath +
                               " for writing: " + std::strerror(errno));
            return false;
        }
    }
    int at = position;
    if (at < 0) at = static_cast<int>(GetFileSize());
    // An empty or reversed range writes nothing and still succeeds. The caller keeps start and end
    // within data.
    size_t count = end > start ? static_cast<size_t>(end - start) : 0;
    bool ok = at >= 0 && std::fseek(mFileStream, at, SEEK_SET) == 0 &&
              std::fwrite(data.data() + start, 1, count, mFileStream) == count &&
              (!flush || std::fflush(mFileStream) == 0);
    if (!ok) {
        foundation::Log::W("ByteFileRecorder: cannot write " + mFullPath + ": " + std::strerror(errno));
        CloseFileStream();
        return false;
    }
    // Unlike Read, this leaves position at the start of the written range; the caller adds the
    // length to continue behind it.
    position = at;
    return true;
}

void ByteFileRecorder::Flush() {
    // Skipped while reading, since fflush is not defined for input in standard C.
    if (mFileStream && !mReading && std::fflush(mFileStream) != 0)
        foundation::Log::W("ByteFileRecorder: cannot flush " + mFullPath + ": " + std::strerror(errno));
}

void ByteFileRecorder::CloseFileStream() {
    if (mFileStream) {
        // Flushing separately gets a failure logged, because the result of fclose is not looked
        // at.
        if (!mReading) Flush();
        std::fclose(mFileStream);
        mFileStream = nullptr;
    }
    mReading = false;
}

int64_t ByteFileRecorder::GetFileSize() {
    if (!mFileStream) return -1;
    // The old offset is restored afterwards, so measuring does not disturb the stream.
    long here = std::ftell(mFileStream);
    if (std::fseek(mFileStream, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(mFileStream);
    std::fseek(mFileStream, here, SEEK_SET);
    return size;
}

} // namespace quokka::records
