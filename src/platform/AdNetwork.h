#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quokka::platform {

// The ad mediation network as the game sees it: banner, interstitial and rewarded
// video units that take time to initialise and load, may find no ad (fill rate),
// stay up for a while when shown, and report everything as events on a thread of
// the network's own. Its delays run on a clock of its own, real by default; with
// a manual clock tests move it with AdvanceTime and the events still arrive from
// the network's thread.
class AdNetwork {
public:
    enum ErrorCode {
        kErrorNoFill = 204,
        kErrorNotInitialised = -5,
        kErrorDisplayFailed = -23,
        kErrorNotReady = -24,
    };
    enum class BannerPosition { BottomCenter, TopCenter };

    struct Settings {
        double initSeconds = 1.5;
        double loadSeconds = 2.0;
        // Chance that a load (or a banner refresh) finds an ad; 0 runs a session with no fill.
        double fillRate = 0.9;
        // How long a shown interstitial or rewarded video stays up when watched through.
        double interstitialSeconds = 5.0;
        double rewardedSeconds = 15.0;
        // Chance that a viewer watches a rewarded video through and earns the reward.
        double rewardChance = 1.0;
        // When the reward event comes, relative to the hidden event (negative: before it).
        double rewardOffset = -0.5;
        // A viewer who does not watch through closes after this part of the video.
        double earlyCloseFraction = 0.4;
        double displayFailureRate = 0.0;
        // Chance that a shown ad is clicked, halfway through.
        double clickRate = 0.0;
        double bannerRefreshSeconds = 30.0;
        std::string rewardLabel = "coins";
        int rewardAmount = 1;
        // 0 draws a seed from the device.
        uint64_t seed = 0;
        // The delays wait for AdvanceTime instead of the real clock.
        bool manualClock = false;
    };

    using UnitEvent = std::function<void(const std::string& adUnit)>;
    using ErrorEvent = std::function<void(const std::string& adUnit, int errorCode)>;
    using RewardEvent = std::function<void(const std::string& adUnit, const std::string& label, int amount)>;

    struct InterstitialListener {
        UnitEvent loaded;
        ErrorEvent loadFailed;
        UnitEvent displayed;
        ErrorEvent failedToDisplay;
        UnitEvent clicked;
        UnitEvent hidden;
    };
    struct RewardedListener {
        UnitEvent loaded;
        ErrorEvent loadFailed;
        UnitEvent displayed;
        ErrorEvent failedToDisplay;
        UnitEvent clicked;
        UnitEvent hidden;
        RewardEvent rewardReceived;
    };
    struct BannerListener {
        UnitEvent loaded;
        ErrorEvent loadFailed;
        UnitEvent clicked;
    };

    static AdNetwork& Instance();
    // Stops the network's thread and forgets units, listeners and settings (tests, restart).
    static void Reset();

    // Takes effect for delays and draws made afterwards; the clock kind only before first use.
    void Configure(const Settings& settings);
    Settings GetSettings() const;

    void SetSdkKey(const std::string& key);
    // Starts initialisation; IsInitialized turns true after initSeconds (never without a key).
    void Initialize();
    bool IsInitialized() const;

    // Creates the unit's banner (hidden until shown); it loads, then refreshes periodically.
    void CreateBanner(const std::string& adUnit, BannerPosition position);
    void ShowBanner(const std::string& adUnit);
    void HideBanner(const std::string& adUnit);
    bool IsBannerVisible(const std::string& adUnit) const;

    // Starts a load; a loaded or load-failed event follows. Ignored while the unit
    // is loading, ready or showing.
    void LoadInterstitial(const std::string& adUnit);
    bool IsInterstitialReady(const std::string& adUnit) const;
    // Shows the loaded ad; hidden or failed-to-display follows.
    void ShowInterstitial(const std::string& adUnit);
    void LoadRewardedAd(const std::string& adUnit);
    bool IsRewardedAdReady(const std::string& adUnit) const;
    void ShowRewardedAd(const std::string& adUnit);

    // Listeners get every event of their format in the order added; the id removes one.
    int AddInterstitialListener(InterstitialListener listener);
    int AddRewardedListener(RewardedListener listener);
    int AddBannerListener(BannerListener listener);
    // Once it returns, the listener is not running and never runs again.
    void RemoveListener(int id);

    // Seconds on the network's clock since it started.
    double Now() const;
    // Manual clock: moves it on and waits until every event due by then has been delivered.
    void AdvanceTime(double seconds);
    // Waits until every event due now has been delivered.
    void WaitIdle();

    // Rewarded videos and interstitials put on screen so far.
    int RewardedShown() const;
    // True while an interstitial or rewarded video covers the screen.
    bool IsFullScreenShowing() const;
    // Seconds of the full-screen ad's planned length still to run (0 when none shows).
    double FullScreenSecondsLeft() const;
    bool FullScreenRewarded() const;
    int InterstitialShown() const;
    // Loads requested for the unit so far, filled or not.
    int LoadRequests(const std::string& adUnit) const;

    ~AdNetwork();

private:
    enum class UnitState { Empty, Loading, Ready, Showing };
    enum class Format { Interstitial, Rewarded };
    struct Unit {
        UnitState state = UnitState::Empty;
        int loads = 0;
    };
    struct Banner {
        bool visible = false;
        BannerPosition position = BannerPosition::BottomCenter;
    };
    struct Scheduled {
        double at;
        uint64_t seq;
        std::function<void()> run;
        bool operator>(const Scheduled& o) const { return at != o.at ? at > o.at : seq > o.seq; }
    };

    AdNetwork() = default;
    void Stop();
    // Caller holds mMutex.
    void ScheduleLocked(double delay, std::function<void()> run);
    double NowLocked() const;
    bool DrawLocked(double chance);
    void EnsureThreadLocked();
    void ThreadMain();
    void Load(Format format, const std::string& adUnit);
    void Show(Format format, const std::string& adUnit);
    bool IsReady(Format format, const std::string& adUnit) const;
    void BannerAttempt(const std::string& adUnit);
    std::map<std::string, Unit>& Units(Format format) {
        return format == Format::Rewarded ? mRewarded : mInterstitials;
    }
    const std::map<std::string, Unit>& Units(Format format) const {
        return format == Format::Rewarded ? mRewarded : mInterstitials;
    }
    template <class L, class F> void Deliver(std::vector<std::pair<int, L>>& listeners, const F& call);
    template <class F> void DeliverUnit(Format format, const F& call);

    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    Settings mSettings;
    int mShown[4] = {};
    std::mt19937_64 mRng;
    bool mSeeded = false;
    std::thread mThread;
    bool mStopping = false;
    bool mBusy = false;
    bool mStarted = false;
    bool mManual = false;
    double mManualNow = 0;
    double mManualTarget = 0;
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
    std::priority_queue<Scheduled, std::vector<Scheduled>, std::greater<>> mQueue;
    uint64_t mSeq = 0;

    std::string mKey;
    bool mInitStarted = false;
    bool mInitialized = false;
    std::map<std::string, Unit> mInterstitials, mRewarded;
    std::map<std::string, Banner> mBanners;
    bool mFullScreenShowing = false;
    bool mFullScreenRewarded = false;
    double mFullScreenEnds = 0;

    // Held while listeners run, so removal can wait for a running one; recursive so
    // that a listener may add or remove listeners.
    std::recursive_mutex mDeliverMutex;
    std::vector<std::pair<int, InterstitialListener>> mInterstitialListeners;
    std::vector<std::pair<int, RewardedListener>> mRewardedListeners;
    std::vector<std::pair<int, BannerListener>> mBannerListeners;
    int mNextListener = 0;
};

} // namespace quokka::platform
