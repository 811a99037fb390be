#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/Profile.h"
#include "sim/RunResult.h"

struct sqlite3;

namespace quokka::sim {

// One sitting of a player as the study keeps it.
struct SessionRecord {
    PlannedSession plan;
    std::string start; // the device time the run started at
    uint64_t seed = 0;
    RunResult run;
    double wallSeconds = 0, cpuSeconds = 0;
};

// Everything one player did over the study; written in one transaction.
struct PlayerRecord {
    int player = 0;
    uint64_t seed = 0;
    std::string profile;
    bool paid = false;
    bool veteran = false; // starts as a player of the earlier version
    int days = 0;
    std::vector<SessionRecord> sessions;
    double cashTarget = 0, coinTarget = 0; // the study's cash-out targets
};

// The cash-out targets of the money screens and the shares of them the study marks.
constexpr double kCashTarget = 150;
constexpr double kCoinTarget = 100'000'000;
// The cash-out targets of a study: the tuning's (a JSON object, "" for none), else the above.
void TuningTargets(const std::string& tuning, double& cash, double& coins);
inline const std::vector<double>& TargetShares() {
    static const std::vector<double> shares{0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0};
    return shares;
}

// OUT/results.sqlite: the study's parameters, its players, player-days, sessions,
// slot outcomes, hole hits, videos, per-minute series and cash-out targets reached.
class Results {
public:
    Results() = default;
    ~Results();
    Results(const Results&) = delete;
    Results& operator=(const Results&) = delete;

    // Opens (creating the tables when new) the database; false with a reason.
    bool Open(const std::string& path, std::string& error);
    void Close();
    sqlite3* Handle() const { return mDb; }

    // Records the study's parameters, or checks them against those stored: a study is
    // continued only with the same parameters, but for more players or more days.
    bool CheckStudy(const std::map<std::string, std::string>& params, std::string& error);
    std::map<std::string, std::string> Study() const;
    // Players whose results are complete over at least `days` days.
    std::set<int> DonePlayers(int days = 0) const;
    // Writes one player's rows in one transaction, in place of the rows it had (a study grown
    // by days plays its players again from their install); false (nothing written) on failure.
    bool WritePlayer(const PlayerRecord& p, std::string& error);
    // Writes every table as OUT/csv/<table>.csv.
    bool ExportCsv(const std::string& dir, std::string& error) const;
    // Every table except the wall-clock timings, rows sorted, as text: two studies
    // with equal dumps hold the same results.
    std::string Dump() const;

    // Joins the databases of several shards of one study into this (new) one. Every shard of
    // the split must be there, once, with all its players; with `partial` what is there is
    // joined and `note` says what is not (it is stored as the study's "partial").
    enum class Gaps { Refuse, Allow };
    bool Merge(const std::vector<std::string>& inputs, Gaps gaps, std::string& note, std::string& error);

    static const std::vector<std::string>& Tables();

private:
    bool Exec(const std::string& sql, std::string& error) const;
    sqlite3* mDb = nullptr;
};

} // namespace quokka::sim
