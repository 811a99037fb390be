#pragma once
#include <vector>

namespace quokka::core {

class ToolUnit {
public:
    // Index i with probability weights[i] / sum; 0 for an empty or all-zero list.
    static int GetRandomIndex(const std::vector<int>& probabilities);
};

} // namespace quokka::core
