#pragma once
#include <functional>
#include <string>

#include "engine/DateTime.h"

namespace quokka::engine {

// The device's clocks. Both can be replaced, so tests and replays set the time.
class Clock {
public:
    using Source = std::function<DateTime()>;
    // The device's local date and time (Kind::Local).
    static DateTime LocalNow();
    // The device's UTC date and time.
    static DateTime UtcNow();
    // Replaces the device clock with a source of local times; an empty source restores the system clock.
    static void SetLocalSource(Source source);
};

// The tamper-resistant clock: local time that never goes below the last time it
// gave (stored in the persistent data directory) and, while the program runs,
// advances with the monotonic clock, so winding the device clock back gains nothing.
class SecureClock {
public:
    static DateTime Now();
    // Replaces the clock (tests); an empty source restores the real one.
    static void SetSource(Clock::Source source);
    // Forgets the running state; the next Now() starts again from the stored time.
    static void Reset();
    // Writes the latest time given to its file now.
    static void Persist();
};

} // namespace quokka::engine
