/*
 * Supplies device time and a second clock that resists being set back. Either can be overridden by
 * a source; otherwise SecureClock::Now takes a starting point from the device time and its stored
 * file, then advances by the steady clock. One mutex guards the sources and the secure state.
 */
#include "engine/Clock.h"

#include <chrono>
#include <fstream>
#include <mutex>

#include "engine/Application.h"
#include "engine/AtomicFile.h"

namespace quokka::engine {
namespace {
std::mutex gMutex;
Clock::Source gLocalSource;
Clock::Source gSecureSource;

struct SecureState {
    bool started = false;
    int64_t baseTicks = 0;
    std::chrono::steady_clock::time_point baseSteady;
    int64_t lastGiven = 0;
    int64_t lastStored = 0;
} gSecure;

std::string SecureFile() {
    return Application::PersistentDataPath() + "/secure_clock";
}

DateTime SystemLocalNow() {
    auto now = std::chrono::system_clock::now();
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    // A tick is 100 nanoseconds, hence ten per microsecond.
    DateTime utc(kUnixEpochTicks + us * 10, DateTime::Kind::Utc);
    return utc.ToLocalTime();
}

// The caller must hold gMutex.
void StoreLocked(int64_t ticks) {
    // Replaced whole, never truncated first: a kill in between would forget the clock.
    WriteFileAtomic(SecureFile(), std::to_string(ticks), nullptr, false);
    gSecure.lastStored = ticks;
}
} // namespace

DateTime Clock::LocalNow() {
    Source s;
    {
        std::lock_guard lock(gMutex);
        // Copied under the lock but called outside it, so a source may itself use these clocks
        // without deadlock.
        s = gLocalSource;
    }
    if (s) {
        DateTime t = s();
        return DateTime(t.Ticks(), DateTime::Kind::Local);
    }
    return SystemLocalNow();
}

DateTime Clock::UtcNow() {
    return LocalNow().ToUniversalTime();
}

void Clock::SetLocalSource(Source source) {
    std::lock_guard lock(gMutex);
    gLocalSource = std::move(source);
}

DateTime SecureClock::Now() {
    Clock::Source s;
    {
        std::lock_guard lock(gMutex);
        s = gSecureSource;
    }
    if (s) return DateTime(s().Ticks(), DateTime::Kind::Local);

    // Taken before the lock, because LocalNow locks the same non-recursive mutex.
    DateTime device = Clock::LocalNow();
    std::lock_guard lock(gMutex);
    if (!gSecure.started) {
        int64_t stored = 0;
        std::ifstream in(SecureFile());
        if (in) in >> stored;
        gSecure.started = true;
        // With 12:00 stored and the device set back to 09:00, time resumes from 12:00. A missing
        // file leaves stored at 0, so the device time wins.
        gSecure.baseTicks = std::max(stored, device.Ticks());
        gSecure.baseSteady = std::chrono::steady_clock::now();
        gSecure.lastStored = stored;
    }
    auto elapsed = std::chrono::steady_clock::now() - gSecure.baseSteady;
    int64_t ticks =
        gSecure.baseTicks + std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * 10;
    ticks = std::max(ticks, gSecure.lastGiven);
    gSecure.lastGiven = ticks;
    // Limits file writes to one per ten seconds of clock time; Persist stores the remainder.
    if (ticks - gSecure.lastStored >= 10 * kTicksPerSecond) StoreLocked(ticks);
    return DateTime(ticks, DateTime::Kind::Local);
}

void SecureClock::SetSource(Clock::Source source) {
    std::lock_guard lock(gMutex);
    gSecureSource = std::move(source);
}

void SecureClock::Reset() {
    std::lock_guard lock(gMutex);
    gSecure = SecureState{};
}

void SecureClock::Persist() {
    std::lock_guard lock(gMutex);
    if (gSecure.started && gSecure.lastGiven > gSecure.lastStored) StoreLocked(gSecure.lastGiven);
}

} // namespace quokka::engine
