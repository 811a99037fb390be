#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/base/DateTime.h"

namespace quokka::engine {

// The device's clocks. Every one can be replaced, so tests and game-time sessions set the time.
class Clock {
public:
    using Source = std::function<DateTime()>;
    using TicksSource = std::function<int64_t()>;
    using IdSource = std::function<std::string()>;
    // The device's local date and time (Kind::Local).
    static DateTime LocalNow();
    // The device's UTC date and time.
    static DateTime UtcNow();
    // Replaces the device clock with a source of local times; an empty source restores the system clock.
    static void SetLocalSource(Source source);
    // The monotonic clock since boot, suspended time included, in 100-nanosecond ticks.
    static int64_t BootTicks();
    // The id of the current boot; empty when the system does not tell.
    static std::string BootId();
    // Replaces the boot-time clock and the boot id; empty sources restore the system's.
    static void SetBootSource(TicksSource ticks, IdSource id);
};

// The tamper-resistant clock: local time that does not follow changes of the device
// clock. It keeps the last time it gave together with the boot id and the boot-time
// clock's reading; within one boot it advances by the boot-time clock only. After a
// reboot (or on first use) it takes the network time when a source answers, else the
// device clock, never below the last time given.
class SecureClock {
public:
    // Trusted UTC time as of its return, or nothing when no service is configured or none answers.
    using NetworkSource = std::function<std::optional<DateTime>()>;
    static DateTime Now();
    // Replaces the clock by a fixed source (tests); an empty source restores the real one.
    static void SetSource(Clock::Source source);
    // The network time asked after a reboot; empty: none.
    static void SetNetworkSource(NetworkSource source);
    // Forgets the running state; the next Now() starts again from the stored state.
    static void Reset();
    // Writes the latest time given to its file now.
    static void Persist();
    // The file that keeps the state, in the persistent data directory.
    static std::string StateFile();
};

} // namespace quokka::engine
