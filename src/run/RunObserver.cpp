#include "run/RunObserver.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "board/BallObj.h"
#include "board/GameCtrl.h"
#include "core/LogicCtrl.h"
#include "engine/base/ParseNumber.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"
#include "gamesdk/GameSdkManager.h"
#include "platform/AdNetwork.h"
#include "run/ScriptedPlayer.h"
#include "scenes/SceneNames.h"
#include "slots/MainSlotMachine.h"
#include "ui/MainMenu.h"
#include "ui/TaskPanel.h"
#include "wallet/LocalWindfall.h"

namespace quokka::run {
using namespace quokka::engine;

namespace {
// What each main slot outcome pays.
const char* SlotOutcomeName(int id) {
    switch (id) {
    case 1:
        return "never drawn";
    case 2:
        return "30 cash balls";
    case 3:
        return "20 cash balls";
    case 4:
        return "10 cash balls";
    case 5:
        return "50 coins";
    case 6:
        return "30 coins";
    case 7:
        return "20 coins";
    case 8:
        return "3 windfall points";
    case 9:
        return "extra slot chances";
    default:
        return "nothing";
    }
}
} // namespace

RunObserver::RunObserver() {
    mRegeneratedStart = ui::MainMenu::sRegeneratedBalls;
    board::BallObj::sOnEnd = [this](const SceneObject* ball, int type, board::BallObj::End end, int ratio) {
        if (!mEndedBalls.insert(ball->GetInstanceID()).second) return;
        (board::BallObj::IsCoinBall(type) ? mSummary.coinBalls : mSummary.cashBalls) += 1;
        switch (end) {
        case board::BallObj::End::Hole:
            ++mSummary.holesByRatio[ratio];
            if (ratio <= 0 && board::BallObj::IsCoinBall(type)) ++mSummary.windfallHoles;
            break;
        case board::BallObj::End::Basket:
            ++mSummary.basket;
            break;
        case board::BallObj::End::CatchAll:
            ++mSummary.catchAll;
            break;
        }
    };
}

RunObserver::~RunObserver() {
    board::BallObj::sOnEnd = {};
}

bool RunObserver::ReadState(GameState& s) {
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

void RunObserver::BeforeStart() {
    if (mStarted) return;
    mStarted = true;
    GameState& g = mStart;
    g.coins = PlayerPrefs::GetInt("LocalWindfall_LocalCoin", 0);
    g.cash = engine::ParseNumber<double>(PlayerPrefs::GetString("LocalWindfall_LocalCash", "0")).value_or(0);
    g.balls = PlayerPrefs::GetInt("cur_step_count", 100);
    g.chances = PlayerPrefs::GetInt("lhj_can_play_count", 0);
    g.gauge = PlayerPrefs::GetInt("windfall_amount", 0);
    g.level = PlayerPrefs::GetInt("user_level", 1);
    g.loginDays = PlayerPrefs::GetInt("login_days", 0);
    g.videoGrantsLeft = PlayerPrefs::GetInt("watch_ad_add_step", 50);
    mNow = g;
}

void RunObserver::Frame(double seconds) {
    // The daily caps and drops come from the store, and the rest of the state is read again
    // whenever it is asked for: while the store is unchanged, a capture would see nothing new.
    if (PlayerPrefs::Generation() != mSeenGeneration) Capture();
    // The ad network starts again with each launch; its counts are this launch's beyond the base.
    auto& ads = platform::AdNetwork::Instance();
    if (mVideosBase < 0) {
        mVideosBase = ads.RewardedShown();
        mInterstitialsBase = ads.InterstitialShown();
    }
    mVideosNow = ads.RewardedShown();
    mInterstitialsNow = ads.InterstitialShown();
    if (auto* sdk = gamesdk::GameSdkManager::Existing()) {
        // Counted since install: this run's share is the difference.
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
        if (spinning && !mSpinning) ++mSummary.slotSpins[m->rewardID];
        mSpinning = spinning;
    }
    if (auto& logic = core::LogicCtrl::sInstance) {
        bool fever = logic->IsFreeMode();
        if (fever && !mFever) ++mSummary.feverModes;
        mFever = fever;
        if (!fever && logic->curStepCount <= 0 && ui::MainMenu::sInstance) mSummary.noBallSeconds += seconds;
        if (mSummary.slotWeights.empty())
            for (auto& row : logic->lhjWeightList)
                mSummary.slotWeights.push_back(row.weight);
    }
}

void RunObserver::Capture() {
    const uint64_t generation = PlayerPrefs::Generation();
    GameState s;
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
        ++mSummary.videoCapDays;
    }
    if (!mTaskCapSeen) {
        bool all = true;
        for (int id = 1; id <= ui::TaskPanel::kTaskCount && all; ++id)
            all = ui::TaskPanel::IsGetTaskReward(id);
        if (all) {
            mTaskCapSeen = true;
            ++mSummary.taskCapDays;
        }
    }
    // The rating prompt repeats while at most 2 were shown today.
    if (!mRatingCapSeen && PlayerPrefs::GetInt("rating_show_count", 0) > 2) {
        mRatingCapSeen = true;
        ++mSummary.ratingCapDays;
    }
    // Every drop, paid or free, counts; the daily reset clears the count at start-up.
    int thrown = PlayerPrefs::GetInt("throw_ball_count", 0);
    if (mThrowCount >= 0 && thrown > mThrowCount) mSummary.drops += thrown - mThrowCount;
    mThrowCount = thrown;
    mNow = s;
}

void RunObserver::EndSession(const ScriptedPlayer& player) {
    Capture();
    for (auto& [kind, n] : player.Actions())
        mSummary.actions[kind] += n;
    mSummary.tasksClaimed += player.Count("claim task");
    mSummary.luckySpins += player.Count("spin");
    mSummary.ballsEntered += static_cast<int64_t>(mBalls.size());
    mBalls.clear();
    mEndedBalls.clear();
    mThrowCount = -1;
    mSpinning = mFever = false;
    if (mVideosBase >= 0) {
        mSummary.videosWatched += mVideosNow - mVideosBase;
        mSummary.interstitials += mInterstitialsNow - mInterstitialsBase;
    }
    mVideosBase = mInterstitialsBase = -1;
    ++mSummary.sessions;
    int onBoard = 0;
    for (SceneObject* o : Engine::AllObjects())
        if (o->CompareTag(scenes::names::kBallTag) && o->activeInHierarchy()) ++onBoard;
    mSummary.ballsOnBoard = onBoard;
}

int64_t RunObserver::StatsPending() const {
    return (mQueuedNow - mQueuedStart) - (mDeliveredNow - mDeliveredStart);
}

RunSummary RunObserver::Finish(double gameSeconds, int64_t frames, double wall) {
    RunSummary s = mSummary;
    s.gameSeconds = gameSeconds;
    s.frames = frames;
    s.wallSeconds = wall;
    s.start = mStart;
    s.end = mNow;
    s.coinsEarned = mNow.coins - mStart.coins;
    s.cashEarned = mNow.cash - mStart.cash;
    // A new install's first day is not a day passed.
    s.gameDays = mNow.loginDays - std::max(mStart.loginDays, 1);
    s.regeneratedBalls = ui::MainMenu::sRegeneratedBalls - mRegeneratedStart;
    // The queue sends in order: records left from before the run go first, so this run's
    // own delivered records are those beyond them.
    int64_t before = mQueuedStart - mDeliveredStart;
    s.statsQueued = mQueuedNow - mQueuedStart;
    s.statsDelivered = std::clamp<int64_t>(mDeliveredNow - mDeliveredStart - before, 0, s.statsQueued);
    return s;
}

namespace {
nlohmann::ordered_json StateJson(const GameState& g) {
    return {{"coins", g.coins},          {"cash", std::round(g.cash * 100) / 100},
            {"balls", g.balls},          {"chances", g.chances},
            {"gauge", g.gauge},          {"level", g.level},
            {"login_days", g.loginDays}, {"video_step_grants_left", g.videoGrantsLeft}};
}
} // namespace

std::string RunSummary::Json() const {
    using nlohmann::ordered_json;
    ordered_json j;
    ordered_json echoed = options.empty() ? ordered_json::object() : ordered_json::parse(options);
    j["seed"] = echoed.contains("seed") ? echoed["seed"] : ordered_json();
    j["options"] = echoed;
    j["game_seconds"] = std::round(gameSeconds * 10) / 10;
    j["sessions"] = sessions;
    j["frames"] = frames;
    j["wall_seconds"] = std::round(wallSeconds * 100) / 100;
    j["start"] = StateJson(start);
    j["end"] = StateJson(end);
    int64_t spins = 0;
    for (auto& [id, n] : slotSpins)
        spins += n;
    ordered_json totals = {{"coins", coinsEarned},
                           {"cash", std::round(cashEarned * 100) / 100},
                           {"spins", spins},
                           {"fevers", feverModes},
                           {"videos", videosWatched},
                           {"interstitials", interstitials},
                           {"drops", drops},
                           {"regenerated_balls", regeneratedBalls},
                           {"tasks_claimed", tasksClaimed},
                           {"lucky_spins", luckySpins}};
    j["totals"] = totals;
    double hours = gameSeconds / 3600;
    ordered_json perHour = ordered_json::object();
    for (auto& [key, v] : totals.items())
        perHour[key] = hours > 0 ? std::round(v.get<double>() / hours * 100) / 100 : 0.0;
    j["per_hour"] = perHour;
    ordered_json holes = ordered_json::object();
    for (auto& [ratio, n] : holesByRatio)
        holes[std::to_string(ratio)] = n;
    j["balls"] = {{"entered_board", ballsEntered},
                  {"on_board_end", ballsOnBoard},
                  {"coin_balls", coinBalls},
                  {"cash_balls", cashBalls},
                  {"holes_by_ratio", holes},
                  {"windfall_holes", windfallHoles},
                  {"basket", basket},
                  {"catch_all", catchAll}};
    int64_t weightSum = 0;
    for (int w : slotWeights)
        weightSum += w;
    ordered_json outcomes = ordered_json::array();
    for (size_t i = 0; i < std::max(slotWeights.size(),
                                    slotSpins.empty() ? 0 : static_cast<size_t>(slotSpins.rbegin()->first));
         ++i) {
        int id = static_cast<int>(i) + 1;
        auto it = slotSpins.find(id);
        int64_t n = it == slotSpins.end() ? 0 : it->second;
        int w = i < slotWeights.size() ? slotWeights[i] : 0;
        outcomes.push_back(
            {{"id", id},
             {"name", SlotOutcomeName(id)},
             {"count", n},
             {"share",
              spins ? std::round(1e4 * static_cast<double>(n) / static_cast<double>(spins)) / 1e4 : 0.0},
             {"weight", w},
             {"weight_share", weightSum ? std::round(1e4 * w / static_cast<double>(weightSum)) / 1e4 : 0.0}});
    }
    j["slot_outcomes"] = outcomes;
    j["no_ball_seconds"] = std::round(noBallSeconds * 10) / 10;
    j["game_days_passed"] = gameDays;
    j["daily_caps_hit"] = {
        {"free_step_videos", videoCapDays}, {"tasks", taskCapDays}, {"rating_prompts", ratingCapDays}};
    j["statistics"] = {{"queued", statsQueued}, {"delivered", statsDelivered}};
    ordered_json taps = ordered_json::object();
    for (auto& [kind, n] : actions)
        taps[kind] = n;
    j["taps"] = taps;
    return j.dump();
}

std::string RunSummary::Text() const {
    std::string out = fmt::format("Session of {:.0f} game seconds in {} launch{} ({} frames, {:.1f} s)\n",
                                  gameSeconds, sessions, sessions == 1 ? "" : "es", frames, wallSeconds);
    auto state = [](const GameState& g) {
        return fmt::format("{} coins, {:.2f} cash, {} balls, {} chances, gauge {}/10, level {}, login day {}",
                           g.coins, g.cash, g.balls, g.chances, g.gauge, g.level, g.loginDays);
    };
    out += "  start: " + state(start) + "\n";
    out += "  end:   " + state(end) + "\n";
    double hours = gameSeconds / 3600;
    auto rate = [&](double v) { return hours > 0 ? v / hours : 0.0; };
    out += fmt::format("  earned: {} coins ({:.0f}/h), {:.2f} cash ({:.2f}/h)\n", coinsEarned,
                       rate(static_cast<double>(coinsEarned)), cashEarned, rate(cashEarned));
    out +=
        fmt::format("  balls: {} dropped ({:.0f}/h), {} regenerated ({:.1f}/h), {} entered the board, {} on "
                    "the board at the end\n",
                    drops, rate(static_cast<double>(drops)), regeneratedBalls,
                    rate(static_cast<double>(regeneratedBalls)), ballsEntered, ballsOnBoard);
    std::string holes;
    for (auto& [ratio, n] : holesByRatio)
        holes += fmt::format("{}x{} {}", holes.empty() ? "" : ", ", ratio, n);
    out += fmt::format("  where balls went: holes ({}), windfall {}, basket {}, catch-all {}; {} coin and {} "
                       "cash balls\n",
                       holes, windfallHoles, basket, catchAll, coinBalls, cashBalls);
    int64_t spins = 0, weightSum = 0;
    for (auto& [id, n] : slotSpins)
        spins += n;
    for (int w : slotWeights)
        weightSum += w;
    out += fmt::format("  slot spins: {} ({:.1f}/h)\n", spins, rate(static_cast<double>(spins)));
    for (auto& [id, n] : slotSpins) {
        int w = id >= 1 && static_cast<size_t>(id) <= slotWeights.size()
                    ? slotWeights[static_cast<size_t>(id - 1)]
                    : 0;
        out +=
            fmt::format("    {:>2} {:<20} {:>5} {:5.1f}%  (weight {} = {:.1f}%)\n", id, SlotOutcomeName(id),
                        n, spins ? 100.0 * static_cast<double>(n) / static_cast<double>(spins) : 0.0, w,
                        weightSum ? 100.0 * w / static_cast<double>(weightSum) : 0.0);
    }
    out += fmt::format("  fever modes: {}, videos: {} ({:.1f}/h), interstitials: {}\n", feverModes,
                       videosWatched, rate(static_cast<double>(videosWatched)), interstitials);
    out += fmt::format("  tasks claimed: {}, lucky spins: {}\n", tasksClaimed, luckySpins);
    out += fmt::format(
        "  no ball to drop: {:.0f} s; game days passed: {}; days the free-step videos ran out: {}\n",
        noBallSeconds, gameDays, videoCapDays);
    out += fmt::format("  statistics records of this run: {} queued, {} of them delivered\n", statsQueued,
                       statsDelivered);
    out += "  taps:";
    for (auto& [kind, n] : actions)
        out += fmt::format(" {} {},", kind, n);
    if (!actions.empty()) out.pop_back();
    return out + "\n";
}

} // namespace quokka::run
