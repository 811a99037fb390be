#pragma once
#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quokka::platform {

// A string-keyed dictionary that keeps the .NET runtime Dictionary's observable
// layout: enumeration follows its entry slots (a removed slot is refilled by the
// next add, last freed first), and its version counter and bucket count change as
// the runtime's do. That is what its binary form records, so a stored set reads
// back in the same order and writes back the same bytes.
template <class V> class StringDictionary {
    struct Entry {
        std::string key;
        V value{};
        int next = -1;
        bool used = false;
    };

public:
    StringDictionary() = default;
    explicit StringDictionary(int capacity) {
        if (capacity > 0) mCapacity = GetPrime(capacity);
    }

    int Count() const { return mCount - mFreeCount; }
    int32_t Version() const { return mVersion; }
    // Bucket count; 0 until the first entry.
    int32_t HashSize() const { return mCapacity; }

    bool ContainsKey(const std::string& key) const { return mIndex.count(key) != 0; }
    V* Find(const std::string& key) {
        auto it = mIndex.find(key);
        return it == mIndex.end() ? nullptr : &mEntries[it->second].value;
    }
    const V* Find(const std::string& key) const { return const_cast<StringDictionary*>(this)->Find(key); }

    // Adds when the key is new; false (and nothing changes) when it is present.
    bool TryAdd(const std::string& key, V value) {
        if (ContainsKey(key)) return false;
        Insert(key, std::move(value));
        return true;
    }

    // The indexer's set on a present key only; false (and nothing changes) when it is absent.
    bool Replace(const std::string& key, const V& value) {
        int slot = -1;
        return Replace(slot, key, value);
    }

    // Replace for a caller that keeps where its key was found (-1 at first): a set updated
    // every frame skips hashing its key when the slot still holds it.
    // A value set again as it is (a record updated in place) only moves the version.
    bool Replace(int& slot, const std::string& key, const V& value) {
        if (slot < 0 || slot >= static_cast<int>(mEntries.size()) || !mEntries[slot].used ||
            mEntries[slot].key != key) {
            auto it = mIndex.find(key);
            if (it == mIndex.end()) {
                slot = -1;
                return false;
            }
            slot = it->second;
        }
        if (!(mEntries[slot].value == value)) mEntries[slot].value = value;
        Bump();
        return true;
    }

    // The indexer's set: replaces or adds.
    void Set(const std::string& key, V value) {
        auto it = mIndex.find(key);
        if (it != mIndex.end()) {
            mEntries[it->second].value = std::move(value);
            Bump();
            return;
        }
        Insert(key, std::move(value));
    }

    bool Remove(const std::string& key) {
        auto it = mIndex.find(key);
        if (it == mIndex.end()) return false;
        Entry& e = mEntries[it->second];
        e = Entry{};
        e.next = mFreeList;
        mFreeList = it->second;
        ++mFreeCount;
        mIndex.erase(it);
        Bump();
        return true;
    }

    void Clear() {
        if (mCount == 0) return;
        mEntries.clear();
        mIndex.clear();
        mFreeList = -1;
        mCount = 0;
        mFreeCount = 0;
        Bump();
    }

    // What the runtime rebuilds from a stored form: buckets of the stored size, the
    // pairs added in stored order, then the stored version. False on a repeated key.
    template <class Pairs>
    static bool Restore(int32_t version, int32_t hashSize, Pairs&& pairs, StringDictionary& out) {
        StringDictionary d;
        if (hashSize > 0) {
            d.mCapacity = hashSize;
            for (auto&& [key, value] : pairs)
                if (!d.TryAdd(key, std::move(value))) return false;
        }
        d.mVersion = version;
        out = std::move(d);
        return true;
    }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<const std::string&, V&>;
        using difference_type = std::ptrdiff_t;

        Iterator(std::vector<Entry>* entries, size_t i) : mEntries(entries), mI(i) { Skip(); }
        value_type operator*() const { return {(*mEntries)[mI].key, (*mEntries)[mI].value}; }
        Iterator& operator++() {
            ++mI;
            Skip();
            return *this;
        }
        bool operator==(const Iterator& o) const { return mI == o.mI; }

    private:
        void Skip() {
            while (mI < mEntries->size() && !(*mEntries)[mI].used)
                ++mI;
        }
        std::vector<Entry>* mEntries;
        size_t mI;
    };

    // Entries in the runtime's enumeration order.
    Iterator begin() { return Iterator(&mEntries, 0); }
    Iterator end() { return Iterator(&mEntries, mEntries.size()); }
    template <class F> void ForEach(F&& f) const {
        for (const Entry& e : mEntries)
            if (e.used) f(e.key, e.value);
    }

    // The runtime's bucket sizes: the first listed prime at least min, then primes
    // that keep clear of its hash multiplier.
    static int32_t GetPrime(int32_t min) {
        static constexpr int32_t kPrimes[] = {
            3,       7,       11,      17,      23,      29,     37,      47,      59,      71,      89,
            107,     131,     163,     197,     239,     293,    353,     431,     521,     631,     761,
            919,     1103,    1327,    1597,    1931,    2333,   2801,    3371,    4049,    4861,    5839,
            7013,    8419,    10103,   12143,   14591,   17519,  21023,   25229,   30293,   36353,   43627,
            52361,   62851,   75431,   90523,   108631,  130363, 156437,  187751,  225307,  270371,  324449,
            389357,  467237,  560689,  672827,  807403,  968897, 1162687, 1395263, 1674319, 2009191, 2411033,
            2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
        for (int32_t p : kPrimes)
            if (p >= min) return p;
        for (int64_t i = min | 1; i < INT32_MAX; i += 2)
            if (IsPrime(i) && (i - 1) % 101 != 0) return static_cast<int32_t>(i);
        return min;
    }

private:
    static bool IsPrime(int64_t n) {
        if ((n & 1) == 0) return n == 2;
        for (int64_t d = 3; d * d <= n; d += 2)
            if (n % d == 0) return false;
        return true;
    }

    static int32_t ExpandPrime(int32_t oldSize) {
        constexpr int32_t kMaxPrimeArrayLength = 0x7FEFFFFD;
        int64_t newSize = 2 * static_cast<int64_t>(oldSize);
        if (newSize > kMaxPrimeArrayLength && kMaxPrimeArrayLength > oldSize) return kMaxPrimeArrayLength;
        return GetPrime(static_cast<int32_t>(newSize));
    }

    void Insert(const std::string& key, V value) {
        if (mCapacity == 0) mCapacity = GetPrime(0);
        int index;
        if (mFreeCount > 0) {
            index = mFreeList;
            mFreeList = mEntries[index].next;
            --mFreeCount;
        } else {
            if (mCount == mCapacity) mCapacity = ExpandPrime(mCount);
            index = mCount++;
            mEntries.emplace_back();
        }
        Entry& e = mEntries[index];
        e.key = key;
        e.value = std::move(value);
        e.next = -1;
        e.used = true;
        mIndex.emplace(key, index);
        Bump();
    }

    // The runtime's counter is an unchecked int: past its largest value it goes on from the smallest.
    void Bump() { mVersion = static_cast<int32_t>(static_cast<uint32_t>(mVersion) + 1u); }

    std::vector<Entry> mEntries;
    std::unordered_map<std::string, int> mIndex;
    int mCount = 0;
    int mFreeCount = 0;
    int mFreeList = -1;
    int32_t mCapacity = 0;
    int32_t mVersion = 0;
};

} // namespace quokka::platform
