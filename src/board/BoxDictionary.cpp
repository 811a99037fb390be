/*
 * Stores ball records so that they list in a repeatable slot order while lookups by id stay quick.
 * The index maps an id to its slot, and freed slots form a chain that insertions use up before
 * taking a new slot at the end. The bucket count sizes no storage here; it is only carried along
 * for the stored form. Each change that succeeds moves the version on.
 */
#include "board/BoxDictionary.h"

#include <cmath>

namespace quokka::board {

namespace {
constexpr int32_t kPrimes[] = {3,       7,       11,      17,      23,      29,      37,      47,      59,
                               71,      89,      107,     131,     163,     197,     239,     293,     353,
                               431,     521,     631,     761,     919,     1103,    1327,    1597,    1931,
                               2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
                               12143,   14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,
                               62851,   75431,   90523,   108631,  130363,  156437,  187751,  225307,  270371,
                               324449,  389357,  467237,  560689,  672827,  807403,  968897,  1162687, 1395263,
                               1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};

// Tries odd divisors up to the square root, since a larger factor would need a smaller partner
// already tried.
bool IsPrime(int32_t n) {
    if ((n & 1) == 0) return n == 2;
    int32_t limit = static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
    for (int32_t d = 3; d <= limit; d += 2)
        if (n % d == 0) return false;
    return true;
}
} // namespace

int32_t BoxDictionary::GetPrime(int32_t min) {
    for (int32_t p : kPrimes)
        if (p >= min) return p;
    // Reached only above the table's last prime. Setting the lowest bit makes the start odd, and
    // steps of 2 keep it so.
    for (int32_t i = min | 1; i < INT32_MAX; i += 2)
        if (IsPrime(i) && (i - 1) % 101 != 0) return i;
    return min;
}

BoxDictionary::Value BoxDictionary::Get(const std::string& key) const {
    auto it = mIndex.find(key);
    return it == mIndex.end() ? nullptr : mSlots[it->second].value;
}

bool BoxDictionary::TryAdd(const std::string& key, Value value) {
    if (mIndex.count(key)) return false;
    // The first insertion gives 3 buckets. Growing from there, the count goes to 7, 17 and 37, the
    // listed primes not below 6, 14 and 34.
    if (mBuckets == 0) mBuckets = GetPrime(0);
    int slot;
    if (mFreeCount > 0) {
        // After removing slots 1 and then 3, the next insertions take 3, then 1, then a new slot.
        slot = mFreeList;
        mFreeList = mSlots[slot].next;
        --mFreeCount;
    } else {
        // The platform grows its storage to the next prime above twice the count when full.
        if (mUsedSlots == mBuckets) mBuckets = GetPrime(2 * mUsedSlots);
        slot = mUsedSlots++;
        if (static_cast<int>(mSlots.size()) < mUsedSlots) mSlots.resize(mUsedSlots);
    }
    mSlots[slot] = Slot{key, std::move(value), true, -1};
    mIndex.emplace(key, slot);
    Bump();
    return true;
}

bool BoxDictionary::Replace(const std::string& key, Value value) {
    auto it = mIndex.find(key);
    if (it == mIndex.end()) return false;
    mSlots[it->second].value = std::move(value);
    Bump();
    return true;
}

bool BoxDictionary::Remove(const std::string& key) {
    auto it = mIndex.find(key);
    if (it == mIndex.end()) return false;
    int slot = it->second;
    mIndex.erase(it);
    mSlots[slot] = Slot{{}, nullptr, false, mFreeList};
    mFreeList = slot;
    ++mFreeCount;
    Bump();
    return true;
}

void BoxDictionary::Clear() {
    // Without used slots the version stays as it is. A dictionary emptied by removals still has
    // used slots, so it is reset and counted; the bucket count survives either way.
    if (mUsedSlots == 0) return;
    mSlots.clear();
    mIndex.clear();
    mFreeList = -1;
    mFreeCount = 0;
    mUsedSlots = 0;
    Bump();
}

std::vector<std::pair<std::string, BoxDictionary::Value>> BoxDictionary::Entries() const {
    std::vector<std::pair<std::string, Value>> out;
    out.reserve(mIndex.size());
    for (int i = 0; i < mUsedSlots; ++i)
        if (mSlots[i].used) out.emplace_back(mSlots[i].key, mSlots[i].value);
    return out;
}

void BoxDictionary::SetStoredCounters(int32_t version, int32_t buckets) {
    // Adding the entries moved the version, so the stored one overwrites it; set earlier, it would
    // drift. Buckets only grow: a stored 10 over a current 3 becomes 11.
    mVersion = version;
    if (buckets > mBuckets) mBuckets = GetPrime(buckets);
}

} // namespace quokka::board
