#pragma once
#include <string>

namespace quokka::session {

// One process owns a data directory at a time: an exclusive lock on its "quokka.lock"
// file, which holds the owner's process id. The system drops the lock when the owner
// ends, however it ends, so a lock left by a killed process does not block.
class DataDirLock {
public:
    DataDirLock() = default;
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    ~DataDirLock() { Release(); }

    // False with one line ("DIR is in use by process N") when another process holds it.
    bool Acquire(const std::string& dir, std::string& error);
    void Release();
    bool Held() const { return mFd >= 0; }

private:
    int mFd = -1;
};

} // namespace quokka::session
