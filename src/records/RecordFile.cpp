#include "records/RecordFile.h"
#include "foundation/Log.h"

#include <filesystem>

#include "engine/base/Application.h"
#include "engine/base/AtomicFile.h"
#include "engine/base/DataFile.h"
#include "records/ByteUtil.h"

namespace quokka::records::detail {

namespace fs = std::filesystem;

namespace {
// Far above any record file the game writes (a few items of a few bytes).
constexpr size_t kMaxRecordFile = 16u << 20;
} // namespace

std::string RecordsDirectory() {
    return (fs::path(engine::Application::PersistentDataPath()) / "Records").string();
}

void PutHeader(std::vector<uint8_t>& buffer, int version, int headSize, int itemSize) {
    int i = 0;
    ByteUtil::PutString(buffer, i, "version:", 8, true);
    ByteUtil::PutInt(buffer, i, version);
    ByteUtil::PutString(buffer, i, "head_sz:", 8, true);
    ByteUtil::PutInt(buffer, i, headSize);
    ByteUtil::PutString(buffer, i, "item_sz:", 8, true);
    ByteUtil::PutInt(buffer, i, itemSize);
    // Three 8-byte tags and three 4-byte integers fill 36 bytes, the smallest header allowed; only
    // a larger one gets padding.
    ByteUtil::PutZeros(buffer, i, headSize);
}

int StoredVersion(const std::vector<uint8_t>& header) {
    // Skips the 8 bytes of the first tag.
    int i = 8;
    return ByteUtil::GetInt(header, i);
}

bool CopyFile(const std::string& from, const std::string& to) {
    // Read and written by the data directory's rules: a link at either end is not followed.
    engine::DataFile::Text file = engine::DataFile::Read(from, kMaxRecordFile);
    if (file.state != engine::FileState::Regular) {
        if (!file.error.empty()) foundation::Log::W("RecordFile: " + file.error);
        return false;
    }
    std::string error;
    if (!engine::WriteFileAtomic(to, file.text, &error, false)) {
        foundation::Log::W("RecordFile: cannot copy " + from + " to " + to + ": " + error);
        return false;
    }
    return true;
}

// Also returns false when there was no such file.
bool RemoveFile(const std::string& path) {
    std::error_code ec;
    return fs::remove(path, ec);
}

} // namespace quokka::records::detail
