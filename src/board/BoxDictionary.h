#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/BallData.h"

namespace quokka::board {

// The ball records by id, enumerated the way the platform's dictionary does it:
// in slot order, a removed entry's slot reused by the next insertion (last freed
// first). Its version counter and bucket count are what the stored form carries.
class BoxDictionary {
public:
    using Value = std::shared_ptr<BallData>;

    int Count() const { return static_cast<int>(mIndex.size()); }
    bool ContainsKey(const std::string& key) const { return mIndex.count(key) != 0; }
    Value Get(const std::string& key) const;
    // Adds when the key is new; false when it is present.
    bool TryAdd(const std::string& key, Value value);
    // Replaces the value of a present key; false when it is absent.
    bool Replace(const std::string& key, Value value);
    bool Remove(const std::string& key);
    void Clear();

    // Entries in enumeration order.
    std::vector<std::pair<std::string, Value>> Entries() const;

    int32_t Version() const { return mVersion; }
    int32_t BucketCount() const { return mBuckets; }
    // Restores the counters of a stored dictionary after its entries were added.
    void SetStoredCounters(int32_t version, int32_t buckets);

    // The platform's prime table: the smallest listed prime (or odd prime) not below min.
    static int32_t GetPrime(int32_t min);

private:
    // The platform's counter wraps around.
    void Bump() { mVersion = static_cast<int32_t>(static_cast<uint32_t>(mVersion) + 1u); }
    struct Slot {
        std::string key;
        Value value;
        bool used = false;
        int next = -1; // free list
    };
    std::vector<Slot> mSlots;
    std::unordered_map<std::string, int> mIndex;
    int mFreeList = -1;
    int mFreeCount = 0;
    int mUsedSlots = 0;
    int32_t mVersion = 0;
    int32_t mBuckets = 0;
};

} // namespace quokka::board
