#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace quokka::app {

class ScriptedPlayer;

// What a run did, as its summary tells it.
struct RunSummary {
    double gameSeconds = 0;
    int64_t frames = 0;
    double framesPerSecond = 0;
    int ballsOnBoard = 0; // every ball that entered the board, dropped or popped
    int dropTaps = 0;
    int64_t coinsEarned = 0;
    double cashEarned = 0;
    std::map<int, int> slotSpins; // by reward id
    int feverModes = 0;
    int videosWatched = 0;
    int interstitials = 0;
    int tasksClaimed = 0;
    int luckySpins = 0;
    int statsQueued = 0;
    int statsDelivered = 0;
    std::map<std::string, int> actions;

    std::string Text() const;
    std::string Json() const;
};

// Watches the game from outside, frame by frame, the way a tester beside the
// player would: balls appearing, the wallet, the slot machine, fever mode.
class RunObserver {
public:
    // Reads the starting balances; call once the game scene is up.
    void Frame();
    RunSummary Finish(const ScriptedPlayer& player, double gameSeconds, int64_t frames, double wallSeconds);
    // Records this run queued that have not reached the statistics server yet.
    int StatsPending() const { return (mQueuedNow - mQueuedStart) - (mDeliveredNow - mDeliveredStart); }

private:
    bool mStarted = false;
    bool mStatsStarted = false;
    int mQueuedStart = 0, mDeliveredStart = 0, mQueuedNow = 0, mDeliveredNow = 0;
    int64_t mCoinStart = 0;
    double mCashStart = 0;
    int64_t mCoinNow = 0;
    double mCashNow = 0;
    std::set<int> mBalls;
    bool mSpinning = false;
    bool mFever = false;
    RunSummary mSummary;
};

} // namespace quokka::app
