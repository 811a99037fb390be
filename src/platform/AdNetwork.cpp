/*
 * Simulates an ad network in the process: requests change a unit's state under mMutex and put
 * timed events in a queue, which one background thread runs in time order. Events reach the
 * listeners from that thread, with mDeliverMutex held and mMutex free, so a listener may call back
 * into the network. Code holding mMutex must therefore schedule an event and not deliver it
 * directly. A caller sets the key, initialises, waits until that has finished, loads a unit and
 * then shows it.
 */
#include "platform/AdNetwork.h"

#include <algorithm>

#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"

namespace quokka::platform {
namespace {
std::mutex gInstanceMutex;
// Built on first use, so it is ready even for a caller that runs during static initialisation.
std::unique_ptr<AdNetwork>& Slot() {
    static std::unique_ptr<AdNetwork> instance;
    return instance;
}
} // namespace

// The mutex covers finding or creating the object, not its use: the reference is good only until
// the next Reset, which destroys the object behind it.
AdNetwork& AdNetwork::Instance() {
    std::lock_guard lock(gInstanceMutex);
    auto& slot = Slot();
    if (!slot) slot.reset(new AdNetwork());
    return *slot;
}

void AdNetwork::Reset() {
    // Stopped before it is replaced: its thread may still be asking for the instance.
    Instance().Stop();
    std::lock_guard lock(gInstanceMutex);
    Slot().reset(new AdNetwork());
}

AdNetwork::~AdNetwork() {
    Stop();
}

// Ends the thread and drops the events still queued. It can run twice, from Reset and then from
// the destructor; the second time the thread is no longer joinable and nothing is left to do.
void AdNetwork::Stop() {
    {
        // The flag changes under the lock so that the thread cannot test it, miss the notification
        // and then sleep.
        std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    mIdle.notify_all();
    // A thread cannot join itself, so a call from a listener only sets the flag.
    if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id()) mThread.join();
}

void AdNetwork::Configure(const Settings& settings) {
    std::lock_guard lock(mMutex);
    mSettings = settings;
    // Once the thread runs, queued times are measured on the current clock, so its kind stays
    // fixed.
    if (!mStarted) mManual = settings.manualClock;
    // Each call with a nonzero seed restarts the random sequence, even with the same seed; 0
    // leaves the generator where it is.
    if (settings.seed != 0) {
        mRng.seed(settings.seed);
        mSeeded = true;
    }
}

AdNetwork::Settings AdNetwork::GetSettings() const {
    std::lock_guard lock(mMutex);
    return mSettings;
}

double AdNetwork::NowLocked() const {
    if (mManual) return mManualNow;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
}

double AdNetwork::Now() const {
    std::lock_guard lock(mMutex);
    return NowLocked();
}

bool AdNetwork::DrawLocked(double chance) {
    if (chance <= 0) return false;
    if (chance >= 1) return true;
    if (!mSeeded) {
        mRng.seed(std::random_device{}());
        mSeeded = true;
    }
    return std::uniform_real_distribution<double>(0, 1)(mRng) < chance;
}

// The thread starts with the first scheduled event. mStarted is never cleared, so an object starts
// at most one thread.
void AdNetwork::EnsureThreadLocked() {
    if (mStarted || mStopping) return;
    mStarted = true;
    mThread = std::thread(&AdNetwork::ThreadMain, this);
}

void AdNetwork::ScheduleLocked(double delay, std::function<void()> run) {
    if (mStopping) return;
    EnsureThreadLocked();
    // The sequence number settles equal times: events due at the same moment run in the order they
    // were scheduled.
    mQueue.push({NowLocked() + std::max(0.0, delay), mSeq++, std::move(run)});
    mWake.notify_all();
}

// Runs due events one at a time, looking at the queue afresh after each. With a manual target of 5
// and events at 2 and 4, an event that the first one schedules with delay 1 lands at 3 and runs
// before the one at 4; then the clock moves on to 5.
void AdNetwork::ThreadMain() {
    std::unique_lock lock(mMutex);
    while (!mStopping) {
        double horizon = mManual ? mManualTarget : NowLocked();
        if (!mQueue.empty() && mQueue.top().at <= horizon) {
            // The manual clock stands at each event's time while it is delivered, so
            // what a listener schedules counts from that moment.
            if (mManual) mManualNow = std::max(mManualNow, mQueue.top().at);
            // Copied because top gives only const access and pop destroys the entry.
            auto run = mQueue.top().run;
            mQueue.pop();
            // Marks the time when the event has left the queue but is still running, so WaitIdle
            // does not take an empty queue for finished work.
            mBusy = true;
            // Events lock mMutex themselves, and it is not recursive, so it has to be free while
            // they run.
            lock.unlock();
            run();
            lock.lock();
            mBusy = false;
            continue;
        }
        if (mManual) mManualNow = mManualTarget;
        mIdle.notify_all();
        // No real time makes a manual event due, so the thread sleeps until AdvanceTime, a new
        // event or Stop wakes it. A spurious wake is harmless, since the loop checks everything
        // again.
        if (mQueue.empty() || mManual) {
            mWake.wait(lock);
        } else {
            auto due = mStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(mQueue.top().at));
            // An event scheduled meanwhile also ends this wait, so one due sooner is not held up
            // by the later one.
            mWake.wait_until(lock, due);
        }
    }
    mIdle.notify_all();
}

// Must not be called from a listener: mBusy stays true until that listener returns, so the wait
// would never end. Events due later do not hold it up.
void AdNetwork::WaitIdle() {
    std::unique_lock lock(mMutex);
    mIdle.wait(lock, [this] {
        if (mStopping) return true;
        if (mBusy) return false;
        if (mManual && mManualNow < mManualTarget) return false;
        return mQueue.empty() || mQueue.top().at > (mManual ? mManualTarget : NowLocked());
    });
}

void AdNetwork::AdvanceTime(double seconds) {
    {
        std::lock_guard lock(mMutex);
        if (mManual && seconds > 0) {
            // The thread has caught up and nothing falls due before the new time: the
            // clock just moves, without waking the thread (a frame usually has nothing).
            bool caughtUp = !mBusy && mManualNow >= mManualTarget;
            // caughtUp is taken before this line, because once the target is raised the clock is
            // behind it.
            mManualTarget += seconds;
            // With the clock at 10 and the next event at 10.5, a step of 0.016 ends here at
            // 10.016, while a step of 1 passes the event and goes on to wake the thread. Before
            // the thread exists, nothing else would move the clock.
            if (!mStarted || (caughtUp && (mQueue.empty() || mQueue.top().at > mManualTarget))) {
                mManualNow = mManualTarget;
                return;
            }
        }
    }
    mWake.notify_all();
    WaitIdle();
}

template <class L, class F>
void AdNetwork::Deliver(std::vector<std::pair<int, L>>& listeners, const F& call) {
    // Held through the whole round, which makes RemoveListener on another thread wait until the
    // round is over.
    std::lock_guard lock(mDeliverMutex);
    // Listeners may add or remove entries while they run, which would invalidate iteration over
    // the live list. One added during the round first hears the next event.
    auto snapshot = listeners;
    for (auto& [id, listener] : snapshot) {
        // A listener removed by an earlier one during this delivery is skipped.
        if (std::none_of(listeners.begin(), listeners.end(), [id = id](auto& e) { return e.first == id; }))
            continue;
        // An exception leaving the network's thread would end the program; caught here, it also
        // does not keep the event from the remaining listeners.
        try {
            call(listener);
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("ad network: a listener threw: ") + e.what());
        } catch (...) {
            engine::Debug::LogError("ad network: a listener threw");
        }
    }
}

// The two listener types are unrelated structs, so call must be generic and use only fields that
// both have. Rewards go through Deliver directly for that reason.
template <class F> void AdNetwork::DeliverUnit(Format format, const F& call) {
    if (format == Format::Interstitial)
        Deliver(mInterstitialListeners, call);
    else
        Deliver(mRewardedListeners, call);
}

void AdNetwork::SetSdkKey(const std::string& key) {
    std::lock_guard lock(mMutex);
    mKey = key;
}

// Without a key it returns before mInitStarted is set, so a later call can still succeed once a
// key is given. No event reports completion; callers ask IsInitialized.
void AdNetwork::Initialize() {
    std::lock_guard lock(mMutex);
    if (mInitStarted) return;
    if (mKey.empty()) {
        engine::Debug::LogError("ad network: initialise called without an SDK key");
        return;
    }
    mInitStarted = true;
    ScheduleLocked(mSettings.initSeconds, [this] {
        // Runs later on the network's thread, after the outer lock is gone, so it takes the mutex
        // itself.
        std::lock_guard inner(mMutex);
        mInitialized = true;
    });
}

bool AdNetwork::IsInitialized() const {
    std::lock_guard lock(mMutex);
    return mInitialized;
}

void AdNetwork::Load(Format format, const std::string& adUnit) {
    std::lock_guard lock(mMutex);
    Unit& unit = Units(format)[adUnit];
    // Counted before any check, so refused and ignored requests are included.
    ++unit.loads;
    if (!mInitialized) {
        // Even an immediate refusal is queued, so the listener hears it on the network's thread.
        // The unit stays Empty and can be requested again after initialisation.
        ScheduleLocked(0, [this, format, adUnit] {
            DeliverUnit(format, [&](auto& l) {
                if (l.loadFailed) l.loadFailed(adUnit, kErrorNotInitialised);
            });
        });
        return;
    }
    if (unit.state != UnitState::Empty) return;
    unit.state = UnitState::Loading;
    // Drawn at the request, so a fill rate changed during the load affects only later loads.
    bool filled = DrawLocked(mSettings.fillRate);
    ScheduleLocked(mSettings.loadSeconds, [this, format, adUnit, filled] {
        {
            std::lock_guard inner(mMutex);
            // Set before the event goes out, so a listener can show the ad from loaded, or load
            // again from loadFailed.
            Units(format)[adUnit].state = filled ? UnitState::Ready : UnitState::Empty;
        }
        DeliverUnit(format, [&](auto& l) {
            if (filled && l.loaded) l.loaded(adUnit);
            if (!filled && l.loadFailed) l.loadFailed(adUnit, kErrorNoFill);
        });
    });
}

bool AdNetwork::IsReady(Format format, const std::string& adUnit) const {
    std::lock_guard lock(mMutex);
    auto& units = Units(format);
    // Looked up with find, so asking about an unknown unit does not create it.
    auto it = units.find(adUnit);
    return it != units.end() && it->second.state == UnitState::Ready;
}

int AdNetwork::RewardedShown() const {
    std::lock_guard lock(mMutex);
    return mShown[static_cast<int>(Format::Rewarded)];
}

bool AdNetwork::IsFullScreenShowing() const {
    std::lock_guard lock(mMutex);
    return mFullScreenShowing;
}

double AdNetwork::FullScreenSecondsLeft() const {
    std::lock_guard lock(mMutex);
    // Counts down the planned length even if the viewer will leave early: a 15 second video closed
    // at 6 drops from 9 straight to 0.
    return mFullScreenShowing ? std::max(0.0, mFullScreenEnds - NowLocked()) : 0.0;
}

bool AdNetwork::FullScreenRewarded() const {
    std::lock_guard lock(mMutex);
    // mFullScreenRewarded keeps its value after the ad closes, so it counts only while one is
    // showing.
    return mFullScreenShowing && mFullScreenRewarded;
}

int AdNetwork::InterstitialShown() const {
    std::lock_guard lock(mMutex);
    return mShown[static_cast<int>(Format::Interstitial)];
}

void AdNetwork::Show(Format format, const std::string& adUnit) {
    std::lock_guard lock(mMutex);
    Unit& unit = Units(format)[adUnit];
    // Needs mMutex held, as ScheduleLocked does. The queued lambda copies the unit and code
    // because it runs after Show has returned.
    auto failToDisplay = [this, format, adUnit](int code) {
        ScheduleLocked(0, [this, format, adUnit, code] {
            DeliverUnit(format, [&](auto& l) {
                if (l.failedToDisplay) l.failedToDisplay(adUnit, code);
            });
        });
    };
    // One full-screen ad at a time, across both formats. A ready unit refused because another ad
    // is up stays Ready and can be shown later.
    if (!mInitialized || unit.state != UnitState::Ready || mFullScreenShowing) {
        failToDisplay(kErrorNotReady);
        return;
    }
    if (DrawLocked(mSettings.displayFailureRate)) {
        // A failed display uses up the loaded ad, so the unit must be loaded again.
        unit.state = UnitState::Empty;
        failToDisplay(kErrorDisplayFailed);
        return;
    }
    unit.state = UnitState::Showing;
    mFullScreenShowing = true;
    bool rewarded = format == Format::Rewarded;
    ++mShown[static_cast<int>(format)];
    double length = rewarded ? mSettings.rewardedSeconds : mSettings.interstitialSeconds;
    mFullScreenRewarded = rewarded;
    mFullScreenEnds = NowLocked() + length;
    bool watched = !rewarded || DrawLocked(mSettings.rewardChance);
    // With the default settings a watched video closes at 15 and its reward comes at 14.5. One
    // left early closes at 15 * 0.4 = 6 and earns nothing. A click would come at 7.5 or 3.
    double closeAt = watched ? length : length * mSettings.earlyCloseFraction;
    bool clicked = DrawLocked(mSettings.clickRate);
    double rewardAt = closeAt + mSettings.rewardOffset;
    // Copied now, so a Configure call during the ad does not change the reward it pays.
    std::string label = mSettings.rewardLabel;
    int amount = mSettings.rewardAmount;
    auto reward = [this, adUnit, label, amount] {
        Deliver(mRewardedListeners, [&](auto& l) {
            if (l.rewardReceived) l.rewardReceived(adUnit, label, amount);
        });
    };

    ScheduleLocked(0, [this, format, adUnit] {
        DeliverUnit(format, [&](auto& l) {
            if (l.displayed) l.displayed(adUnit);
        });
    });
    if (clicked) {
        ScheduleLocked(closeAt / 2, [this, format, adUnit] {
            DeliverUnit(format, [&](auto& l) {
                if (l.clicked) l.clicked(adUnit);
            });
        });
    }
    // Scheduled before the hidden event, so a reward due at the same moment comes first.
    if (rewarded && watched && rewardAt <= closeAt) ScheduleLocked(std::max(0.0, rewardAt), reward);
    ScheduleLocked(closeAt, [this, format, adUnit] {
        {
            // The unit and the screen are freed before hidden is delivered, so a listener can load
            // this unit again or show another ready one from there.
            std::lock_guard inner(mMutex);
            Units(format)[adUnit].state = UnitState::Empty;
            mFullScreenShowing = false;
        }
        DeliverUnit(format, [&](auto& l) {
            if (l.hidden) l.hidden(adUnit);
        });
    });
    // A positive offset pays after closing: 1 second on a 15 second video gives 16, when the unit
    // may already be loading again.
    if (rewarded && watched && rewardAt > closeAt) ScheduleLocked(rewardAt, reward);
}

void AdNetwork::LoadInterstitial(const std::string& adUnit) {
    Load(Format::Interstitial, adUnit);
}
bool AdNetwork::IsInterstitialReady(const std::string& adUnit) const {
    return IsReady(Format::Interstitial, adUnit);
}
void AdNetwork::ShowInterstitial(const std::string& adUnit) {
    Show(Format::Interstitial, adUnit);
}
void AdNetwork::LoadRewardedAd(const std::string& adUnit) {
    Load(Format::Rewarded, adUnit);
}
bool AdNetwork::IsRewardedAdReady(const std::string& adUnit) const {
    return IsReady(Format::Rewarded, adUnit);
}
void AdNetwork::ShowRewardedAd(const std::string& adUnit) {
    Show(Format::Rewarded, adUnit);
}

// A name used for both formats gets the sum, so 2 interstitial loads and 3 rewarded loads give 5.
int AdNetwork::LoadRequests(const std::string& adUnit) const {
    std::lock_guard lock(mMutex);
    int n = 0;
    if (auto it = mInterstitials.find(adUnit); it != mInterstitials.end()) n += it->second.loads;
    if (auto it = mRewarded.find(adUnit); it != mRewarded.end()) n += it->second.loads;
    return n;
}

void AdNetwork::CreateBanner(const std::string& adUnit, BannerPosition position) {
    std::lock_guard lock(mMutex);
    // Unlike an early Load, this sends no event and remembers nothing, so the call must be
    // repeated after initialisation.
    if (!mInitialized) {
        engine::Debug::LogError("ad network: banner created before initialisation: " + adUnit);
        return;
    }
    // A second creation would start a second chain of refreshes; the first position is kept.
    if (mBanners.count(adUnit)) return;
    mBanners[adUnit] = Banner{false, position};
    ScheduleLocked(mSettings.loadSeconds, [this, adUnit] { BannerAttempt(adUnit); });
}

// One load or refresh of a banner, whether it is visible or hidden. It queues the next attempt
// before its listeners run, so their running time does not stretch the interval.
void AdNetwork::BannerAttempt(const std::string& adUnit) {
    bool filled = false;
    bool clicked = false;
    {
        std::lock_guard lock(mMutex);
        if (!mBanners.count(adUnit)) return;
        filled = DrawLocked(mSettings.fillRate);
        clicked = filled && DrawLocked(mSettings.clickRate);
        double refresh = mSettings.bannerRefreshSeconds;
        // With a refresh of 0 or less the banner makes a single attempt.
        if (refresh > 0) ScheduleLocked(refresh, [this, adUnit] { BannerAttempt(adUnit); });
        if (clicked) {
            // Halfway to the next refresh, 15 seconds in for a period of 30. Even at delay 0 the
            // click follows loaded, because this event must finish first.
            ScheduleLocked(std::max(0.0, refresh / 2), [this, adUnit] {
                Deliver(mBannerListeners, [&](auto& l) {
                    if (l.clicked) l.clicked(adUnit);
                });
            });
        }
    }
    Deliver(mBannerListeners, [&](auto& l) {
        if (filled && l.loaded) l.loaded(adUnit);
        if (!filled && l.loadFailed) l.loadFailed(adUnit, kErrorNoFill);
    });
}

void AdNetwork::ShowBanner(const std::string& adUnit) {
    std::lock_guard lock(mMutex);
    // An unknown unit is ignored, so showing a banner before it is created has no later effect.
    if (auto it = mBanners.find(adUnit); it != mBanners.end()) it->second.visible = true;
}

void AdNetwork::HideBanner(const std::string& adUnit) {
    std::lock_guard lock(mMutex);
    if (auto it = mBanners.find(adUnit); it != mBanners.end()) it->second.visible = false;
}

bool AdNetwork::IsBannerVisible(const std::string& adUnit) const {
    std::lock_guard lock(mMutex);
    auto it = mBanners.find(adUnit);
    return it != mBanners.end() && it->second.visible;
}

int AdNetwork::AddInterstitialListener(InterstitialListener listener) {
    std::lock_guard lock(mDeliverMutex);
    // One counter numbers all three lists, so an id belongs to a single listener and removal needs
    // no format. Ids start at 1.
    mInterstitialListeners.emplace_back(++mNextListener, std::move(listener));
    return mNextListener;
}

int AdNetwork::AddRewardedListener(RewardedListener listener) {
    std::lock_guard lock(mDeliverMutex);
    mRewardedListeners.emplace_back(++mNextListener, std::move(listener));
    return mNextListener;
}

int AdNetwork::AddBannerListener(BannerListener listener) {
    std::lock_guard lock(mDeliverMutex);
    mBannerListeners.emplace_back(++mNextListener, std::move(listener));
    return mNextListener;
}

// The caller must not hold a lock that a running listener needs, since this waits for the delivery
// to end. A listener may remove itself: the delivery's copy keeps its function alive until it
// returns. An unknown id changes nothing.
void AdNetwork::RemoveListener(int id) {
    std::lock_guard lock(mDeliverMutex);
    auto byId = [id](auto& e) { return e.first == id; };
    std::erase_if(mInterstitialListeners, byId);
    std::erase_if(mRewardedListeners, byId);
    std::erase_if(mBannerListeners, byId);
}

namespace {
// Constructed during static initialisation, so Reset is registered without any call from the game.
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game, &AdNetwork::Reset};
} // namespace

} // namespace quokka::platform
