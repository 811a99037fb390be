#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quokka::sim {

// A small deterministic random source (SplitMix64): the same seed gives the same
// schedules on every machine, so shards and the whole study agree.
class SplitMix {
public:
    explicit SplitMix(uint64_t seed) : mState(seed) {}
    uint64_t Next();
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // Uniform integer in lo..hi, both included.
    int Int(int lo, int hi);

private:
    uint64_t mState;
};

// The seed of one player of a study; it depends only on the study's seed and the
// player's index.
uint64_t PlayerSeed(uint64_t studySeed, int player);
// The seed of one session of a player.
uint64_t SessionSeed(uint64_t playerSeed, int sessionNumber);

struct PlannedSession {
    int day = 0;
    int index = 0;      // within the day
    int64_t offset = 0; // seconds from the study's start (midnight of day 0)
    int seconds = 0;    // length of the sitting
};

// How a kind of player plays: sittings a day, their lengths and hours, and the
// scripted player's behaviour passed to each run.
struct Profile {
    std::string name;
    int sessionsMin = 3, sessionsMax = 3;
    double minutesMin = 10, minutesMax = 10;
    std::vector<double> hours; // preferred hours of the day, 0 to 24
    double jitterMinutes = 0;
    nlohmann::json player = nlohmann::json::object();

    // Reads a profile: a name ("casual") looked up as <dataDir>/sim/<name>.json, or a
    // file path. False with a reason.
    static bool Load(const std::string& nameOrFile, const std::string& dataDir, Profile& out,
                     std::string& error);
    static bool FromJson(const nlohmann::json& j, Profile& out, std::string& error);

    // The sittings of one player over the given days, in time order, never
    // overlapping and never crossing midnight.
    std::vector<PlannedSession> Schedule(uint64_t playerSeed, int days) const;
};

// "2027-01-04" (or with a time) as seconds since 1970-01-01 00:00, as local time
// without a zone; false if it does not read.
bool ParseDate(const std::string& text, int64_t& seconds);
// Seconds since 1970 as "YYYY-MM-DD HH:MM:SS".
std::string FormatDate(int64_t seconds);

} // namespace quokka::sim
