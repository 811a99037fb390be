#include "view/PlayCounters.h"

#include <algorithm>

#include "board/BallObj.h"
#include "board/GameCtrl.h"
#include "core/LogicCtrl.h"
#include "engine/base/ParseNumber.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "engine/store/PlayerPrefs.h"
#include "gamesdk/GameSdkManager.h"
#include "platform/AdNetwork.h"
#include "scenes/SceneNames.h"
#include "slots/MainSlotMachine.h"
#include "ui/MainMenu.h"
#include "ui/TaskPanel.h"
#include "wallet/LocalWindfall.h"

namespace quokka::view {
using namespace quokka::engine;

PlayCounters::PlayCounters() {
    mRegeneratedStart = ui::MainMenu::sRegeneratedBalls;
    board::BallObj::sOnEnd = [this](const SceneObject* ball, int type, board::BallObj::End end, int ratio) {
        if (!mEndedBalls.insert(ball->GetInstanceID()).second) return;
        (board::BallObj::IsCoinBall(type) ? mCounts.coinBalls : mCounts.cashBalls) += 1;
        switch (end) {
        case board::BallObj::End::Hole:
            ++mCounts.holesByRatio[ratio];
            if (ratio <= 0 && board::BallObj::IsCoinBall(type)) ++mCounts.windfallHoles;
            break;
        case board::BallObj::End::Basket:
            ++mCounts.basket;
            break;
        case board::BallObj::End::CatchAll:
            ++mCounts.catchAll;
            break;
        }
    };
}

PlayCounters::~PlayCounters() {
    board::BallObj::sOnEnd = {};
}

bool PlayCounters::ReadState(State& s) {
    auto* wallet = wallet::LocalWindfall::Instance;
    auto& logic = core::LogicCtrl::sInstance;
    if (!wallet || !logic) return false;
    s.coins = wallet->GetCoin();
    s.cash = wallet->GetCash();
    s.balls = logic->curStepCount;
    s.chances = logic->lhjCanPlayCount;
    s.gauge = logic->GetDogAmount();
    s.level = logic->userLevel;
    s.loginDays = PlayerPrefs::GetInt("login_days", 0);
    s.videoGrantsLeft = PlayerPrefs::GetInt("watch_ad_add_step", 50);
    return true;
}

PlayCounters::VideoKind PlayCounters::VideoOnScreen() {
    std::vector<SceneObject*> canvases;
    for (SceneObject* o : Engine::RootObjects())
        if (o->activeInHierarchy() && !o->IsDestroyed() && o->GetComponent<Canvas>()) canvases.push_back(o);
    std::stable_sort(canvases.begin(), canvases.end(), [](SceneObject* a, SceneObject* b) {
        return a->GetComponent<Canvas>()->sortingOrder < b->GetComponent<Canvas>()->sortingOrder;
    });
    // Later canvases, and later panels in one, are drawn over the earlier: the last one open is
    // the one the player tapped.
    VideoKind kind = VideoKind::Other;
    for (SceneObject* canvas : canvases)
        for (Transform* c : canvas->transform().children()) {
            const SceneObject* panel = c->gameObject();
            if (!panel->activeInHierarchy() || panel->IsDestroyed()) continue;
            if (panel->name == scenes::names::kFreeStepPanel)
                kind = VideoKind::FreeStep;
            else if (panel->name == scenes::names::kLhjRewardPanel)
                kind = VideoKind::Chance;
        }
    return kind;
}

void PlayCounters::BeforeStart() {
    if (mStarted) return;
    mStarted = true;
    State& g = mStart;
    g.coins = PlayerPrefs::GetInt("LocalWindfall_LocalCoin", 0);
    g.cash = ParseNumber<double>(PlayerPrefs::GetString("LocalWindfall_LocalCash", "0")).value_or(0);
    g.balls = PlayerPrefs::GetInt("cur_step_count", 100);
    g.chances = PlayerPrefs::GetInt("lhj_can_play_count", 0);
    g.gauge = PlayerPrefs::GetInt("windfall_amount", 0);
    g.level = PlayerPrefs::GetInt("user_level", 1);
    g.loginDays = PlayerPrefs::GetInt("login_days", 0);
    g.videoGrantsLeft = PlayerPrefs::GetInt("watch_ad_add_step", 50);
    mNow = g;
    // The statistics counted as the store holds them at launch: the records start-up queues in
    // its first frame, before the client can be read, are this run's too.
    mStatsStarted = true;
    mDeliveredStart = PlayerPrefs::GetInt("game_sdk_posted_count", 0);
    mQueuedStart = std::max<int64_t>(PlayerPrefs::GetInt("game_sdk_scheduled_count", 0), mDeliveredStart);
    mQueuedNow = mQueuedStart;
    mDeliveredNow = mDeliveredStart;
}

void PlayCounters::Frame(double seconds) {
    // The daily caps and drops come from the store, and the rest of the state is read again
    // whenever it is asked for: while the store is unchanged, a capture would see nothing new.
    if (PlayerPrefs::Generation() != mSeenGeneration) Capture();
    // The ad network starts again with each launch; its counts are this launch's beyond the base.
    auto& ads = platform::AdNetwork::Instance();
    const int64_t shown = ads.RewardedShown();
    if (mVideosBase < 0) {
        mVideosBase = mVideosNow = shown;
        mInterstitialsBase = ads.InterstitialShown();
    }
    // A video goes on screen in the frame its button is tapped, while the panel that offered
    // it is still open.
    if (shown > mVideosNow) {
        switch (VideoOnScreen()) {
        case VideoKind::FreeStep:
            mCounts.videosFreeStep += shown - mVideosNow;
            break;
        case VideoKind::Chance:
            mCounts.videosChance += shown - mVideosNow;
            break;
        case VideoKind::Other:
            mCounts.videosOther += shown - mVideosNow;
            break;
        }
    }
    mVideosNow = shown;
    mInterstitialsNow = ads.InterstitialShown();
    if (auto* sdk = gamesdk::GameSdkManager::Existing()) {
        // Counted since install: the share of the time watched is the difference.
        mQueuedNow = sdk->QueuedCount();
        mDeliveredNow = sdk->DeliveredCount();
        if (!mStatsStarted) {
            mStatsStarted = true;
            mQueuedStart = mQueuedNow;
            mDeliveredStart = mDeliveredNow;
        }
    }
    // Every ball is in the board's list from the frame it is made until a collector takes it.
    if (auto* game = board::GameCtrl::sInstance)
        for (auto& ball : game->ballList)
            if (SceneObject* o = ball.get();
                o && o->CompareTag(scenes::names::kBallTag) && o->activeInHierarchy())
                mBalls.insert(o->GetInstanceID());
    if (auto* m = slots::MainSlotMachine::instance) {
        bool spinning = m->IsSpin();
        if (spinning && !mSpinning) ++mCounts.slotSpins[m->rewardID];
        mSpinning = spinning;
    }
    if (auto& logic = core::LogicCtrl::sInstance) {
        bool fever = logic->IsFreeMode();
        if (fever && !mFever) ++mCounts.feverModes;
        mFever = fever;
        if (!fever && logic->curStepCount <= 0 && ui::MainMenu::sInstance) mCounts.noBallSeconds += seconds;
        if (mCounts.slotWeights.empty())
            for (auto& row : logic->lhjWeightList)
                mCounts.slotWeights.push_back(row.weight);
    }
}

void PlayCounters::Capture() {
    const uint64_t generation = PlayerPrefs::Generation();
    State s;
    if (!ReadState(s)) return;
    mSeenGeneration = generation;
    if (!mStarted) {
        mStarted = true;
        mStart = s;
    }
    // Daily caps, once per game day each.
    if (s.loginDays != mNow.loginDays) mVideoCapSeen = mTaskCapSeen = mRatingCapSeen = false;
    if (s.videoGrantsLeft <= 0 && !mVideoCapSeen) {
        mVideoCapSeen = true;
        ++mCounts.videoCapDays;
    }
    if (!mTaskCapSeen) {
        bool all = true;
        for (int id = 1; id <= ui::TaskPanel::kTaskCount && all; ++id)
            all = ui::TaskPanel::IsGetTaskReward(id);
        if (all) {
            mTaskCapSeen = true;
            ++mCounts.taskCapDays;
        }
    }
    // The rating prompt repeats while at most 2 were shown today.
    if (!mRatingCapSeen && PlayerPrefs::GetInt("rating_show_count", 0) > 2) {
        mRatingCapSeen = true;
        ++mCounts.ratingCapDays;
    }
    // Every drop, paid or free, counts; the daily reset clears the count at start-up.
    int thrown = PlayerPrefs::GetInt("throw_ball_count", 0);
    if (mThrowCount >= 0 && thrown > mThrowCount) mCounts.drops += thrown - mThrowCount;
    mThrowCount = thrown;
    // A spin uses one of the day's spins; the daily refresh only raises the count again.
    int spinsLeft = PlayerPrefs::GetInt("product_reward_spin_count", 7);
    if (mLuckySpinsLeft >= 0 && spinsLeft < mLuckySpinsLeft)
        mCounts.luckySpins += mLuckySpinsLeft - spinsLeft;
    mLuckySpinsLeft = spinsLeft;
    mNow = s;
}

void PlayCounters::EndSession() {
    Capture();
    mCounts.ballsEntered += static_cast<int64_t>(mBalls.size());
    mBalls.clear();
    mEndedBalls.clear();
    mThrowCount = mLuckySpinsLeft = -1;
    mSpinning = mFever = false;
    if (mVideosBase >= 0) {
        mCounts.videosWatched += mVideosNow - mVideosBase;
        mCounts.interstitials += mInterstitialsNow - mInterstitialsBase;
    }
    mVideosBase = mInterstitialsBase = -1;
    int onBoard = 0;
    for (SceneObject* o : Engine::AllObjects())
        if (o->CompareTag(scenes::names::kBallTag) && o->activeInHierarchy()) ++onBoard;
    mCounts.ballsOnBoard = onBoard;
}

int64_t PlayCounters::StatsPending() const {
    return (mQueuedNow - mQueuedStart) - (mDeliveredNow - mDeliveredStart);
}

PlayCounters::Counts PlayCounters::Totals() const {
    Counts c = mCounts;
    // The launch under way, until EndSession closes its counts.
    c.ballsEntered += static_cast<int64_t>(mBalls.size());
    if (mVideosBase >= 0) {
        c.videosWatched += mVideosNow - mVideosBase;
        c.interstitials += mInterstitialsNow - mInterstitialsBase;
    }
    c.regeneratedBalls = ui::MainMenu::sRegeneratedBalls - mRegeneratedStart;
    // The queue sends in order: records left from before go first, so the records delivered of
    // those queued while watched are the deliveries beyond them.
    const int64_t before = mQueuedStart - mDeliveredStart;
    c.statsQueued = mQueuedNow - mQueuedStart;
    c.statsDelivered = std::clamp<int64_t>(mDeliveredNow - mDeliveredStart - before, 0, c.statsQueued);
    return c;
}

} // namespace quokka::view
