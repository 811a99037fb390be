#include "core/ToolUnit.h"

#include <climits>
#include <cstddef>
#include <cstdint>

#include "engine/base/Random.h"

namespace quokka::core {

int ToolUnit::GetRandomIndex(const std::vector<int>& probabilities) {
    // A negative weight is bad data; counting it as 0 keeps the running sum monotone.
    int64_t sum = 0;
    for (int w : probabilities)
        if (w > 0) sum += w;
    int64_t r = 0;
    if (sum > 0 && sum <= INT_MAX)
        r = engine::Random::Range(0, static_cast<int>(sum));
    else if (sum > INT_MAX)
        r = static_cast<int64_t>(engine::Random::NextU64() % static_cast<uint64_t>(sum));
    int64_t running = 0;
    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        if (probabilities[i] > 0) running += probabilities[i];
        if (running > r) return static_cast<int>(i);
    }
    return 0;
}

} // namespace quokka::core
