#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace quokka::run {

class ScriptedPlayer;

// The player's counters at one moment.
struct GameState {
    int64_t coins = 0;
    double cash = 0;
    int balls = 0; // steps left to drop
    int chances = 0;
    int gauge = 0;
    int level = 0;
    int loginDays = 0;
    int videoGrantsLeft = 0;
};

// What a run did, as its summary tells it.
struct RunSummary {
    std::string options; // the seed and options as a JSON object, echoed
    double gameSeconds = 0;
    int64_t frames = 0;
    double wallSeconds = 0;
    int sessions = 0;
    GameState start, end;
    int ballsOnBoard = 0;     // on the board at the end
    int64_t ballsEntered = 0; // every ball that entered the board, dropped or popped
    int64_t drops = 0;
    int64_t coinBalls = 0, cashBalls = 0;
    std::map<int, int64_t> holesByRatio;
    int64_t windfallHoles = 0, basket = 0, catchAll = 0;
    int64_t coinsEarned = 0;
    double cashEarned = 0;
    std::map<int, int64_t> slotSpins; // by reward id
    std::vector<int> slotWeights;     // the table's weights, by id - 1
    int64_t feverModes = 0;
    int64_t videosWatched = 0;
    int64_t interstitials = 0;
    int64_t regeneratedBalls = 0;
    int64_t tasksClaimed = 0;
    int64_t luckySpins = 0;
    double noBallSeconds = 0;
    int gameDays = 0;
    int videoCapDays = 0;  // game days on which the free-step videos ran out
    int taskCapDays = 0;   // ... on which every daily task was claimed
    int ratingCapDays = 0; // ... on which the rating prompt reached its daily limit
    int64_t statsQueued = 0;
    int64_t statsDelivered = 0;
    std::map<std::string, int64_t> actions;

    std::string Text() const;
    std::string Json() const;
};

// Watches the game from outside, frame by frame, the way a tester beside the
// player would: balls appearing and where they go, the wallet, the slot machine,
// fever mode. One observer may watch several sessions (relaunches) in a row.
class RunObserver {
public:
    RunObserver();
    ~RunObserver();
    RunObserver(const RunObserver&) = delete;
    RunObserver& operator=(const RunObserver&) = delete;

    // Reads the stored player as the run's start, before the first start-up changes it
    // (a new game day); call once the first session is open. Without it the start is the
    // state first seen in the game.
    void BeforeStart();
    // Call after each frame with the frame's game seconds.
    void Frame(double seconds = 0);
    // The session is quitting: its player's taps and the ad network's counts are added up.
    // Call it before Finish, also for a single session.
    void EndSession(const ScriptedPlayer& player);
    RunSummary Finish(double gameSeconds, int64_t frames, double wallSeconds);
    // Records this run queued that have not reached the statistics server yet.
    int64_t StatsPending() const;
    // The player's counters now, when the game is up.
    static bool ReadState(GameState& out);
    // The counters now, and the drops and fever so far.
    const GameState& Latest() {
        Capture();
        return mNow;
    }
    int64_t Drops() const { return mSummary.drops; }
    bool InFever() const { return mFever; }

private:
    void Capture();

    bool mStarted = false;
    // The store's generation at the last capture.
    uint64_t mSeenGeneration = UINT64_MAX;
    bool mStatsStarted = false;
    int64_t mQueuedStart = 0, mDeliveredStart = 0, mQueuedNow = 0, mDeliveredNow = 0;
    GameState mStart, mNow;
    std::unordered_set<int> mBalls;      // this session's
    std::unordered_set<int> mEndedBalls; // this session's
    int mThrowCount = -1;
    bool mVideoCapSeen = false, mTaskCapSeen = false, mRatingCapSeen = false;
    bool mSpinning = false;
    bool mFever = false;
    int64_t mRegeneratedStart = 0;
    int64_t mVideosBase = -1, mInterstitialsBase = -1, mVideosNow = 0, mInterstitialsNow = 0;
    RunSummary mSummary;
};

} // namespace quokka::run
