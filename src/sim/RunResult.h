#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quokka::sim {

// The player's state as a run's summary reports it at its start or end.
struct PlayerState {
    double coins = 0, cash = 0;
    int balls = 0, chances = 0, gauge = 0, level = 0, loginDays = 0;
};

// One row of a run's per-minute series.
struct MinuteRow {
    int minute = 0;
    double coins = 0, cash = 0;
    int balls = 0, chances = 0, gauge = 0, fever = 0, drops = 0;
};

// What one `quokka run` of a player reported: its summary JSON and its series,
// read into the figures the study keeps.
struct RunResult {
    std::optional<PlayerState> start, end;
    int64_t drops = 0;
    int64_t coinsEarned = 0;
    double cashEarned = 0;
    int fevers = 0, videos = 0, regenerated = 0, tasks = 0, luckySpins = 0;
    double noBallSeconds = 0;
    int gameDaysPassed = 0;
    std::vector<std::string> capsHit;
    std::map<int, int> spins;         // by slot reward id
    std::map<int, int> holeHits;      // coin and cash balls, by the hole's ratio
    std::map<int, int64_t> holeCoins; // coins paid, by ratio, where the summary tells them
    std::map<std::string, int> videosByKind;
    int windfallHoles = 0, basket = 0, catchAll = 0;
    std::string summary; // the summary, without figures of the machine's speed
    std::vector<MinuteRow> series;

    // Reads a summary JSON; false with a reason when it is not a run summary.
    bool ParseSummary(const std::string& text, std::string& error);
    // Reads a series CSV (a header row naming the columns, then one row a minute).
    bool ParseSeries(const std::string& text, std::string& error);
};

} // namespace quokka::sim
