/*
 * Turns frame-by-frame readings of the game into the totals of one run. Frame keeps the first
 * balances and statistics counts as baselines, collects ball ids and counts the starts of slot
 * spins and fever modes. Finish subtracts the baselines and adds the scripted player's tap counts
 * and the ad network's totals; Text and Json print the result. Call Frame once per frame, as a
 * change between two calls goes unnoticed if it is undone in between.
 */
#include "app/RunObserver.h"

#include <fmt/format.h>

#include "app/ScriptedPlayer.h"
#include "board/GameCtrl.h"
#include "core/LogicCtrl.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "gamesdk/GameSdkManager.h"
#include "platform/AdNetwork.h"
#include "slots/MainSlotMachine.h"
#include "wallet/LocalWindfall.h"

namespace quokka::app {
using namespace quokka::engine;

void RunObserver::Frame() {
    // While there is no wallet the last balances read stay in place, so Finish still works after a
    // scene has gone.
    if (auto* wallet = wallet::LocalWindfall::Instance) {
        mCoinNow = wallet->GetCoin();
        mCashNow = wallet->GetCash();
        if (!mStarted) {
            mStarted = true;
            mCoinStart = mCoinNow;
            mCashStart = mCashNow;
        }
    }
    if (auto* sdk = gamesdk::GameSdkManager::Existing()) {
        // Counted since install: this run's share is the difference.
        mQueuedNow = sdk->QueuedCount();
        mDeliveredNow = sdk->DeliveredCount();
        // The baseline is the first count seen, so records queued before that frame are left out
        // of the run's share.
        if (!mStatsStarted) {
            mStatsStarted = true;
            mQueuedStart = mQueuedNow;
            mDeliveredStart = mDeliveredNow;
        }
    }
    // Every ball is in the board's list from the frame it is made until a collector takes it.
    if (auto* game = board::GameCtrl::sInstance)
        for (auto& ball : game->ballList)
            if (SceneObject* o = ball.get(); o && o->CompareTag("Ball") && o->activeInHierarchy())
                mBalls.insert(o->GetInstanceID());
    if (auto* m = slots::MainSlotMachine::instance) {
        bool spinning = m->IsSpin();
        // Counts only the change from idle to spinning. Readings of no, yes, yes, no make one
        // spin, filed under the reward id held at the first yes.
        if (spinning && !mSpinning) ++mSummary.slotSpins[m->rewardID];
        mSpinning = spinning;
    }
    if (auto& logic = core::LogicCtrl::sInstance) {
        bool fever = logic->IsFreeMode();
        // Counted on entry as with the spins, so a long fever mode adds one.
        if (fever && !mFever) ++mSummary.feverModes;
        mFever = fever;
    }
}

RunSummary RunObserver::Finish(const ScriptedPlayer& player, double gameSeconds, int64_t frames,
                               double wall) {
    // Works on a copy, so Finish can be called again without changing the collected counts.
    RunSummary s = mSummary;
    s.gameSeconds = gameSeconds;
    s.frames = frames;
    // A zero wall time gives 0 instead of a division by zero.
    s.framesPerSecond = wall > 0 ? static_cast<double>(frames) / wall : 0;
    // The set holds each instance id once, however many frames the ball stayed on the board.
    s.ballsOnBoard = static_cast<int>(mBalls.size());
    s.dropTaps = player.Count("drop");
    // A net change: coins spent during the run lower it, and it can be negative. Cash works the
    // same way.
    s.coinsEarned = mCoinNow - mCoinStart;
    s.cashEarned = mCashNow - mCashStart;
    s.videosWatched = platform::AdNetwork::Instance().RewardedShown();
    s.interstitials = platform::AdNetwork::Instance().InterstitialShown();
    s.tasksClaimed = player.Count("claim task");
    s.luckySpins = player.Count("spin");
    s.actions = player.Actions();
    s.statsQueued = mQueuedNow - mQueuedStart;
    s.statsDelivered = mDeliveredNow - mDeliveredStart;
    return s;
}

std::string RunSummary::Text() const {
    std::string out = fmt::format("Session of {:.0f} game seconds ({} frames, {:.0f} frames per second)\n",
                                  gameSeconds, frames, framesPerSecond);
    out += fmt::format("  balls: {} drop taps, {} balls on the board (dropped and popped)\n", dropTaps,
                       ballsOnBoard);
    out += fmt::format("  earned: {} coins, {:.2f} cash\n", coinsEarned, cashEarned);
    int spins = 0;
    std::string byOutcome;
    // The map is ordered by reward id. With {1: 3, 4: 2} this gives 5 spins and "3x reward 1, 2x
    // reward 4".
    for (auto& [id, n] : slotSpins) {
        spins += n;
        byOutcome += fmt::format("{}{}x reward {}", byOutcome.empty() ? "" : ", ", n, id);
    }
    out += fmt::format("  slot spins: {}{}\n", spins, spins ? " (" + byOutcome + ")" : "");
    out += fmt::format("  fever modes: {}\n", feverModes);
    out += fmt::format("  videos watched: {} (interstitials shown: {})\n", videosWatched, interstitials);
    out += fmt::format("  tasks claimed: {}, lucky spins: {}\n", tasksClaimed, luckySpins);
    out += fmt::format("  statistics records: {} queued, {} delivered\n", statsQueued, statsDelivered);
    out += "  taps:";
    for (auto& [kind, n] : actions)
        out += fmt::format(" {} {},", kind, n);
    // Each tap kind ends with a comma, so the last one is removed: " drop 5, spin 2," becomes "
    // drop 5, spin 2". With no taps the colon must stay.
    if (!actions.empty()) out.pop_back();
    return out + "\n";
}

// Reward ids are quoted because JSON keys must be strings. Tap kinds go in unescaped, so they must
// not contain quotes or backslashes.
std::string RunSummary::Json() const {
    std::string spins;
    for (auto& [id, n] : slotSpins)
        spins += fmt::format("{}\"{}\":{}", spins.empty() ? "" : ",", id, n);
    std::string taps;
    for (auto& [kind, n] : actions)
        taps += fmt::format("{}\"{}\":{}", taps.empty() ? "" : ",", kind, n);
    // Doubled braces print as single ones in fmt; the single pairs are placeholders, filled in the
    // order of the arguments below.
    return fmt::format(
        "{{\"gameSeconds\":{:.1f},\"frames\":{},\"framesPerSecond\":{:.0f},\"dropTaps\":{},\"ballsOnBoard\":{"
        "},"
        "\"coinsEarned\":{},\"cashEarned\":{:.2f},\"slotSpins\":{{{}}},\"feverModes\":{},\"videosWatched\":{}"
        ","
        "\"interstitials\":{},\"tasksClaimed\":{},\"luckySpins\":{},\"statsQueued\":{},\"statsDelivered\":{},"
        "\"taps\":{{{}}}}}",
        gameSeconds, frames, framesPerSecond, dropTaps, ballsOnBoard, coinsEarned, cashEarned, spins,
        feverModes, videosWatched, interstitials, tasksClaimed, luckySpins, statsQueued, statsDelivered,
        taps);
}

} // namespace quokka::app
