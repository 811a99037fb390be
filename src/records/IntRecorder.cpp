/*
 * Stores a list of integers as a header followed by fixed-size values, with a full copy in memory.
 * GetFile shares one instance per file name, and its constructor loads everything through Load.
 * Reads are then served from memory, while Append and Set write to the file first and change
 * memory only if that succeeded. Closing releases the recorder and removes the instance from the
 * registry, after which writes throw.
 */
#include "records/IntRecorder.h"

#include <stdexcept>

#include "engine/base/ProcessState.h"
#include "foundation/Log.h"
#include "records/ByteUtil.h"
#include "records/RecordFile.h"

namespace quokka::records {

// Built on first use, so the registry exists whenever it is needed, even during static
// initialisation.
std::map<std::string, std::shared_ptr<IntRecorder>>& IntRecorder::sFiles() {
    static std::map<std::string, std::shared_ptr<IntRecorder>> files;
    return files;
}

// For a file already open, version is ignored and the first caller's load stands. If loading
// throws, nothing is registered.
std::shared_ptr<IntRecorder> IntRecorder::GetFile(const std::string& fileName, int version) {
    auto& files = sFiles();
    if (auto it = files.find(fileName); it != files.end()) return it->second;
    std::shared_ptr<IntRecorder> file(new IntRecorder(fileName, version));
    // The callback is stored in the object itself, so a strong pointer would form a cycle and keep
    // the file alive for good.
    std::weak_ptr<IntRecorder> weak = file;
    file->mOnClear = [weak] {
        if (auto f = weak.lock()) f->CloseFile();
    };
    foundation::EventDispatcher<>::AddOnClear(nullptr, file->mOnClear);
    files[fileName] = file;
    return file;
}

void IntRecorder::DeleteFile(const std::string& fileName) {
    if (auto it = sFiles().find(fileName); it != sFiles().end()) {
        // This copy keeps the object alive while CloseFile erases its registry entry.
        auto file = it->second;
        file->CloseFile();
    }
    detail::RemoveFile(detail::RecordsDirectory() + "/" + fileName);
}

void IntRecorder::CloseAll() {
    // Iterates over a copy because CloseFile erases from the registry, which would invalidate the
    // loop's iterator.
    auto files = sFiles();
    for (auto& [name, file] : files)
        file->CloseFile();
    sFiles().clear();
}

IntRecorder::IntRecorder(std::string fileName, int version)
    : mFileName(std::move(fileName)), mLogName("IntRecorder(fileName=" + mFileName + ")"),
      mRecorder(std::make_unique<ByteFileRecorder>(detail::RecordsDirectory(), mFileName)),
      mBuffer(65536, 0) {
    try {
        Load(version);
    } catch (...) {
        mRecorder->CloseFileStream();
        throw;
    }
    // The stream must not stay in reading mode, or the first Append or Set would throw.
    mRecorder->CloseFileStream();
}

void IntRecorder::Load(int version) {
    int position = 0;
    int headRead = mRecorder->Read(mBuffer, kHeadSize, position);
    if (headRead < kHeadSize) {
        if (headRead > 0) foundation::Log::W(mLogName + " header is truncated; it is written again");
        mRecorder->CloseFileStream();
        mVersion = version;
        std::vector<uint8_t> header(kHeadSize, 0);
        detail::PutHeader(header, version, kHeadSize, kItemSize);
        // A partial header is overwritten from offset 0; otherwise -1 means the end of the file,
        // which is also 0 for a new or empty one.
        int at = headRead > 0 ? 0 : -1;
        mRecorder->Write(header, 0, kHeadSize, at, true);
        mRecorder->CloseFileStream();
        return;
    }
    mVersion = detail::StoredVersion(mBuffer);
    // Only an older file is rejected. A newer one loads, and mVersion keeps the stored number.
    if (mVersion < version)
        throw std::runtime_error("Update version is not implemented. Could clear app datas.");
    int p = kHeadSize;
    while (true) {
        // Read advances this copy by every byte it got, while p moves by whole values only. With
        // four-byte values, 10 bytes yield two values and move p by 8; the next pass finds 2 bytes
        // and stops with a warning.
        int at = p;
        int n = mRecorder->Read(mBuffer, static_cast<int>(mBuffer.size()), at);
        if (n <= 0) break;
        if (n < kItemSize) {
            foundation::Log::W(mLogName + " is incorrect! total=" + std::to_string(p + n) +
                               " curIndex=" + std::to_string(p));
            break;
        }
        int l = 0;
        for (; l + kItemSize <= n;)
            mValues.push_back(ByteUtil::GetInt(mBuffer, l));
        p += l;
    }
}

// Needs no open file, so values remain readable after CloseFile.
int32_t IntRecorder::Get(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range(mLogName + " index=" + std::to_string(index) +
                                " count=" + std::to_string(Count()));
    return mValues[static_cast<size_t>(index)];
}

bool IntRecorder::WriteAt(int position, int32_t value, bool flush) {
    if (!mRecorder) throw std::logic_error("This file is closed: " + mFileName);
    std::vector<uint8_t> bytes(kItemSize, 0);
    int i = 0;
    ByteUtil::PutInt(bytes, i, value);
    int at = position;
    return mRecorder->Write(bytes, 0, kItemSize, at, flush);
}

bool IntRecorder::Append(int32_t value, bool flush) {
    // The slot after the last whole value, so a stray partial tail is overwritten.
    if (!WriteAt(kHeadSize + Count() * kItemSize, value, flush)) return false;
    // Growing the list only after a successful write means a failed append leaves Count, and so
    // the next slot, unchanged.
    mValues.push_back(value);
    return true;
}

bool IntRecorder::Set(int index, int32_t value, bool flush) {
    // Called only for its range check, which throws before anything is written.
    Get(index);
    if (!WriteAt(kHeadSize + index * kItemSize, value, flush)) return false;
    mValues[static_cast<size_t>(index)] = value;
    return true;
}

void IntRecorder::Flush() {
    if (mRecorder) mRecorder->Flush();
}

// The caller must hold its own shared_ptr during this call: erasing the entry may drop the
// registry's last reference, and mOnClear is still read afterwards.
void IntRecorder::CloseFile() {
    if (mRecorder) {
        mRecorder->CloseFileStream();
        mRecorder.reset();
    }
    // The pointer comparison keeps a closed instance from evicting a newer one opened under the
    // same name.
    if (auto it = sFiles().find(mFileName); it != sFiles().end() && it->second.get() == this)
        sFiles().erase(it);
    foundation::EventDispatcher<>::RemoveOnClear(mOnClear);
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Stores,
                                                       &IntRecorder::CloseAll};
} // namespace

} // namespace quokka::records
