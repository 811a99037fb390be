#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/EventDispatcher.h"
#include "records/ByteFileRecorder.h"

namespace quokka::records {

// A file of appended 32-bit integers under the "Records" directory, with the same
// 36-byte header as a record file (record size 4): a log of values read whole at
// open, appended one at a time, and rewritable in place by index.
//
//     auto ids = IntRecorder::GetFile("seen_levels");
//     ids->Append(12, true);
//     ids->Set(0, 13, true);   // rewrites 4 bytes
class IntRecorder : public std::enable_shared_from_this<IntRecorder> {
public:
    static constexpr int kHeadSize = 36;
    static constexpr int kItemSize = 4;

    // The open recorder of that name, or a newly opened one. A file written by an older
    // version than asked for throws, as for record files.
    static std::shared_ptr<IntRecorder> GetFile(const std::string& fileName, int version = 0);
    // Closes an open recorder of that name and deletes its file.
    static void DeleteFile(const std::string& fileName);
    // Closes every open recorder; GetFile opens them again.
    static void CloseAll();

    int Count() const { return static_cast<int>(mValues.size()); }
    // The value at the index; throws outside 0..Count()-1.
    int32_t Get(int index) const;
    const std::vector<int32_t>& GetAll() const { return mValues; }
    // Appends a value at the end of the file; false (and a warning) when it could not be written.
    bool Append(int32_t value, bool flush);
    // Rewrites the value at the index in place; false when it could not be written.
    bool Set(int index, int32_t value, bool flush);
    void Flush();
    // Closes the file; later writes throw, GetFile opens a new recorder.
    void CloseFile();
    bool IsClosed() const { return !mRecorder; }
    const std::string& fileName() const { return mFileName; }
    int version() const { return mVersion; }

private:
    IntRecorder(std::string fileName, int version);
    void Load(int version);
    bool WriteAt(int position, int32_t value, bool flush);

    static std::map<std::string, std::shared_ptr<IntRecorder>>& sFiles();

    std::string mFileName;
    std::string mLogName;
    int mVersion = 0;
    std::vector<int32_t> mValues;
    std::unique_ptr<ByteFileRecorder> mRecorder;
    std::vector<uint8_t> mBuffer;
    foundation::EventDispatcher<>::Func mOnClear;
};

} // namespace quokka::records
