/*
 * Turns the engine clock's UTC ticks into a Unix timestamp in milliseconds and a UTC+8 text.
 */
#include "gamesdk/TimeUtils.h"

#include "engine/base/Clock.h"

namespace quokka::gamesdk {

int64_t TimeUtils::GetTimestamp() {
    int64_t ticks = engine::Clock::UtcNow().Ticks() - engine::kUnixEpochTicks;
    int64_t half = engine::kTicksPerMillisecond / 2;
    // Integer division cuts towards zero, so the half is added away from zero first.
    return (ticks >= 0 ? ticks + half : ticks - half) / engine::kTicksPerMillisecond;
}

std::string TimeUtils::GetBeijingTime() {
    return engine::Clock::UtcNow().AddHours(8).ToString();
}

} // namespace quokka::gamesdk
