#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quokka::records {

// Positioned reads and writes of one file. The stream opens on demand, for reading
// or for writing; input and output failures are logged as warnings and undo nothing.
class ByteFileRecorder {
public:
    ByteFileRecorder(std::string path, std::string fileName);
    ~ByteFileRecorder();
    ByteFileRecorder(const ByteFileRecorder&) = delete;
    ByteFileRecorder& operator=(const ByteFileRecorder&) = delete;

    // Reads up to count bytes at position into buffer (a buffer shorter than count is
    // replaced by one of the whole file's length); advances position; returns the bytes read.
    int Read(std::vector<uint8_t>& buffer, int count, int& position);
    // Writes data[start, end) at position (negative: the end of the file, and position
    // becomes that offset); false when it failed. Throws while the stream is reading.
    bool Write(const std::vector<uint8_t>& data, int start, int end, int& position, bool flush);
    void Flush();
    void CloseFileStream();
    // The open stream's length, or -1 without a stream.
    int64_t GetFileSize();
    const std::string& FullPath() const { return mFullPath; }

private:
    std::FILE* OpenStream(int flags, const char* mode, std::string& why) const;
    std::string mPath;
    std::string mFileName;
    std::string mFullPath;
    std::FILE* mFileStream = nullptr;
    bool mReading = false;
};

} // namespace quokka::records
