#pragma once
#include <cstdint>
#include <string>

namespace quokka::gamesdk {

class TimeUtils {
public:
    // Milliseconds since 1970-01-01 UTC on the device clock, rounded to the nearest.
    static int64_t GetTimestamp();
    // UTC + 8 hours as "yyyy-MM-dd HH:mm:ss".
    static std::string GetBeijingTime();
};

} // namespace quokka::gamesdk
