#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "view/PlayCounters.h"

namespace quokka::run {

class ScriptedPlayer;

// The player's counters at one moment.
using GameState = view::PlayCounters::State;

// What a run did, as its summary tells it.
struct RunSummary {
    std::string options; // the seed and options as a JSON object, echoed
    double gameSeconds = 0;
    int64_t frames = 0;
    double wallSeconds = 0;
    int sessions = 0;
    GameState start, end;
    view::PlayCounters::Counts counts; // what happened in the game
    int64_t coinsEarned = 0;
    double cashEarned = 0;
    int gameDays = 0;
    // From the scripted player's taps.
    int64_t tasksClaimed = 0;
    // From the game: spins the wheel made (counts.luckySpins).
    int64_t luckySpins = 0;
    std::map<std::string, int64_t> actions;

    std::string Text() const;
    std::string Json() const;
};

// Follows a run for its summary: the game's counters as the view keeps them, and the scripted
// player's taps. One observer follows every launch of a run (`--sessions`).
class RunObserver {
public:
    // Reads the stored player as the run's start; see view::PlayCounters::BeforeStart.
    void BeforeStart() { mCounters.BeforeStart(); }
    // Call after each frame with the frame's game seconds.
    void Frame(double seconds = 0) { mCounters.Frame(seconds); }
    // The session is quitting: its player's taps and the ad network's counts are added up.
    // Call it before Finish, also for a single session.
    void EndSession(const ScriptedPlayer& player);
    RunSummary Finish(double gameSeconds, int64_t frames, double wallSeconds) const;
    // Records this run queued that have not reached the statistics server yet.
    int64_t StatsPending() const { return mCounters.StatsPending(); }
    // The counters now, and the drops and fever so far.
    const GameState& Latest() { return mCounters.Latest(); }
    int64_t Drops() const { return mCounters.Drops(); }
    bool InFever() const { return mCounters.InFever(); }

private:
    view::PlayCounters mCounters;
    int mSessions = 0;
    int64_t mTasksClaimed = 0;
    std::map<std::string, int64_t> mActions;
};

} // namespace quokka::run
