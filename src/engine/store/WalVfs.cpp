/*
 * Gathers consecutive writes to SQLite's write-ahead log in memory and hands them to the default
 * file layer as one write. Register installs a VFS whose Open wraps only log files in a LogFile;
 * other files are opened as the default layer's own. Write appends to the pending run and calls
 * Flush once a commit's last frame is whole. Operations that depend on the log's contents or
 * length flush first, so they find the file as SQLite believes it to be, while locks and shared
 * memory pass straight through.
 */
#include "engine/store/WalVfs.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

namespace quokka::engine {
namespace {

// The log's layout (SQLite's file format): a 32-byte header holding the page size at byte 8,
// then frames of a 24-byte header and one page. A frame header holds at byte 4 the size of the
// database after the commit it ends, and 0 in the other frames of a commit.
constexpr int kLogHeader = 32;
constexpr int kFrameHeader = 24;
// Beyond this a commit's frames are written as they come (a very large transaction).
constexpr size_t kMaxPending = 4u << 20;

uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The bit test accepts powers of two only: 4096 & 4095 is 0, while 1000 & 999 is not.
bool ValidPageSize(uint32_t size) {
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// The log file: the default layer's file lies after it in the same block of memory.
struct LogFile {
    // Must stay the first member: SQLite holds a pointer to it, which AsLog casts back to the
    // whole LogFile.
    sqlite3_file base{};
    sqlite3_file* real = nullptr;
    // Bytes already reported to SQLite as written but not yet in the file; always one unbroken
    // run.
    std::string pending;
    // The file offset of the first pending byte, meaningful only while pending is not empty.
    sqlite3_int64 pendingAt = 0;
    // The frame size once known (0: not known, every write goes straight through).
    sqlite3_int64 frameSize = 0;
    // Where the commit frame being written ends: the pending frames go out when it is complete.
    sqlite3_int64 commitEnd = -1;

    const sqlite3_io_methods* io() const { return real->pMethods; }
};

// Rounded up to a multiple of 16 so that the default layer's file behind it is aligned: a LogFile
// of 88 bytes would give 96.
constexpr size_t kRealOffset = (sizeof(LogFile) + 15) / 16 * 16;

LogFile* AsLog(sqlite3_file* f) {
    return reinterpret_cast<LogFile*>(f);
}

// The cast to int holds because Write flushes as soon as the run passes kMaxPending, so it exceeds
// 4 MiB by one write at most.
int Flush(LogFile* f) {
    if (f->pending.empty()) return SQLITE_OK;
    int rc = f->io()->xWrite(f->real, f->pending.data(), static_cast<int>(f->pending.size()), f->pendingAt);
    // A failed write fails the commit; SQLite writes the frames again when it retries.
    f->pending.clear();
    // A stale end would make every later write beyond it go out at once, ending the grouping.
    f->commitEnd = -1;
    return rc;
}

// The frame size from the log's header, written now or already in the file.
void LearnFrameSize(LogFile* f, const unsigned char* data, int amount, sqlite3_int64 offset) {
    unsigned char header[kLogHeader];
    const unsigned char* h = nullptr;
    // A write covering the whole header is parsed from its own bytes, as they are not in the file
    // yet.
    if (offset == 0 && amount >= kLogHeader) {
        h = data;
    } else if (f->pending.empty()) {
        sqlite3_int64 size = 0;
        if (f->io()->xFileSize(f->real, &size) == SQLITE_OK && size >= kLogHeader &&
            f->io()->xRead(f->real, header, kLogHeader, 0) == SQLITE_OK)
            h = header;
    }
    if (!h) return;
    // An invalid size leaves frameSize as it was; a page of 4096 bytes gives frames of 4120.
    uint32_t page = BigEndian32(h + 8);
    if (ValidPageSize(page)) f->frameSize = kFrameHeader + static_cast<sqlite3_int64>(page);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    LogFile* f = AsLog(file);
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Offset 0 is looked at again even when the size is known, because SQLite rewrites the header
    // when the log starts over.
    if (offset == 0 || f->frameSize == 0) LearnFrameSize(f, bytes, amount, offset);
    if (f->frameSize == 0 || amount <= 0) {
        // Older pending bytes go first, so the file receives the writes in the order SQLite made
        // them.
        int rc = Flush(f);
        return rc != SQLITE_OK ? rc : f->io()->xWrite(f->real, data, amount, offset);
    }
    // Only a write that continues the run can join it. One that lands elsewhere, such as on an
    // earlier frame, sends the run out first.
    if (!f->pending.empty() && offset != f->pendingAt + static_cast<sqlite3_int64>(f->pending.size())) {
        if (int rc = Flush(f); rc != SQLITE_OK) return rc;
    }
    if (f->pending.empty()) f->pendingAt = offset;
    // A frame starting here: a commit's last frame sends the commit out once it is whole.
    if (offset >= kLogHeader && (offset - kLogHeader) % f->frameSize == 0 && amount >= kFrameHeader &&
        BigEndian32(bytes + 4) != 0)
        f->commitEnd = offset + f->frameSize;
    f->pending.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(amount));
    // With 4096-byte pages and nothing pending, a commit frame at 32 sets commitEnd to 4152. Its
    // 24-byte header brings the end to 56, so it waits; the page at 56 brings it to 4152, and all
    // 4120 bytes leave in one write.
    sqlite3_int64 end = f->pendingAt + static_cast<sqlite3_int64>(f->pending.size());
    if ((f->commitEnd >= 0 && end >= f->commitEnd) || f->pending.size() > kMaxPending) return Flush(f);
    // Success here means buffered only; an error in writing these bytes is returned by whichever
    // later call flushes them.
    return SQLITE_OK;
}

// The default file is closed even when the flush fails, and the flush error takes precedence in
// the result.
int Close(sqlite3_file* file) {
    LogFile* f = AsLog(file);
    int rc = Flush(f);
    int closed = f->real->pMethods ? f->io()->xClose(f->real) : SQLITE_OK;
    // Pairs with the placement new in Open: the members are destroyed here, but the block itself
    // belongs to SQLite.
    f->~LogFile();
    return rc != SQLITE_OK ? rc : closed;
}

// The requested range may still lie in the pending bytes, which the default file cannot see.
int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    LogFile* f = AsLog(file);
    if (int rc = Flush(f); rc != SQLITE_OK) return rc;
    return f->io()->xRead(f->real, out, amount, offset);
}

// Flushing afterwards instead would write the pending bytes past the new end and grow the file
// again.
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    LogFile* f = AsLog(file);
    if (int rc = Flush(f); rc != SQLITE_OK) return rc;
    return f->io()->xTruncate(f->real, size);
}

// A sync covers only what the default file has received, so pending bytes must reach it first.
int Sync(sqlite3_file* file, int flags) {
    LogFile* f = AsLog(file);
    if (int rc = Flush(f); rc != SQLITE_OK) return rc;
    return f->io()->xSync(f->real, flags);
}

// Without the flush the size would fall short by the pending bytes.
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    LogFile* f = AsLog(file);
    if (int rc = Flush(f); rc != SQLITE_OK) return rc;
    return f->io()->xFileSize(f->real, size);
}

int Lock(sqlite3_file* file, int level) {
    return AsLog(file)->io()->xLock(AsLog(file)->real, level);
}
int Unlock(sqlite3_file* file, int level) {
    return AsLog(file)->io()->xUnlock(AsLog(file)->real, level);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return AsLog(file)->io()->xCheckReservedLock(AsLog(file)->real, out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    return AsLog(file)->io()->xFileControl(AsLog(file)->real, op, arg);
}
int SectorSize(sqlite3_file* file) {
    return AsLog(file)->io()->xSectorSize(AsLog(file)->real);
}
int DeviceCharacteristics(sqlite3_file* file) {
    return AsLog(file)->io()->xDeviceCharacteristics(AsLog(file)->real);
}
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    return AsLog(file)->io()->xShmMap(AsLog(file)->real, page, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return AsLog(file)->io()->xShmLock(AsLog(file)->real, offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
    AsLog(file)->io()->xShmBarrier(AsLog(file)->real);
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return AsLog(file)->io()->xShmUnmap(AsLog(file)->real, deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    LogFile* f = AsLog(file);
    if (int rc = Flush(f); rc != SQLITE_OK) return rc;
    return f->io()->xFetch(f->real, offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* p) {
    return AsLog(file)->io()->xUnfetch(AsLog(file)->real, offset, p);
}

// Filled by position, so the order must match sqlite3_io_methods. Version 3 promises the
// shared-memory and fetch entries, which is why Open refuses a default file with an older table.
const sqlite3_io_methods kLogMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

sqlite3_vfs* Real(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* real = Real(vfs);
    // Only the log is written in small pieces; the other files are the default layer's own.
    if (!(flags & SQLITE_OPEN_WAL)) return real->xOpen(real, name, file, flags, outFlags);
    auto* f = new (file) LogFile();
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
    // Cleared before the call so that afterwards a non-null value means the default layer has a
    // file that needs closing.
    f->real->pMethods = nullptr;
    int rc = real->xOpen(real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || !f->real->pMethods || f->real->pMethods->iVersion < 3) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        f->~LogFile();
        // A null table tells SQLite that there is no open file here, so it will not call Close on
        // the destroyed LogFile.
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    f->base.pMethods = &kLogMethods;
    return SQLITE_OK;
}

// This and the forwards below pass the default layer its own VFS, since fields such as pAppData
// hold something else in this one.
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return Real(vfs)->xDelete(Real(vfs), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Real(vfs)->xAccess(Real(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return Real(vfs)->xFullPathname(Real(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    return Real(vfs)->xDlOpen(Real(vfs), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
    Real(vfs)->xDlError(Real(vfs), size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return Real(vfs)->xDlSym(Real(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) {
    Real(vfs)->xDlClose(Real(vfs), handle);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    return Real(vfs)->xRandomness(Real(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int micros) {
    return Real(vfs)->xSleep(Real(vfs), micros);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
    return Real(vfs)->xCurrentTime(Real(vfs), out);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return Real(vfs)->xGetLastError(Real(vfs), size, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return Real(vfs)->xCurrentTimeInt64(Real(vfs), out);
}

const char* Register() {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    // xCurrentTimeInt64 exists only from version 2 on, so the version is tested before the field
    // is read.
    if (!real || real->iVersion < 2 || !real->xCurrentTimeInt64) return nullptr;
    // Static because SQLite keeps the pointer after registration.
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    // SQLite allocates this much for each file it opens, which gives Open room for the LogFile and
    // the default file behind it.
    vfs.szOsFile = static_cast<int>(kRealOffset) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = "quokka-wal";
    vfs.pAppData = real;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // The 0 keeps the default VFS in place, so only connections that ask for this name use it.
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
}

} // namespace

// The static runs Register once, even with several threads calling; a failure is remembered as
// well and not tried again.
const char* WalVfsName() {
    static const char* name = Register();
    return name;
}

} // namespace quokka::engine
