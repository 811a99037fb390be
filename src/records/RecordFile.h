#pragma once
#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/base/ProcessState.h"
#include "foundation/EventDispatcher.h"
#include "foundation/Log.h"
#include "records/ByteFileRecorder.h"
#include "records/RecordItem.h"

namespace quokka::records {

namespace detail {
// The persistent data directory joined with "Records".
std::string RecordsDirectory();
// "version:" v "head_sz:" H "item_sz:" S, then zeros up to H.
void PutHeader(std::vector<uint8_t>& buffer, int version, int headSize, int itemSize);
int StoredVersion(const std::vector<uint8_t>& header);
bool CopyFile(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
} // namespace detail

// A file of fixed-size records of one type under the "Records" directory:
//
//     auto file = RecordFile<Score>::GetFile("scores");
//     auto& s = file->GetRecord(7);   // registered, written on save
//     s.points = 120;
//     file->SaveRecord(s, true);      // rewrites its slot only
//
// The header holds the type's version, header size and record size; records follow
// in the order they were first written. Main thread only.
template <class T> class RecordFile : public std::enable_shared_from_this<RecordFile<T>> {
    static_assert(std::is_base_of_v<RecordItem, T> && std::is_default_constructible_v<T>);

public:
    static inline bool sDbg = false;

    static std::string SaveDirectory() { return detail::RecordsDirectory(); }

    // The open file of that name, or a newly opened one.
    static std::shared_ptr<RecordFile> GetFile(const std::string& fileName) {
        // One registration per record type, made when the type first opens a file.
        static const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Stores,
                                                                      &ForgetAll};
        if (auto it = sFiles.find(fileName); it != sFiles.end()) return it->second;
        std::shared_ptr<RecordFile> file(new RecordFile(fileName));
        std::weak_ptr<RecordFile> weak = file;
        file->mOnClear = [weak] {
            if (auto f = weak.lock()) f->OnClear();
        };
        foundation::EventDispatcher<>::AddOnClear(nullptr, file->mOnClear);
        sFiles[fileName] = file;
        return file;
    }
    // Closes an open file of that name without saving, then deletes the file.
    static void DeleteFile(const std::string& fileName) {
        if (auto it = sFiles.find(fileName); it != sFiles.end()) {
            auto file = it->second;
            file->forceSaveAllRecordsOnClear = false;
            file->OnClear();
        }
        detail::RemoveFile(SaveDirectory() + "/" + fileName);
    }
    // Forgets every open file of this type without saving, as a process that ends does.
    static void ForgetAll() {
        auto files = sFiles;
        for (auto& [name, file] : files)
            file->OnClear();
        sFiles.clear();
    }

    const std::string& fileName() const { return mFileName; }
    bool forceSaveAllRecordsOnClear = false;
    const std::string& logName() const { return mLogName; }

    // The record with that id, or a new one registered but not yet written.
    T& GetRecord(int id) {
        if (!mIsIntId) throw std::logic_error(mLogName + " use stringId.");
        auto it = mIntIdRecords.find(id);
        if (it != mIntIdRecords.end()) return *it->second;
        auto item = std::make_shared<T>();
        item->SetIntId(id);
        Register(item);
        return *item;
    }
    T& GetRecord(const std::string& id) {
        if (mIsIntId) throw std::logic_error(mLogName + " use intId.");
        auto it = mStringIdRecords.find(id);
        if (it != mStringIdRecords.end()) return *it->second;
        auto item = std::make_shared<T>();
        item->SetStringId(id);
        Register(item);
        return *item;
    }
    // The registered records in the order they were registered.
    const std::vector<std::shared_ptr<T>>& GetAllRecords() const { return mRecords; }
    std::vector<std::shared_ptr<T>> GetAllRecordsList() const { return mRecords; }

    // Writes the record into its slot, or appends it; throws for a record of another file.
    void SaveRecord(T& item, bool flush) {
        if (mClosed || !mRecorder) throw std::logic_error("This file is closed: " + mFileName);
        T* registered = Find(item);
        if (registered != &item)
            throw std::logic_error("This item is not created by " + mLogName + " id=" + IdText(item));
        int index = 0;
        item.ToData(mWriteBuffer, index, mItemSize);
        if (index > mItemSize) throw std::length_error(Incorrect(index, item));
        bool append = item.position < 0;
        // New records go after the last whole record: a stray partial tail is overwritten
        // rather than left to shift every later record out of line.
        int position = append ? mAppendPosition : item.position;
        if (!mRecorder->Write(mWriteBuffer, 0, mItemSize, position, flush)) return;
        item.position = position;
        if (append) mAppendPosition = position + mItemSize;
    }
    template <class Range> void SaveRecord(Range& items) {
        auto n = std::size(items);
        size_t k = 0;
        for (auto& it : items) {
            T& item = Deref(it);
            SaveRecord(item, ++k == static_cast<size_t>(n));
        }
    }
    void Flush() {
        if (mRecorder) mRecorder->Flush();
    }
    // Closes the file (saving every record first when asked); later saves throw.
    void CloseFile(bool forceSaveAllRecords) {
        if (mClosed) throw std::logic_error("This file is closed: " + mFileName);
        if (mRecorder) {
            if (forceSaveAllRecords) {
                auto records = mRecords;
                for (auto& r : records)
                    SaveRecord(*r, false);
            }
            mRecorder->CloseFileStream();
            mRecorder.reset();
        }
        if (auto it = sFiles.find(mFileName); it != sFiles.end() && it->second.get() == this)
            sFiles.erase(it);
        foundation::EventDispatcher<>::RemoveOnClear(mOnClear);
    }
    void OnClear() {
        if (mClosed) return;
        CloseFile(forceSaveAllRecordsOnClear);
        mClosed = true;
    }
    // Copies the file to another name in the same directory, replacing a copy.
    void BackupFile(const std::string& backupFileName) {
        if (backupFileName == mFileName) throw std::invalid_argument("Same file name: " + mFileName);
        Flush();
        detail::CopyFile(SaveDirectory() + "/" + mFileName, SaveDirectory() + "/" + backupFileName);
    }

    int version() const { return mVersion; }
    int headSize() const { return mHeadSize; }
    int itemSize() const { return mItemSize; }

private:
    explicit RecordFile(std::string fileName) : mFileName(std::move(fileName)) {
        mRecorder = std::make_unique<ByteFileRecorder>(SaveDirectory(), mFileName);
        T prototype;
        mIsIntId = prototype.IsIntId();
        mLogName = "RecordFile(fileName=" + mFileName + " type=" + prototype.TypeName() +
                   " intId=" + (mIsIntId ? "True" : "False") + ")";
        int version = prototype.GetVersion();
        mHeadSize = prototype.GetHeadSize();
        if (mHeadSize < RecordItem::kMinHeadSize)
            throw std::invalid_argument(mLogName + " headSize=" + std::to_string(mHeadSize) +
                                        " is smaller than " + std::to_string(RecordItem::kMinHeadSize));
        mItemSize = prototype.GetItemSize();
        mWriteBuffer.assign(static_cast<size_t>(std::max(mItemSize, mHeadSize)), 0);
        // A record larger than a chunk would otherwise never be read.
        size_t readSize = std::max<size_t>(65536, static_cast<size_t>(std::max(mItemSize, mHeadSize)));
        if (sReadBuffer.size() < readSize) sReadBuffer.assign(readSize, 0);
        try {
            Load(version);
        } catch (...) {
            mRecorder->CloseFileStream();
            throw;
        }
        mRecorder->CloseFileStream();
    }

    void Load(int version) {
        int position = 0;
        int headRead = mRecorder->Read(sReadBuffer, mHeadSize, position);
        if (headRead < mHeadSize) {
            // No file, an empty one, or a header cut short (which can hold no record).
            if (headRead > 0)
                foundation::Log::W(mLogName + " header is truncated at " + std::to_string(headRead) +
                                   " bytes; it is written again");
            mRecorder->CloseFileStream();
            mVersion = version;
            detail::PutHeader(mWriteBuffer, version, mHeadSize, mItemSize);
            int at = headRead > 0 ? 0 : -1;
            mRecorder->Write(mWriteBuffer, 0, mHeadSize, at, true);
            mRecorder->CloseFileStream();
            mAppendPosition = mHeadSize;
            return;
        }
        mVersion = detail::StoredVersion(sReadBuffer);
        if (mVersion < version)
            throw std::runtime_error("Update version is not implemented. Could clear app datas.");
        int p = mHeadSize;
        int total = p;
        bool partial = false;
        while (true) {
            int at = p;
            int n = mRecorder->Read(sReadBuffer, static_cast<int>(sReadBuffer.size()), at);
            if (n <= 0) break;
            total = p + n;
            if (n < mItemSize) {
                partial = true;
                break;
            }
            int l = 0;
            for (; l + mItemSize <= n; l += mItemSize) {
                auto item = std::make_shared<T>();
                item->position = p + l;
                int index = l;
                item->FromData(sReadBuffer, index, l + mItemSize);
                if (index - l > mItemSize) throw std::length_error(Incorrect(index - l, *item));
                if (sDbg) foundation::Log::I("RecordFile read " + mFileName + ": " + item->ToString());
                if (Find(*item))
                    throw std::runtime_error(mLogName + " contains duplicate items: id=" + IdText(*item));
                Register(item);
            }
            p += l;
        }
        mAppendPosition = p;
        if (partial)
            foundation::Log::W(mLogName + " is incorrect! total=" + std::to_string(total) +
                               " curIndex=" + std::to_string(p));
        if (sDbg) foundation::Log::I(mLogName + " read item count: " + std::to_string(mRecords.size()));
    }

    std::string Incorrect(int consumed, const T& item) const {
        return mLogName + " is incorrect! ItemSize=" + std::to_string(mItemSize) +
               " index=" + std::to_string(consumed) + " type=" + item.TypeName();
    }
    std::string IdText(const T& item) const {
        return mIsIntId ? std::to_string(item.GetIntId()) : item.GetStringId();
    }
    T* Find(const T& item) const {
        if (mIsIntId) {
            auto it = mIntIdRecords.find(item.GetIntId());
            return it == mIntIdRecords.end() ? nullptr : it->second.get();
        }
        auto it = mStringIdRecords.find(item.GetStringId());
        return it == mStringIdRecords.end() ? nullptr : it->second.get();
    }
    void Register(const std::shared_ptr<T>& item) {
        if (mIsIntId)
            mIntIdRecords[item->GetIntId()] = item;
        else
            mStringIdRecords[item->GetStringId()] = item;
        mRecords.push_back(item);
    }
    template <class P> static T& Deref(P& p) {
        if constexpr (std::is_pointer_v<std::decay_t<P>> || !std::is_base_of_v<RecordItem, std::decay_t<P>>)
            return *p;
        else
            return p;
    }

    static inline std::map<std::string, std::shared_ptr<RecordFile>> sFiles;
    static inline std::vector<uint8_t> sReadBuffer;

    std::string mFileName;
    bool mIsIntId = true;
    std::unordered_map<int, std::shared_ptr<T>> mIntIdRecords;
    std::unordered_map<std::string, std::shared_ptr<T>> mStringIdRecords;
    std::vector<std::shared_ptr<T>> mRecords;
    int mVersion = 0;
    int mHeadSize = 0;
    int mItemSize = 0;
    std::unique_ptr<ByteFileRecorder> mRecorder;
    std::vector<uint8_t> mWriteBuffer;
    std::string mLogName;
    bool mClosed = false;
    int mAppendPosition = 0;
    foundation::EventDispatcher<>::Func mOnClear;
};

} // namespace quokka::records
