#pragma once
#include <cstdint>

namespace quokka::engine {

// The one seedable source of chance for game logic, so a session can be replayed.
// Main thread only.
class Random {
public:
    static void InitState(uint64_t seed);
    // A uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // A uniform float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // A uniform float in [0, 1].
    static float Value();
    static uint64_t NextU64();
};

} // namespace quokka::engine
