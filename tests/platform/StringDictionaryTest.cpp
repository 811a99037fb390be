#include <gtest/gtest.h>

#include "platform/StringDictionary.h"

namespace quokka::platform {
namespace {

std::vector<std::string> Keys(StringDictionary<int>& d) {
    std::vector<std::string> keys;
    for (auto [key, value] : d)
        keys.push_back(key);
    return keys;
}

TEST(StringDictionary, GrowsItsBucketsAsTheRuntimeDoes) {
    // Count at which each bucket size first shows, as the runtime reports it.
    const std::pair<int, int> growth[] = {{1, 3},    {4, 7},     {8, 17},    {18, 37},    {38, 89},
                                          {90, 197}, {198, 431}, {432, 919}, {920, 1931}, {1932, 4049}};
    StringDictionary<int> d;
    EXPECT_EQ(d.HashSize(), 0);
    int count = 0;
    for (auto [at, size] : growth) {
        // Filling stops one key short of the threshold, so the two checks show growth on exactly
        // that add: for {4, 7} the size is not yet 7 at three keys and is 7 at four.
        while (count < at - 1)
            d.TryAdd("k" + std::to_string(count++), 0);
        EXPECT_NE(d.HashSize(), size) << at;
        d.TryAdd("k" + std::to_string(count++), 0);
        EXPECT_EQ(d.HashSize(), size) << at;
    }
    EXPECT_EQ(StringDictionary<int>(1).HashSize(), 3);
    EXPECT_EQ(StringDictionary<int>(100).HashSize(), 107);
    EXPECT_EQ(StringDictionary<int>(3599684).HashSize(), 4166287);
    // Past the listed primes.
    EXPECT_EQ(StringDictionary<int>(7199370).HashSize(), 7199371);
    EXPECT_EQ(StringDictionary<int>(7199372).HashSize(), 7199377);
}

TEST(StringDictionary, RefillsFreedSlotsAndCountsVersions) {
    StringDictionary<int> d;
    for (const char* k : {"a", "b", "c", "d"})
        d.TryAdd(k, 1);
    EXPECT_FALSE(d.TryAdd("a", 2));
    EXPECT_EQ(*d.Find("a"), 1);
    EXPECT_EQ(d.Version(), 4);
    EXPECT_TRUE(d.Remove("b"));
    EXPECT_TRUE(d.Remove("c"));
    EXPECT_FALSE(d.Remove("c"));
    // Freed slots are reused last freed first: b left slot 1, then c left slot 2, so e takes slot
    // 2 and f slot 1, giving a, f, e, d.
    d.TryAdd("e", 1);
    d.Set("a", 5);
    d.Set("f", 1);
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"a", "f", "e", "d"}));
    EXPECT_EQ(*d.Find("a"), 5);
    // Six adds, two removals and the overwrite of a make 9; the refused add and the failed second
    // removal count nothing.
    EXPECT_EQ(d.Version(), 9);
    EXPECT_EQ(d.Count(), 4);

    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.Version(), 10);
    // Clearing keeps the buckets, and clearing an empty dictionary leaves the version alone.
    EXPECT_EQ(d.HashSize(), 7);
    d.Clear();
    EXPECT_EQ(d.Version(), 10);
}

// Replace with a kept slot acts as Replace by key, also after the slot was freed or refilled.
TEST(StringDictionary, ReplaceAtAKeptSlotFollowsTheKey) {
    StringDictionary<int> d;
    for (const char* k : {"a", "b", "c"})
        d.TryAdd(k, 1);
    // With -1 the call searches by key and writes the slot it found back.
    int slot = -1;
    EXPECT_TRUE(d.Replace(slot, "b", 2));
    EXPECT_EQ(slot, 1);
    EXPECT_TRUE(d.Replace(slot, "b", 3));
    d.Remove("b");
    EXPECT_FALSE(d.Replace(slot, "b", 4)); // gone: nothing changes
    EXPECT_EQ(slot, -1);
    d.TryAdd("x", 1); // refills b's slot
    slot = 1;
    EXPECT_FALSE(d.Replace(slot, "b", 5));
    d.TryAdd("b", 1);
    EXPECT_TRUE(d.Replace(slot, "b", 6));
    EXPECT_EQ(*d.Find("b"), 6);
    EXPECT_EQ(*d.Find("x"), 1);
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"a", "x", "c", "b"}));
    EXPECT_EQ(d.Version(), 9); // 5 adds, 1 removal, 3 replacements
}

TEST(StringDictionary, RestoresStoredLayout) {
    std::vector<std::pair<std::string, int>> pairs = {{"x", 1}, {"y", 2}, {"z", 3}, {"w", 4}};
    StringDictionary<int> d;
    ASSERT_TRUE(StringDictionary<int>::Restore(42, 3, pairs, d));
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"x", "y", "z", "w"}));
    EXPECT_EQ(d.Version(), 42);
    // Four pairs in three buckets grow as adds would.
    EXPECT_EQ(d.HashSize(), 7);

    std::vector<std::pair<std::string, int>> twice = {{"x", 1}, {"x", 2}};
    // A duplicate key makes the restore fail, and d still holds the four entries of the earlier
    // restore.
    EXPECT_FALSE(StringDictionary<int>::Restore(1, 3, twice, d));
    EXPECT_EQ(d.Count(), 4);
}

TEST(StringDictionary, VersionGoesOnFromTheSmallestPastTheLargestAsTheRuntimes) {
    // Hundreds of hours of play move the stored set's version past the largest int32.
    std::vector<std::pair<std::string, int>> pairs = {{"x", 1}};
    StringDictionary<int> d;
    ASSERT_TRUE(StringDictionary<int>::Restore(INT32_MAX - 1, 3, pairs, d));
    d.Set("x", 2);
    EXPECT_EQ(d.Version(), INT32_MAX);
    d.Set("y", 3);
    EXPECT_EQ(d.Version(), INT32_MIN);
    EXPECT_TRUE(d.Remove("y"));
    EXPECT_EQ(d.Version(), INT32_MIN + 1);
    // A wrapped version is stored and restored like any other.
    StringDictionary<int> back;
    ASSERT_TRUE(StringDictionary<int>::Restore(INT32_MIN, 3, pairs, back));
    EXPECT_EQ(back.Version(), INT32_MIN);
}

} // namespace
} // namespace quokka::platform
