/*
 * Decides whether a new connection gets a place, keeping three views of the same connections:
 * entries by id, a count per address and a queue of the waiting ones. Admit takes a place,
 * SetWaiting moves an entry into or out of the queue, and Release undoes all three. They have to
 * change together, or the caps would count connections that are gone.
 */
#include "web/ConnectionTable.h"

namespace quokka::web {

ConnectionTable::ConnectionTable(size_t maxTotal, size_t maxPerAddress)
    : mMaxTotal(maxTotal), mMaxPerAddress(maxPerAddress) {}

size_t ConnectionTable::Of(const std::string& address) const {
    auto it = mPerAddress.find(address);
    return it == mPerAddress.end() ? 0 : it->second;
}

uint64_t ConnectionTable::OldestWaiting(const std::string* address) const {
    for (uint64_t id : mWaiting)
        if (!address || mEntries.at(id).address == *address) return id;
    return 0;
}

void ConnectionTable::Evict(uint64_t id) {
    // Counted out now: the caller closes it, and its release comes later.
    Release(id);
}

ConnectionTable::Admission ConnectionTable::Admit(const std::string& address) {
    Admission a;
    uint64_t room = 0;
    // One eviction for the address cap lowers the total as well, so the total needs no test of its
    // own in that case.
    if (Of(address) >= mMaxPerAddress) {
        room = OldestWaiting(&address);
        if (!room) return a;
    } else if (mEntries.size() >= mMaxTotal) {
        room = OldestWaiting(nullptr);
        if (!room) return a;
    }
    if (room) Evict(room);
    a.admitted = true;
    a.evicted = room;
    a.id = mNext++;
    Entry& e = mEntries[a.id];
    e.address = address;
    e.inQueue = mWaiting.end();
    ++mPerAddress[address];
    return a;
}

void ConnectionTable::SetWaiting(uint64_t id, bool waiting) {
    auto it = mEntries.find(id);
    // A repeated call keeps the place in the queue; a connection that waits again after a request
    // joins at the end.
    if (it == mEntries.end() || it->second.waiting == waiting) return;
    Entry& e = it->second;
    e.waiting = waiting;
    if (waiting) {
        e.inQueue = mWaiting.insert(mWaiting.end(), id);
    } else {
        mWaiting.erase(e.inQueue);
        e.inQueue = mWaiting.end();
    }
}

void ConnectionTable::Release(uint64_t id) {
    auto it = mEntries.find(id);
    // An evicted id is released again when its connection goes away; by then it is unknown here,
    // so nothing is counted down twice.
    if (it == mEntries.end()) return;
    if (it->second.waiting) mWaiting.erase(it->second.inQueue);
    auto count = mPerAddress.find(it->second.address);
    if (count != mPerAddress.end() && --count->second == 0) mPerAddress.erase(count);
    mEntries.erase(it);
}

} // namespace quokka::web
