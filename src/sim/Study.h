#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cli/ExitCode.h"
#include "sim/Profile.h"

namespace quokka::sim {

struct StudyOptions {
    int players = 10;
    int days = 3;
    double paidShare = 0;
    double veteranShare = 0; // share of installs that start as players of the earlier version
    std::string profile =
        "steady";        // a name or file, or several comma-separated: the players take them in turn
    std::string dataDir; // the packaged data the game reads (QUOKKA_DATA); empty: the default
    uint64_t seed = 1;
    int jobs = 0; // 0: one per core
    std::string out = "sim-out";
    bool csv = false;
    int shard = 1, shards = 1; // the shard-th of `shards` slices of the players
    std::string startDate = "2027-01-04";
    int fps = 0;              // 0: the run's own default
    bool keepPlayers = false; // keep each player's data directory
    // Where the installs play when they are not kept; empty: /dev/shm when it has room.
    std::string scratch;
    bool progress = true;
    std::string binary; // the quokka program; empty: this one
    std::string tuning; // a JSON file of game constants the runs play with; empty: the game's own
};

// Which of the agreed `run` options the program offers (an older build has fewer).
struct RunFeatures {
    bool start = false, player = false, series = false;
    bool veteran = false; // not in Text(): the studies stored before it knew of it stay the same
    std::string Text() const;
};
RunFeatures ProbeRun(const std::string& binary);

// The data directory a study plays: --data, else the packaged data.
std::string StudyDataDir(const StudyOptions& o);

// The directory a study in `out` plays its installs in under `base` (the same for the same
// study, so that a study started again clears what a killed one left there).
std::string ScratchDir(const std::string& base, const std::string& out);

// The path of the running program.
std::string SelfPath();

// Runs (or continues) a study into options.out: results.sqlite, report.html and, with
// csv, csv/. Returns the program's exit code; error holds the reason when it is not 0.
cli::ExitCode RunStudy(const StudyOptions& options, std::string& error);

// Plays the study twice, on a and b (each a data directory, or a tuning file played on the
// options' data), into out/a and out/b, and writes one report of both with their differences.
cli::ExitCode RunCompare(StudyOptions options, const std::string& a, const std::string& b,
                         std::string& error);

// The parameters that make a study what it is (stored in its database).
std::map<std::string, std::string> StudyParams(const StudyOptions& o, const std::vector<Profile>& profiles);

// Whether a player of the study is a player of the earlier version; its seed decides.
bool IsVeteran(uint64_t playerSeed, double veteranShare);

// The players of the shard-th of `shards` slices of a study of n players.
std::vector<int> ShardPlayers(int n, int shard, int shards);

} // namespace quokka::sim
