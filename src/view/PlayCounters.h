#pragma once
#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

namespace quokka::view {

// What happened in the game while it was watched, counted from outside frame by frame the way a
// tester beside the player would: balls appearing and where they go, the wallet, the slot
// machine, fever mode, the videos, the daily caps, the statistics records. One instance watches
// the launches of a run in a row (`run --sessions`) and adds them up, so it lives across them.
//
// The board tells one watcher where its balls end (board::BallObj::sOnEnd): an instance holds
// that hook from its construction to its destruction, so only one may live at a time. The hook
// is not a launch's state: a session's reset (engine::ProcessState) leaves it alone, and it is
// the destructor that takes it away again.
class PlayCounters {
public:
    // What a rewarded video was watched for: the free-step panel's balls, the slot reward
    // panel's extra chances, or anything else (the lucky spin's wheel).
    enum class VideoKind { FreeStep, Chance, Other };

    // The player's counters at one moment.
    struct State {
        int64_t coins = 0;
        double cash = 0;
        int balls = 0; // steps left to drop
        int chances = 0;
        int gauge = 0; // the windfall gauge, 0 to 10: fever mode when full
        int level = 0;
        int loginDays = 0;
        int videoGrantsLeft = 0; // free-step videos left today
    };

    // What the game did since the counters were made, every launch they watched added up.
    struct Counts {
        // Balls on the board when the last launch watched ended.
        int ballsOnBoard = 0;
        // Every ball that was in the board's list, dropped or popped from a reward; once in a
        // launch (a ball the next launch restores from the save counts again).
        int64_t ballsEntered = 0;
        // Drops, paid or free: what the stored throw count grew by while watched.
        int64_t drops = 0;
        // The balls that ended, by kind, each once whatever else it touched on its way out.
        int64_t coinBalls = 0, cashBalls = 0;
        // Where they ended: a hole, by the ratio it paid (0 and below is the windfall hole), ...
        std::map<int, int64_t> holesByRatio;
        int64_t windfallHoles = 0; // ... of those, the coin balls in a windfall hole
        int64_t basket = 0, catchAll = 0;
        // The main slot machine's spins, by the reward id each drew, counted when a spin starts.
        std::map<int, int64_t> slotSpins;
        std::vector<int> slotWeights; // the slot table's weights, by reward id - 1, as first read
        int64_t feverModes = 0;       // fever modes started
        // Lucky spins the wheel made, free or by video: what the stored spins left fell by.
        // Taps that did nothing (the wheel already turning) are not among them.
        int64_t luckySpins = 0;
        // Rewarded videos and interstitials the ad network showed.
        int64_t videosWatched = 0;
        // The same videos by what they were watched for: they add up to videosWatched.
        int64_t videosFreeStep = 0, videosChance = 0, videosOther = 0;
        int64_t interstitials = 0;
        // Balls the main menu's timer gave back since the counters were made. The game keeps
        // that count for the process, not the launch, so every launch of a run adds to it.
        int64_t regeneratedBalls = 0;
        // Game seconds on the main screen with no ball to drop and no fever mode.
        double noBallSeconds = 0;
        // Game days on which a daily limit was reached, each at most once a day: the free-step
        // videos ran out, every daily task was claimed, the rating prompt passed its limit.
        int videoCapDays = 0;
        int taskCapDays = 0;
        int ratingCapDays = 0;
        // Statistics records queued while watched, and how many of them reached the server.
        // Records left from before go out first: only deliveries beyond them count.
        int64_t statsQueued = 0;
        int64_t statsDelivered = 0;
    };

    PlayCounters();
    ~PlayCounters();
    PlayCounters(const PlayCounters&) = delete;
    PlayCounters& operator=(const PlayCounters&) = delete;

    // Reads the stored player as the start, before the first start-up changes it (a new game
    // day); call once the first session is open. Without it the start is the state first seen
    // in the game.
    void BeforeStart();
    // Call after each frame with the frame's game seconds (0 for frames the player is away).
    void Frame(double seconds = 0);
    // The launch is quitting: reads it a last time and closes its own counts (its balls, its
    // ad network's videos).
    void EndSession();

    // The state at the start, and as last read.
    const State& Start() const { return mStart; }
    const State& Now() const { return mNow; }
    // The state now, read afresh.
    const State& Latest() {
        Capture();
        return mNow;
    }
    // The counts so far, the launch under way included.
    Counts Totals() const;
    int64_t Drops() const { return mCounts.drops; }
    bool InFever() const { return mFever; }
    // Records queued while watched that have not reached the statistics server yet.
    int64_t StatsPending() const;

private:
    // The player's counters now, when the game is up.
    static bool ReadState(State& out);
    // The kind of a video that starts now, by the panel in front that offers one.
    static VideoKind VideoOnScreen();
    void Capture();

    bool mStarted = false;
    // The store's generation at the last capture.
    uint64_t mSeenGeneration = UINT64_MAX;
    bool mStatsStarted = false;
    int64_t mQueuedStart = 0, mDeliveredStart = 0, mQueuedNow = 0, mDeliveredNow = 0;
    State mStart, mNow;
    std::unordered_set<int> mBalls;      // this launch's
    std::unordered_set<int> mEndedBalls; // this launch's
    int mThrowCount = -1;
    int mLuckySpinsLeft = -1;
    bool mVideoCapSeen = false, mTaskCapSeen = false, mRatingCapSeen = false;
    bool mSpinning = false;
    bool mFever = false;
    int64_t mRegeneratedStart = 0;
    int64_t mVideosBase = -1, mInterstitialsBase = -1, mVideosNow = 0, mInterstitialsNow = 0;
    Counts mCounts;
};

} // namespace quokka::view
