#pragma once
#include <cstdint>
#include <string>

#include "engine/base/DateTime.h"

namespace quokka::session {

// The game time of a headless session: the device's clock, its boot-time clock and boot
// id follow the frames, not the wall clock. The simulated device is kept in the data
// directory ("session_clock"), so a later run on it continues the same device: the
// boot-time clock has advanced by the time that passed on the device clock since the
// last run ended (a phone that was not rebooted).
class SessionClock {
public:
    // The device clock starts at `start` (local time). Reads the stored device of `dir`.
    void Open(const std::string& dir, engine::DateTime start);
    // Makes this the clock every part of the program reads.
    void Install();
    // Gives the clocks back to the system.
    static void Uninstall();
    // Game time moves on (a frame, or time with the game closed).
    void Advance(double seconds);
    // Stores the simulated device for the next run.
    bool Save(std::string& error) const;

    engine::DateTime Now() const { return mNow; }
    int64_t BootTicks() const { return mBootTicks; }
    const std::string& BootId() const { return mBootId; }
    static std::string FileIn(const std::string& dir);
    // The device time the last run on `dir` ended at; 0 when none is stored.
    static int64_t StoredEnd(const std::string& dir);

private:
    std::string mDir;
    engine::DateTime mNow;
    int64_t mBootTicks = 0;
    std::string mBootId;
    double mCarry = 0; // fractions of a tick
};

} // namespace quokka::session
