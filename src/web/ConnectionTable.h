#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

namespace quokka::web {

// The server's connections, counted per client address and in all, so that no client can take
// every one. When a cap is reached, the oldest connection still waiting for a request (from
// that address, for its cap) makes room; a connection that is being answered or is a page's
// socket is never pushed out, and a new one is turned away when nothing can make room.
// One thread (the server's) uses it.
class ConnectionTable {
public:
    ConnectionTable(size_t maxTotal, size_t maxPerAddress);

    struct Admission {
        bool admitted = false;
        uint64_t id = 0;      // the new connection's, when admitted
        uint64_t evicted = 0; // a connection to close to make room, or 0
    };
    Admission Admit(const std::string& address);
    // Waiting for a request (it may be pushed out) or not.
    void SetWaiting(uint64_t id, bool waiting);
    void Release(uint64_t id);

    size_t Total() const { return mEntries.size(); }
    size_t Of(const std::string& address) const;

private:
    struct Entry {
        std::string address;
        bool waiting = false;
        std::list<uint64_t>::iterator inQueue;
    };
    // The oldest waiting connection (of the address, when one is given), or 0.
    uint64_t OldestWaiting(const std::string* address) const;
    void Evict(uint64_t id);

    size_t mMaxTotal, mMaxPerAddress;
    uint64_t mNext = 1;
    std::unordered_map<uint64_t, Entry> mEntries;
    std::unordered_map<std::string, size_t> mPerAddress;
    std::list<uint64_t> mWaiting; // oldest first
};

} // namespace quokka::web
