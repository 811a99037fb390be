/*
 * Turns the study's database into JSON figures, with SQL for the raw rows and a little counting on
 * top. The public functions do not depend on one another or on any order of calls: each runs its
 * own SELECTs on the open database and returns a finished JSON value. Rows are first grouped in
 * maps or per-day vectors, and only then reduced to percentiles, means or bands. Where a player
 * group has no values for a figure, the figure is null, so that it cannot be taken for a real 0.
 */
#include "sim/DesignerFigures.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "engine/base/JsonReader.h"
#include "sim/Results.h"
#include "sim/Rows.h"
#include "sim/Stats.h"
#include "sim/Study.h"

namespace quokka::sim {
using nlohmann::json;

namespace {
json Summary(const std::vector<double>& v) {
    if (v.empty()) return nullptr;
    return {{"mean", Stats::Mean(v)},
            {"p10", Stats::Percentile(v, 0.1)},
            {"p50", Stats::Percentile(v, 0.5)},
            {"p90", Stats::Percentile(v, 0.9)}};
}
} // namespace

json DesignerFigures::TargetDays(sqlite3* db, int days) {
    json out = json::object();
    for (const std::string target : {"cash", "coins"}) {
        const bool cash = target == "cash";
        // The denominator is the whole population, including players who never reached a target.
        // The paid filter here must match the one in the query below, or the shares would compare
        // different populations.
        Rows n(db, cash ? "SELECT count(*) FROM players WHERE paid" : "SELECT count(*) FROM players");
        n.Step();
        const double players = static_cast<double>(n.I(0));
        json rows = json::array();
        for (double share : TargetShares()) {
            // Players who reached it, by the day (0-based) they first did.
            std::vector<int> byDay(static_cast<size_t>(std::max(days, 0)), 0);
            // The share is matched within 1e-9 because it is a floating-point number and an exact
            // comparison could miss it.
            Rows q(db,
                   fmt::format("SELECT t.day, count(*) FROM cashout_targets t JOIN players p USING (player) "
                               "WHERE t.target = '{}' AND abs(t.share - {}) < 1e-9{} GROUP BY 1",
                               target, share, cash ? " AND p.paid" : ""));
            while (q.Step())
                if (q.I(0) >= 0 && q.I(0) < days)
                    byDay[static_cast<size_t>(q.I(0))] += static_cast<int>(q.I(1));
            json row = {{"share", share}};
            for (auto [key, q10] : {std::pair{"p10", 0.1}, {"p50", 0.5}, {"p90", 0.9}}) {
                json day = nullptr;
                int reached = 0;
                for (int d = 0; d < days && players > 0; ++d) {
                    reached += byDay[static_cast<size_t>(d)];
                    // The count so far is held against a share of all players, not of those who
                    // reached the target. With 10 players and byDay {0, 1, 4}, p10 needs 1 player
                    // and gives day 2, p50 needs 5 and gives day 3, and p90 needs 9 and stays
                    // null. The 1e-9 keeps rounding in the product from refusing an exact hit.
                    if (reached >= q10 * players - 1e-9) {
                        day = d + 1;
                        break;
                    }
                }
                row[key] = day;
            }
            int reached = 0;
            for (int k : byDay)
                reached += k;
            row["reachedShare"] = players > 0 ? reached / players : 0;
            row["players"] = players;
            rows.push_back(row);
        }
        out[target] = rows;
    }
    return out;
}

namespace {
// A player's videos of one kind a day; none when a sitting of theirs did not tell the kinds.
std::string VideosOfKind(const char* kind) {
    // This works only inside the query of Kinds: it needs the alias p, and count(*) is the number
    // of player_days rows in that player's group. The factor 1.0 forces a real division, so 7
    // videos over 2 days give 3.5 and not 3.
    return fmt::format("CASE WHEN EXISTS (SELECT 1 FROM sessions s WHERE s.player = p.player AND "
                       "json_extract(s.summary, '$.totals.videos_free_step') IS NULL) THEN NULL ELSE "
                       "coalesce((SELECT sum(v.count) FROM videos v WHERE v.player = p.player AND v.kind = "
                       "'{}'), 0) * 1.0 / count(*) END",
                       kind);
}
} // namespace

json DesignerFigures::Kinds(sqlite3* db, double veteranShare) {
    const std::vector<std::pair<std::string, std::string>> figures{
        {"coins_earned", "avg(d.coins_earned)"},
        {"cash_earned", "avg(d.cash_earned)"},
        {"drops", "avg(d.drops)"},
        {"balls_end", "avg(d.balls_end)"},
        {"chances_end", "avg(d.chances_end)"},
        {"videos", "avg(d.videos)"},
        {"videos_free_step", VideosOfKind("free_step")},
        {"videos_chance", VideosOfKind("chance")},
        {"videos_other", VideosOfKind("other")},
        {"fevers", "avg(d.fevers)"}};
    // The expressions are added in the order of `figures`, after three fixed columns, so figure f
    // is read from column f + 3 below. Another fixed column would shift all of them.
    std::string cols;
    for (auto& [name, expr] : figures)
        cols += ", " + expr;
    // group → figure → each player's mean a day
    std::map<std::string, std::map<std::string, std::vector<double>>> groups;
    std::map<std::string, int> players;
    Rows q(db, "SELECT p.profile, p.seed, p.paid" + cols +
                   " FROM players p JOIN player_days d USING (player) GROUP BY p.player");
    while (q.Step()) {
        const std::string profile = q.T(0);
        const bool paid = q.I(2) != 0;
        const bool veteran = IsVeteran(static_cast<uint64_t>(q.I(1)), veteranShare);
        // One player counts in two or three groups: a paid veteran goes into paid, all and
        // veteran. The groups therefore overlap and their player counts must not be added up.
        std::vector<std::string> kinds{paid ? "paid" : "organic", "all"};
        if (veteran) kinds.push_back("veteran");
        for (const std::string& kind : kinds) {
            const std::string g = profile + " / " + kind;
            ++players[g];
            for (size_t f = 0; f < figures.size(); ++f) {
                // Cash is the paid installs' alone: an organic install's 0 would only dilute it.
                if (figures[f].first == "cash_earned" && !paid) continue;
                // A null is skipped, not counted as 0, so a figure may rest on fewer players than
                // the row's "players" says.
                if (!q.Null(static_cast<int>(f) + 3))
                    groups[g][figures[f].first].push_back(q.D(static_cast<int>(f) + 3));
            }
        }
    }
    json out = json::array();
    for (auto& [g, byFigure] : groups) {
        json row = {{"group", g}, {"players", players[g]}};
        // Indexing makes an empty list for a figure nobody in the group has, such as cash in an
        // organic group, and Summary turns that into null.
        for (auto& [name, expr] : figures)
            row[name] = Summary(byFigure[name]);
        out.push_back(row);
    }
    return out;
}

json DesignerFigures::VideosByKind(sqlite3* db, int days, int cap) {
    enum { kFree, kChance, kOther, kUnsplit, kKinds };
    // Keyed by player and day, so several sittings on one day add up to one value. A player's day
    // without a sitting has no entry and does not enter the bands as 0.
    std::map<std::pair<int64_t, int64_t>, std::array<double, kKinds>> perPlayerDay;
    const auto kind = [](const char* name) {
        return fmt::format(
            "(SELECT sum(v.count) FROM videos v WHERE v.player = s.player AND v.day = s.day AND "
            "v.session = s.session AND v.kind = '{}')",
            name);
    };
    Rows q(db, "SELECT s.player, s.day, s.videos, s.game_days_passed, s.login_days_start, "
               "json_extract(s.summary, '$.start.video_step_grants_left'), "
               "json_extract(s.summary, '$.end.video_step_grants_left'), "
               "json_extract(s.summary, '$.totals.videos_free_step') IS NOT NULL, " +
                   kind("free_step") + ", " + kind("chance") + ", " + kind("other") + " FROM sessions s");
    while (q.Step()) {
        auto& pd = perPlayerDay.try_emplace({q.I(0), q.I(1)}).first->second;
        const double videos = q.D(2);
        // Column 7 tells whether the sitting's summary has the split by kind; if so, the three
        // sums from the videos table are used and the estimate below is skipped.
        if (q.I(7)) {
            pd[kFree] += q.D(8);
            pd[kChance] += q.D(9);
            pd[kOther] += q.D(10);
            continue;
        }
        // A sitting of a run that did not tell the kinds: its free-step videos are the day's grants
        // used, the rest cannot be told apart.
        double free = 0;
        if (!q.Null(5) && !q.Null(6)) {
            // A new game day (or the install's first start) grants the day's videos afresh at start-up.
            const bool fresh = q.I(3) > 0 || q.Null(4) || q.I(4) == 0;
            const double before = fresh ? cap : q.D(5);
            // With a cap of 5, a fresh day that ends with 2 grants left used 3. If the sitting
            // shows only 2 videos in all, the clamp makes it 2, so the unsplit rest below cannot
            // turn negative.
            free = std::clamp(before - q.D(6), 0.0, videos);
        }
        pd[kFree] += free;
        pd[kUnsplit] += videos - free;
    }
    std::array<std::vector<std::vector<double>>, kKinds> byDay;
    std::array<double, kKinds> totals{};
    for (auto& d : byDay)
        d.resize(static_cast<size_t>(std::max(days, 0)));
    for (auto& [key, v] : perPlayerDay) {
        // Days outside the study are dropped before both uses, so the bands and the totals cover
        // the same player-days.
        if (key.second < 0 || key.second >= days) continue;
        for (int k = 0; k < kKinds; ++k) {
            // Each kind gets an entry for each player-day, even a 0, so on a given day the bands
            // of all kinds rest on the same number of players.
            byDay[k][static_cast<size_t>(key.second)].push_back(v[k]);
            totals[k] += v[k];
        }
    }
    return {{"freeStep", Stats::Bands(byDay[kFree])},
            {"chance", Stats::Bands(byDay[kChance])},
            {"other", Stats::Bands(byDay[kOther])},
            {"unsplit", Stats::Bands(byDay[kUnsplit])},
            {"totals",
             {{"freeStep", totals[kFree]},
              {"chance", totals[kChance]},
              {"other", totals[kOther]},
              {"unsplit", totals[kUnsplit]}}}};
}

json DesignerFigures::CashCeiling(sqlite3* db, const std::string& cashTableText) {
    // These two ceilings are fixed numbers; nothing in the database or the table changes them.
    json out = {{"slotCeiling", 149.58}, {"cashBoxCeiling", 99.8}};
    const json table = engine::JsonReader::Value<json>(cashTableText, engine::JsonKind::Table);
    if (table.is_array() && !table.empty() && table.back().is_object()) {
        // The last entry is taken by position, without a search for the largest, so the table has
        // to be in rising order. A missing or non-numeric field leaves its key out of the result.
        const json& last = table.back();
        if (last.contains("money") && last["money"].is_number()) out["lastThreshold"] = last["money"];
        if (last.contains("Value") && last["Value"].is_number()) out["lastBallPays"] = last["Value"];
    }
    Rows q(db, "SELECT max(d.cash_end) FROM player_days d JOIN players p USING (player) WHERE p.paid");
    // max() over no rows still returns one row, holding NULL; without the check a study with no
    // paid players would report a highest cash.
    if (q.Step() && !q.Null(0)) out["highestSeen"] = q.D(0);
    return out;
}

} // namespace quokka::sim
