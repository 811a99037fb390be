/*
 * Adds up what happens over the launches of a run and turns the totals into a summary, as JSON or
 * as readable text. EndSession folds one launch's taps into running totals, and Finish copies
 * these and the game's counters into a RunSummary. That summary then formats itself from its own
 * fields, so it no longer needs the observer. EndSession has to come before Finish, or that
 * launch's taps are left out. Json and Text each work out rates, spin totals and shares on their
 * own, so a change to one calculation has to be made in both.
 */
#include "run/RunObserver.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "run/ScriptedPlayer.h"

namespace quokka::run {

namespace {
// What each main slot outcome pays.
const char* SlotOutcomeName(int id) {
    // Ids count from 1, in step with the callers, which read the weight of an id at index id - 1.
    // An id outside 1 to 9 reads "nothing" rather than failing.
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

// The player's counts cover its whole life, so passing the same player twice would add its taps
// twice.
void RunObserver::EndSession(const ScriptedPlayer& player) {
    mCounters.EndSession();
    for (auto& [kind, n] : player.Actions())
        mActions[kind] += n;
    // The text must match the kind that ScriptedPlayer::Decide gives to Tap. Count returns 0 for a
    // kind it does not know, so a changed spelling would show as no tasks claimed, not as an
    // error.
    mTasksClaimed += player.Count("claim task");
    ++mSessions;
}

// Leaves options empty for the caller to fill in; Json then echoes an empty object. Game days are
// a difference with the start raised to at least 1: login days 0 to 1 give 0, and 3 to 5 give 2.
RunSummary RunObserver::Finish(double gameSeconds, int64_t frames, double wall) const {
    RunSummary s;
    s.gameSeconds = gameSeconds;
    s.frames = frames;
    s.wallSeconds = wall;
    s.sessions = mSessions;
    s.start = mCounters.Start();
    s.end = mCounters.Now();
    s.counts = mCounters.Totals();
    // Net changes, not sums of income: a run from 500 to 450 coins reports -50.
    s.coinsEarned = s.end.coins - s.start.coins;
    s.cashEarned = s.end.cash - s.start.cash;
    // A new install's first day is not a day passed.
    s.gameDays = s.end.loginDays - std::max(s.start.loginDays, 1);
    s.tasksClaimed = mTasksClaimed;
    s.luckySpins = s.counts.luckySpins;
    s.actions = mActions;
    return s;
}

namespace {
// Cash is rounded to cents here, so 1.239 is written as 1.24.
nlohmann::ordered_json StateJson(const GameState& g) {
    return {{"coins", g.coins},          {"cash", std::round(g.cash * 100) / 100},
            {"balls", g.balls},          {"chances", g.chances},
            {"gauge", g.gauge},          {"level", g.level},
            {"login_days", g.loginDays}, {"video_step_grants_left", g.videoGrantsLeft}};
}
} // namespace

// The ordered JSON type keeps the keys in the order they are added. Options must be empty or valid
// JSON, because parse throws on malformed text.
std::string RunSummary::Json() const {
    using nlohmann::ordered_json;
    ordered_json j;
    ordered_json echoed = options.empty() ? ordered_json::object() : ordered_json::parse(options);
    // The seed is repeated at the top level, and is null when the options hold none.
    j["seed"] = echoed.contains("seed") ? echoed["seed"] : ordered_json();
    j["options"] = echoed;
    j["game_seconds"] = std::round(gameSeconds * 10) / 10;
    j["sessions"] = sessions;
    j["frames"] = frames;
    j["wall_seconds"] = std::round(wallSeconds * 100) / 100;
    j["start"] = StateJson(start);
    j["end"] = StateJson(end);
    // There is no separate spin counter here: the total is the sum over the outcomes, and it is
    // also what the shares below are divided by.
    int64_t spins = 0;
    for (auto& [id, n] : counts.slotSpins)
        spins += n;
    // Keep this object purely numeric. The per-hour loop reads each member as a double, and a text
    // or nested value would make it throw.
    ordered_json totals = {{"coins", coinsEarned},
                           {"cash", std::round(cashEarned * 100) / 100},
                           {"spins", spins},
                           {"fevers", counts.feverModes},
                           {"videos", counts.videosWatched},
                           {"videos_free_step", counts.videosFreeStep},
                           {"videos_chance", counts.videosChance},
                           {"videos_other", counts.videosOther},
                           {"interstitials", counts.interstitials},
                           {"drops", counts.drops},
                           {"regenerated_balls", counts.regeneratedBalls},
                           {"tasks_claimed", tasksClaimed},
                           {"lucky_spins", luckySpins}};
    j["totals"] = totals;
    // 250 coins in 1800 seconds are 0.5 hours and so 500 per hour. A run of no length gives 0
    // instead of dividing by zero. The cash rate starts from the rounded total, while Text uses
    // the exact one.
    double hours = gameSeconds / 3600;
    ordered_json perHour = ordered_json::object();
    for (auto& [key, v] : totals.items())
        perHour[key] = hours > 0 ? std::round(v.get<double>() / hours * 100) / 100 : 0.0;
    j["per_hour"] = perHour;
    // JSON keys are strings, so the numeric ratios are converted.
    ordered_json holes = ordered_json::object();
    for (auto& [ratio, n] : counts.holesByRatio)
        holes[std::to_string(ratio)] = n;
    j["balls"] = {{"entered_board", counts.ballsEntered},
                  {"on_board_end", counts.ballsOnBoard},
                  {"coin_balls", counts.coinBalls},
                  {"cash_balls", counts.cashBalls},
                  {"holes_by_ratio", holes},
                  {"windfall_holes", counts.windfallHoles},
                  {"basket", counts.basket},
                  {"catch_all", counts.catchAll}};
    int64_t weightSum = 0;
    for (int w : counts.slotWeights)
        weightSum += w;
    ordered_json outcomes = ordered_json::array();
    // Runs to the longer of the weight list and the highest id drawn, which is the last key of the
    // sorted map. With 9 weights and a drawn id 10 there are ten rows, the last with weight 0.
    for (size_t i = 0;
         i < std::max(counts.slotWeights.size(),
                      counts.slotSpins.empty() ? 0 : static_cast<size_t>(counts.slotSpins.rbegin()->first));
         ++i) {
        int id = static_cast<int>(i) + 1;
        auto it = counts.slotSpins.find(id);
        // An outcome that was not drawn still gets its row, with count 0; Text leaves such
        // outcomes out.
        int64_t n = it == counts.slotSpins.end() ? 0 : it->second;
        int w = i < counts.slotWeights.size() ? counts.slotWeights[i] : 0;
        // Shares are fractions to four places: 1 of 3 spins gives 0.3333. The checks on spins and
        // weightSum avoid a division by zero before the first spin or without weights.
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
    j["no_ball_seconds"] = std::round(counts.noBallSeconds * 10) / 10;
    j["game_days_passed"] = gameDays;
    j["daily_caps_hit"] = {{"free_step_videos", counts.videoCapDays},
                           {"tasks", counts.taskCapDays},
                           {"rating_prompts", counts.ratingCapDays}};
    j["statistics"] = {{"queued", counts.statsQueued}, {"delivered", counts.statsDelivered}};
    ordered_json taps = ordered_json::object();
    for (auto& [kind, n] : actions)
        taps[kind] = n;
    j["taps"] = taps;
    // Without an indent argument dump writes the whole object on one line.
    return j.dump();
}

// Rates come from the unrounded values, and rounding is left to the format strings.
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
    // Shared by the lines below: 120 drops in 1800 seconds give 240 per hour, and a run of no
    // length gives 0.
    auto rate = [&](double v) { return hours > 0 ? v / hours : 0.0; };
    out += fmt::format("  earned: {} coins ({:.0f}/h), {:.2f} cash ({:.2f}/h)\n", coinsEarned,
                       rate(static_cast<double>(coinsEarned)), cashEarned, rate(cashEarned));
    out += fmt::format(
        "  balls: {} dropped ({:.0f}/h), {} regenerated ({:.1f}/h), {} entered the board, {} on "
        "the board at the end\n",
        counts.drops, rate(static_cast<double>(counts.drops)), counts.regeneratedBalls,
        rate(static_cast<double>(counts.regeneratedBalls)), counts.ballsEntered, counts.ballsOnBoard);
    // Two balls in ratio 5 and one in ratio 10 read "x5 2, x10 1".
    std::string holes;
    for (auto& [ratio, n] : counts.holesByRatio)
        holes += fmt::format("{}x{} {}", holes.empty() ? "" : ", ", ratio, n);
    out += fmt::format("  where balls went: holes ({}), windfall {}, basket {}, catch-all {}; {} coin and {} "
                       "cash balls\n",
                       holes, counts.windfallHoles, counts.basket, counts.catchAll, counts.coinBalls,
                       counts.cashBalls);
    int64_t spins = 0, weightSum = 0;
    for (auto& [id, n] : counts.slotSpins)
        spins += n;
    for (int w : counts.slotWeights)
        weightSum += w;
    out += fmt::format("  slot spins: {} ({:.1f}/h)\n", spins, rate(static_cast<double>(spins)));
    for (auto& [id, n] : counts.slotSpins) {
        // An id beyond the weight list is shown with weight 0 instead of reading outside the list.
        int w = id >= 1 && static_cast<size_t>(id) <= counts.slotWeights.size()
                    ? counts.slotWeights[static_cast<size_t>(id - 1)]
                    : 0;
        out +=
            fmt::format("    {:>2} {:<20} {:>5} {:5.1f}%  (weight {} = {:.1f}%)\n", id, SlotOutcomeName(id),
                        n, spins ? 100.0 * static_cast<double>(n) / static_cast<double>(spins) : 0.0, w,
                        weightSum ? 100.0 * w / static_cast<double>(weightSum) : 0.0);
    }
    out += fmt::format("  fever modes: {}, videos: {} ({:.1f}/h), interstitials: {}\n", counts.feverModes,
                       counts.videosWatched, rate(static_cast<double>(counts.videosWatched)),
                       counts.interstitials);
    out += fmt::format("  videos by kind: {} free-step, {} slot chance, {} other\n", counts.videosFreeStep,
                       counts.videosChance, counts.videosOther);
    out += fmt::format("  tasks claimed: {}, lucky spins: {}\n", tasksClaimed, luckySpins);
    out += fmt::format(
        "  no ball to drop: {:.0f} s; game days passed: {}; days the free-step videos ran out: {}\n",
        counts.noBallSeconds, gameDays, counts.videoCapDays);
    out += fmt::format("  statistics records of this run: {} queued, {} of them delivered\n",
                       counts.statsQueued, counts.statsDelivered);
    out += "  taps:";
    for (auto& [kind, n] : actions)
        out += fmt::format(" {} {},", kind, n);
    // Each entry ends in a comma, so the last one is removed. Without the check, a run with no
    // taps would lose the colon of "taps:" instead.
    if (!actions.empty()) out.pop_back();
    return out + "\n";
}

} // namespace quokka::run
