/*
 * Keeps at most one stdio stream on a file, opened either for reading or for writing, with
 * mReading telling which. Read switches from writing to reading by itself, but Write refuses to
 * switch back, so a caller must call CloseFileStream after its last read. A failed seek, read or
 * write closes the stream, and the next call opens it afresh.
 */
#include "records/ByteFileRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "engine/base/DataFile.h"
#include "foundation/Log.h"

namespace quokka::records {

namespace fs = std::filesystem;

// Members are initialised in declaration order, so mFullPath can be built from the two strings
// already moved into place.
ByteFileRecorder::ByteFileRecorder(std::string path, std::string fileName)
    : mPath(std::move(path)), mFileName(std::move(fileName)),
      mFullPath((fs::path(mPath) / mFileName).string()) {}

ByteFileRecorder::~ByteFileRecorder() {
    CloseFileStream();
}

int ByteFileRecorder::Read(std::vector<uint8_t>& buffer, int count, int& position) {
    // The path is checked and opened only on the first read; later reads reuse the stream until it
    // is closed.
    if (!mReading) {
        std::string why;
        engine::FileState state = engine::DataFile::Check(mFullPath, &why);
        if (state == engine::FileState::Missing) return 0;
        if (state != engine::FileState::Regular) {
            // Read as no record; the next write sets it aside.
            engine::DataFile::Tell(why);
            return 0;
        }
        // Closing a write stream flushes it first, so the read that follows sees the bytes written
        // so far.
        CloseFileStream();
        mFileStream = OpenStream(O_RDONLY, "rb", why);
        if (!mFileStream) {
            foundation::Log::W("ByteFileRecorder: cannot open " + mFullPath + " for reading: " + why);
            return 0;
        }
        mReading = true;
    }
    int64_t size = GetFileSize();
    if (size <= 0) return 0;
    // This can return more than was asked for: a 10-byte buffer with count 50 on a 200-byte file
    // grows to 200, and up to 200 bytes are read.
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
    // A short count at the end of the file is normal; only the error flag marks a failed read.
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
        std::string why;
        if (!engine::DataFile::EnsureDirectory(mPath, &why)) {
            foundation::Log::W("ByteFileRecorder: " + why);
            return false;
        }
        if (engine::DataFile::Check(mFullPath, &why) == engine::FileState::Refused) {
            // A link or the like in the record's place is kept aside, never written through.
            std::string aside, moveWhy;
            if (!engine::DataFile::SetAside(mFullPath, &aside, &moveWhy)) {
                engine::DataFile::Tell(why + "; " + moveWhy);
                return false;
            }
            engine::DataFile::Tell(why + "; kept as " + aside + ", the record starts anew");
        }
        // There is no truncating flag, so existing bytes survive and single records can be
        // overwritten in place.
        mFileStream = OpenStream(O_RDWR | O_CREAT, "r+b", why);
        if (!mFileStream) {
            foundation::Log::W("ByteFileRecorder: cannot open " + mFullPath + " for writing: " + why);
            return false;
        }
    }
    int at = position;
    // If the size cannot be found, this stays negative and the check below turns it into a failed
    // write.
    if (at < 0) at = static_cast<int>(GetFileSize());
    // An empty or reversed range writes nothing, yet still succeeds and resolves position.
    size_t count = end > start ? static_cast<size_t>(end - start) : 0;
    // Without flush, success means only that stdio accepted the bytes; a disk error may surface at
    // a later flush.
    bool ok = at >= 0 && std::fseek(mFileStream, at, SEEK_SET) == 0 &&
              std::fwrite(data.data() + start, 1, count, mFileStream) == count &&
              (!flush || std::fflush(mFileStream) == 0);
    if (!ok) {
        foundation::Log::W("ByteFileRecorder: cannot write " + mFullPath + ": " + std::strerror(errno));
        CloseFileStream();
        return false;
    }
    // Reports where the data begins, not where it ends, unlike Read: appending to a 100-byte file
    // sets position to 100.
    position = at;
    return true;
}

void ByteFileRecorder::Flush() {
    if (mFileStream && !mReading && std::fflush(mFileStream) != 0)
        foundation::Log::W("ByteFileRecorder: cannot flush " + mFullPath + ": " + std::strerror(errno));
}

// Can be called repeatedly. Clearing mReading is what allows Write again.
void ByteFileRecorder::CloseFileStream() {
    if (mFileStream) {
        if (!mReading) Flush();
        std::fclose(mFileStream);
        mFileStream = nullptr;
    }
    mReading = false;
}

// On success the stream owns the descriptor and fclose releases it; if fdopen fails, it must be
// closed by hand, after errno has been saved.
std::FILE* ByteFileRecorder::OpenStream(int flags, const char* mode, std::string& why) const {
    int fd = engine::DataFile::Open(mFullPath, flags, &why);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) {
        why = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

int64_t ByteFileRecorder::GetFileSize() {
    if (!mFileStream) return -1;
    long here = std::ftell(mFileStream);
    if (std::fseek(mFileStream, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(mFileStream);
    // Puts the offset back, so asking for the size does not disturb a read or write in progress.
    std::fseek(mFileStream, here, SEEK_SET);
    return size;
}

} // namespace quokka::records
