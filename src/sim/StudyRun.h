#pragma once
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "cli/ExitCode.h"
#include "sim/Profile.h"
#include "sim/Results.h"
#include "sim/Study.h"

namespace quokka::sim {

// What a study plays with, settled before its first player.
struct StudySetup {
    std::string data;       // the data directory played
    std::string binary;     // the program each sitting runs
    std::string campaign;   // the campaign file of paid installs
    std::string playerFile; // the scripted player every run reads
    // With several profiles (--profile casual,steady), the player i plays profiles[i % n],
    // its scripted player from playerFiles[i % n]; `profile` is the first.
    std::vector<Profile> profiles;
    std::vector<std::string> playerFiles;
    std::string tuning;     // the game constants changed (a JSON object), empty for none
    std::string tuningFile; // where the runs read them ($QUOKKA_TUNING)
    Profile profile;
    int64_t epoch = 0; // the device time of the first day's midnight
    RunFeatures features;
};

// The players of this shard still to play, and how they are played.
struct PlayerPlan {
    std::vector<int> pending;   // not stored yet
    int shardTotal = 0;         // all the players of the shard, stored or not
    int jobs = 1;               // players played at once
    int64_t plannedSeconds = 0; // the game time of the pending players' sittings
    int plannedSittings = 0;    // and their number
};

// Plays the pending players on worker threads, each player's sittings one after the other
// in its own install, and stores each player once all its sittings are played. The first
// failure stops the study, as does SIGINT or SIGTERM.
class StudyRun {
public:
    // The installs play in `scratch`, or in OUT/players when it is empty.
    StudyRun(const StudyOptions& o, const StudySetup& setup, const PlayerPlan& plan, Results& db,
             const std::string& scratch);

    // 0 once every worker has ended, or the first failure's exit code with its reason.
    cli::ExitCode Play(std::string& error);
    // Whether the study stopped before its last player.
    static bool Stopped();

private:
    void Work(size_t w);
    bool PlayPlayer(size_t w, int index);
    std::vector<std::string> RunArgs(const PlayerRecord& rec, const std::filesystem::path& dir,
                                     const SessionRecord& s) const;
    bool PlaySession(size_t w, const PlayerRecord& rec, const std::filesystem::path& dir, int number,
                     SessionRecord& s);
    bool Store(const PlayerRecord& rec);
    void KeepFailed(const std::filesystem::path& dir, int index) const;
    void Fail(cli::ExitCode code, const std::string& why);
    void FailLocked(cli::ExitCode code, const std::string& why);
    void Watch();
    void PrintProgress(bool last) const;

    const StudyOptions& mO;
    const StudySetup& mSetup;
    const PlayerPlan& mPlan;
    Results& mDb;
    const std::string mScratch;
    const std::filesystem::path mInstalls;
    const bool mTty;                          // a terminal: one progress line written over
    std::vector<std::atomic<pid_t>> mRunning; // each worker's run, 0 between runs
    std::atomic<int> mWorkersLeft;
    std::chrono::steady_clock::time_point mT0;
    std::atomic<size_t> mNext{0};
    std::atomic<int> mPlayersDone{0};
    std::atomic<int> mSittingsDone{0};
    std::atomic<int64_t> mGameSecondsDone{0};
    std::atomic<int64_t> mPlannedDone{0};
    std::mutex mMutex; // the database and the first failure
    cli::ExitCode mExitCode = cli::ExitCode::Done;
    std::string mFirstError;
};

} // namespace quokka::sim
