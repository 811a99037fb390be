#pragma once
#include <cstdint>
#include <string>

namespace quokka::board {

// The stored record of one ball on the board, members in their stored order.
struct BallData {
    float posX = 0, posY = 0, posZ = 0;
    float rotX = 0, rotY = 0, rotZ = 0, rotW = 1;
    std::string id;
    int32_t ballType = 0;
    int32_t size = 0;

    // A new random GUID in its standard text form (8-4-4-4-12 lower-case hex digits).
    static std::string NewGuid();
    bool operator==(const BallData&) const = default;
};

} // namespace quokka::board
