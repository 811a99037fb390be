/*
 * Holds one generator that every draw advances, so the same seed and the same order of calls
 * repeat the same values. Without InitState, it starts from a fixed seed.
 */
#include "engine/base/Random.h"

namespace quokka::engine {
namespace {
// splitmix64-seeded xoshiro256**: fast, and the same sequence on every platform.
struct Xoshiro {
    uint64_t s[4];
    // k must be 1 to 63, as a shift by 64 is undefined.
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    void Seed(uint64_t seed) {
        for (auto& v : s) {
            seed += 0x9e3779b97f4a7c15ULL;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            v = z ^ (z >> 31);
        }
    }
    uint64_t Next() {
        // The result is taken from the old state, before the steps below change it.
        uint64_t r = Rotl(s[1] * 5, 7) * 9;
        uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return r;
    }
};
Xoshiro& Gen() {
    static Xoshiro g = [] {
        Xoshiro x;
        x.Seed(0x5eed);
        return x;
    }();
    return g;
}
} // namespace

void Random::InitState(uint64_t seed) {
    Gen().Seed(seed);
}
uint64_t Random::NextU64() {
    return Gen().Next();
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first, because the full int range spans more than an int holds.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // With a span of 10, the top six 64-bit values are redrawn, as they would favour remainders 0
    // to 5.
    uint64_t r;
    do
        r = Gen().Next();
    while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::Value() {
    // The 24 bits kept fit a float exactly, and dividing by their maximum makes 1 reachable.
    return static_cast<float>(Gen().Next() >> 40) / static_cast<float>((1ULL << 24) - 1);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

} // namespace quokka::engine
