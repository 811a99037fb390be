#include "records/RecordFile.h"
#include "foundation/Log.h"

#include <filesystem>

#include "engine/base/Application.h"
#include "records/ByteUtil.h"

namespace quokka::records::detail {

namespace fs = std::filesystem;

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
    ByteUtil::PutZeros(buffer, i, headSize);
}

int StoredVersion(const std::vector<uint8_t>& header) {
    int i = 8;
    return ByteUtil::GetInt(header, i);
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) return false;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) foundation::Log::W("RecordFile: cannot copy " + from + " to " + to + ": " + ec.message());
    return !ec;
}

bool RemoveFile(const std::string& path) {
    std::error_code ec;
    return fs::remove(path, ec);
}

} // namespace quokka::records::detail
