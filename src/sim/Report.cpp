/*
 * Turns stored simulation studies into JSON figures, a comparison CSV and a single HTML page.
 * WriteReport drives the page: it finds the template and chart library, runs ReportData on each
 * study, adds CompareData when there are two, and puts library and data into the template in place
 * of two markers. The reading helpers share one shape: SQL through Rows on an open Results handle,
 * values gathered per day or per player, then reduced by Stats. Comparisons and sweeps go through
 * PlayerValues maps and CompareRow, which pairs players by number and seed. Failures travel up as
 * a null JSON or an exit code, with the reason in `error`.
 */
#include "sim/Report.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>

#include "engine/base/ParseNumber.h"
#include "engine/base/Resources.h"
#include "sim/Child.h"
#include "sim/DesignerFigures.h"
#include "sim/Results.h"
#include "sim/Rows.h"
#include "sim/Stats.h"
#include "sim/Study.h"

#ifndef QUOKKA_REPORT_BUILD_DIR
// Used when the build defines no directory. Being relative, it is looked up from the working
// directory, as the last candidate in ReportAssetsDir.
#define QUOKKA_REPORT_BUILD_DIR "report"
#endif

namespace quokka::sim {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// A figure of the results: its column, its name in the report and whether only paid players have it.
using Figure = std::tuple<std::string, std::string, bool>;

// What a player earns and does a day, as a comparison and a sweep both show it.
std::vector<Figure> DailyFigures() {
    // The first string of each entry is spliced into SQL by LoadByPlayer, so it has to be a column
    // of player_days. The flag makes CompareRow and SweepData leave organic players out.
    return {{"coins_earned", "coins earned a day", false},
            {"cash_earned", "cash earned a day ($)", true},
            {"videos", "videos a day", false},
            {"spins", "slot spins a day", false},
            {"fevers", "fever modes a day", false},
            {"drops", "balls dropped a day", false}};
}

// Reads one table cell as an int without throwing on a missing key or an unexpected type; both
// give 0, so a malformed row weighs nothing instead of stopping the report.
int Cell(const json& row, const std::string& key) {
    if (!row.contains(key)) return 0;
    // The key is known to exist here; operator[] on a const json must not be given a missing one.
    const json& v = row[key];
    // A fractional number is cut towards zero, so 2.9 reads as 2.
    if (v.is_number()) return v.get<int>();
    // Read as the game reads its table cells; what the game would refuse counts as 0 here.
    if (v.is_string())
        return engine::ParseNumber<int>(v.get_ref<const std::string&>(), 10, engine::NumberText::Padded)
            .value_or(0);
    // Null, booleans, arrays and objects end up here.
    return 0;
}

// Expected share of each outcome id among the drawable outcomes; ids 1 (never drawn)
// and, for organic installs, 2 to 4 (cash) are masked as the game masks them.
json SlotExpected(const json& table, bool organic) {
    // Keyed by outcome id. With weights 10, 20, 30, 40, 50 a paid install has ids 2 to 5 in play,
    // sum 140, and id 2 gets 20/140, about 0.14; an organic one has only id 5 left, which gets 1.
    std::map<int, double> w;
    double sum = 0;
    if (table.is_array())
        for (size_t i = 0; i < table.size(); ++i) {
            // The id is the row's position counted from 1, not a field of the row, so the order of
            // the table carries meaning.
            int id = static_cast<int>(i) + 1;
            double weight = Cell(table[i], "weight");
            // A masked outcome keeps its entry with weight 0. It therefore shows up with share 0
            // and does not add to the sum the others are divided by.
            if (id == 1 || (organic && id >= 2 && id <= 4)) weight = 0;
            w[id] = weight;
            sum += weight;
        }
    // Stays an empty object when the table is not an array, which includes text that did not
    // parse.
    json out = json::object();
    for (auto& [id, x] : w)
        out[std::to_string(id)] = sum > 0 ? x / sum : 0;
    return out;
}

// Expected share of the eighteen holes of each ratio, averaged over the six hole
// plans the disc cycles through; "0" stands for the holes without a ratio (windfall).
json HoleExpected(const json& table) {
    // Share by ratio, built up over the plans. Rows with the same rate add up, and a row whose
    // rate reads as 0 joins the holes without a ratio.
    std::map<int, double> share;
    if (!table.is_array()) return json::object();
    for (int plan = 0; plan < 6; ++plan) {
        // Holes already given out in this plan; it starts again at 0 for each plan.
        int used = 0;
        for (auto& row : table) {
            int n = Cell(row, "plan" + std::to_string(plan + 1));
            // At most 16 of the 18 holes may carry a ratio, and rows are served in table order.
            // Counts of 6, 7 and 5 become 6, 7 and 3, since only 3 are left after 13. A negative
            // count becomes 0.
            n = std::clamp(n, 0, 16 - used);
            used += n;
            share[Cell(row, "rate")] += n / 18.0 / 6.0;
        }
        // What the rows left over, at least 2 holes. Each plan thus adds exactly 1/6 in total, and
        // the shares over six plans sum to 1. A plan with 16 used adds 2/18/6, about 0.0185, here.
        share[0] += (18 - used) / 18.0 / 6.0;
    }
    json out = json::object();
    for (auto& [r, s] : share)
        out[std::to_string(r)] = s;
    return out;
}

std::string Escaped(const json& j) {
    std::string s = j.dump();
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '<')
            out += "\\u003c";
        else if (c == '>')
            out += "\\u003e";
        else if (c == '&')
            out += "\\u0026";
        else
            out += c;
    }
    return out;
}

// Reads in binary mode so that the bytes arrive unchanged. False means the file could not be
// opened; an empty file gives true and an empty string. On false `out` is left as it was.
bool ReadAll(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// How many players, paid installs, sittings and game hours the study holds.
json Totals(sqlite3* db) {
    json t;
    // An aggregate without GROUP BY gives one row even for an empty table, so a single Step is
    // enough. The coalesce turns the NULL that sum gives over no rows into 0.
    Rows q(db, "SELECT count(*), coalesce(sum(paid),0), coalesce(sum(sessions),0), coalesce(sum(seconds),0) "
               "FROM players");
    q.Step();
    t["playersDone"] = q.I(0);
    t["paidPlayers"] = q.I(1);
    t["sessions"] = q.I(2);
    // The column holds seconds; 5400 of them become 1.5 hours.
    t["gameHours"] = q.D(3) / 3600;
    return t;
}

// Distributions per day of the state at the end of each day and of what was earned, the
// same by install kind, and how many player-days saw how many videos.
json DayDistributions(sqlite3* db, int days) {
    json out;
    // Column name, then day, then one value per player-day; Stats::Bands reduces each column's
    // days at the end.
    std::map<std::string, std::vector<std::vector<double>>> perDay;
    // The order of these two lists is tied to the SELECT below: state columns are read from result
    // column 1 on, count columns from 5 on. Adding or moving a name means changing the query and
    // the offsets together.
    const std::vector<std::string> stateCols{"coins_end", "cash_end", "balls_end", "chances_end"};
    const std::vector<std::string> countCols{"videos", "coins_earned", "cash_earned", "drops", "spins"};
    // Each day gets its own list up front, so a day without rows still holds its place in the
    // series.
    for (auto& c : stateCols)
        perDay[c].assign(static_cast<size_t>(days), {});
    for (auto& c : countCols)
        perDay[c].assign(static_cast<size_t>(days), {});
    perDay["fever_per_hour"].assign(static_cast<size_t>(days), {});
    // Index 0 is organic, 1 is paid. Unlike perDay, these take the cash of both kinds, since the
    // split already keeps them apart.
    std::map<int, std::vector<std::vector<double>>> groupCoins, groupCash, groupVideos;
    for (int g = 0; g < 2; ++g) {
        groupCoins[g].assign(static_cast<size_t>(days), {});
        groupCash[g].assign(static_cast<size_t>(days), {});
        groupVideos[g].assign(static_cast<size_t>(days), {});
    }
    std::map<int, int> videoHistogram;
    Rows q(db, "SELECT d.day, d.coins_end, d.cash_end, d.balls_end, d.chances_end, d.videos, d.coins_earned, "
               "d.cash_earned, d.drops, d.spins, d.fevers, d.seconds, p.paid FROM player_days d "
               "JOIN players p USING (player)");
    while (q.Step()) {
        // A negative day turns into a huge unsigned number, so the one comparison below drops days
        // on both sides of the range.
        size_t d = static_cast<size_t>(q.I(0));
        if (d >= static_cast<size_t>(days)) continue;
        // Only paid installs can earn cash: the cash figures are theirs alone.
        const bool paid = q.I(12) != 0;
        // rfind with position 0 asks whether the name starts with "cash". Such columns, cash_end
        // and cash_earned, are taken from paid players alone; organic zeros would pull the
        // distribution down.
        auto mine = [&](const std::string& col) { return paid || col.rfind("cash", 0) != 0; };
        // End states may be NULL, for instance before a player's first sitting. They are skipped,
        // because reading them as 0 would invent empty balances.
        for (size_t c = 0; c < stateCols.size(); ++c)
            if (!q.Null(static_cast<int>(c) + 1) && mine(stateCols[c]))
                perDay[stateCols[c]][d].push_back(q.D(static_cast<int>(c) + 1));
        for (size_t c = 0; c < countCols.size(); ++c)
            if (mine(countCols[c])) perDay[countCols[c]][d].push_back(q.D(static_cast<int>(c) + 5));
        // Days without play have no rate and are left out. Two fevers in 1800 seconds count as 4
        // an hour.
        if (q.D(11) > 0) perDay["fever_per_hour"][d].push_back(q.D(10) * 3600 / q.D(11));
        int g = static_cast<int>(q.I(12)) ? 1 : 0;
        groupCoins[g][d].push_back(q.D(6));
        groupCash[g][d].push_back(q.D(7));
        groupVideos[g][d].push_back(q.D(5));
        // Counts player-days by their number of videos; days with none are counted under 0.
        ++videoHistogram[static_cast<int>(q.I(5))];
    }
    json pd = json::object();
    for (auto& [k, v] : perDay)
        pd[k] = Stats::Bands(v);
    out["perDay"] = pd;
    json hist = json::object();
    for (auto& [n, c] : videoHistogram)
        hist[std::to_string(n)] = c;
    out["videoHistogram"] = hist;
    json groups = json::object();
    for (int g = 0; g < 2; ++g)
        groups[g ? "paid" : "organic"] = {{"coins_earned", Stats::Bands(groupCoins[g])},
                                          {"cash_earned", Stats::Bands(groupCash[g])},
                                          {"videos", Stats::Bands(groupVideos[g])}};
    out["groups"] = groups;
    return out;
}

// Sittings that ran out of balls, and the time without a ball to drop.
json OutOfBalls(sqlite3* db, int days) {
    // Two arrays indexed by day: the share of sittings with some time without a ball, and the mean
    // of that time over all sittings of the day, including those that had none.
    json share = json::array(), seconds = json::array();
    for (int d = 0; d < days; ++d) {
        // The comparison yields 0 or 1 in SQLite, so its sum counts the sittings that ran out.
        Rows q(db, fmt::format("SELECT count(*), coalesce(sum(no_ball_seconds > 0),0), "
                               "coalesce(avg(no_ball_seconds),0) FROM sessions WHERE day = {}",
                               d));
        q.Step();
        // A day without sittings gives 0 rather than a division by zero. With 3 of 12 sittings out
        // of balls the share is 0.25.
        share.push_back(q.I(0) ? static_cast<double>(q.I(1)) / static_cast<double>(q.I(0)) : 0);
        seconds.push_back(q.D(2));
    }
    return {{"share", share}, {"seconds", seconds}};
}

// Fever modes by hour of the day the sitting began.
json FeverByHour(sqlite3* db) {
    // Sums fevers and hours per start hour and divides only at the end, so a long sitting weighs
    // more than a short one. A sitting counts whole under the hour it began, even if it ran into
    // the next.
    std::vector<double> fevers(24, 0), hours(24, 0);
    Rows q(db, "SELECT start, fevers, seconds FROM sessions");
    while (q.Step()) {
        std::string s = q.T(0);
        // "YYYY-MM-DD HH:MM:SS"
        int h = s.size() >= 13 ? engine::ParseNumber<int>(std::string_view(s).substr(11, 2)).value_or(0) : 0;
        // The hour becomes an array index, so it must lie in 0 to 23. A text too short or not
        // numeric has already been read as 0.
        h = std::clamp(h, 0, 23);
        fevers[static_cast<size_t>(h)] += q.D(1);
        hours[static_cast<size_t>(h)] += q.D(2) / 3600;
    }
    json rate = json::array();
    for (int h = 0; h < 24; ++h)
        rate.push_back(hours[static_cast<size_t>(h)] > 0
                           ? fevers[static_cast<size_t>(h)] / hours[static_cast<size_t>(h)]
                           : 0);
    return rate;
}

// Slot outcomes by install kind against the table's weights.
json SlotOutcomes(sqlite3* db, const std::string& tableText) {
    // With exceptions switched off, bad text gives a discarded value; SlotExpected sees that it is
    // no array and returns an empty object.
    json slotTable = json::parse(tableText, nullptr, false);
    // Both kinds are created up front, so the page finds them even when no player of a kind
    // exists. These are raw counts, while "expected" holds shares.
    json obs = {{"organic", json::object()}, {"paid", json::object()}};
    Rows q(db, "SELECT p.paid, s.reward_id, sum(s.count) FROM slot_outcomes s JOIN players p USING (player) "
               "GROUP BY 1, 2");
    while (q.Step())
        obs[q.I(0) ? "paid" : "organic"][std::to_string(q.I(1))] = q.I(2);
    return {
        {"observed", obs},
        {"expected", {{"organic", SlotExpected(slotTable, true)}, {"paid", SlotExpected(slotTable, false)}}}};
}

// Hole hits by ratio against the hole plans.
json HoleHits(sqlite3* db, const std::string& tableText) {
    // Bad table text is no error here either: HoleExpected then returns an empty object, and the
    // observed hits are still reported.
    json holeTable = json::parse(tableText, nullptr, false);
    json obs = json::object();
    // With two arguments max works on each row: it folds negative ratios into 0, and the grouping
    // is by that folded value.
    Rows q(db, "SELECT max(ratio, 0), sum(count) FROM hole_hits GROUP BY 1");
    int64_t windfall = 0;
    while (q.Step()) {
        if (q.I(0) == 0)
            windfall += q.I(1);
        else
            obs[std::to_string(q.I(0))] = q.I(1);
    }
    Rows w(db, "SELECT coalesce(sum(windfall_holes),0), coalesce(sum(basket),0), coalesce(sum(catch_all),0) "
               "FROM sessions");
    w.Step();
    // The zero-ratio hits and the sittings' windfall column count the same event, so the larger is
    // taken, not the sum: 5 and 8 give 8.
    windfall = std::max<int64_t>(windfall, w.I(0));
    obs["0"] = windfall;
    return {
        {"observed", obs}, {"expected", HoleExpected(holeTable)}, {"basket", w.I(1)}, {"catchAll", w.I(2)}};
}

// The day each share of a cash-out target is reached: players who reached it by each day's end.
json CashoutTargets(sqlite3* db, int days, const std::string& tuning) {
    // TuningTargets overwrites both, with the default targets when the tuning has none.
    double cashTarget = 0, coinTarget = 0;
    TuningTargets(tuning, cashTarget, coinTarget);
    json targets = json::object();
    Rows n(db, "SELECT count(*), coalesce(sum(paid),0) FROM players");
    n.Step();
    // The two denominators: cash shares are taken over paid players, coin shares over all of them.
    const double all = static_cast<double>(n.I(0)), paid = static_cast<double>(n.I(1));
    for (const char* target : {"cash", "coins"}) {
        json series = json::object();
        for (double share : TargetShares()) {
            json by = json::array();
            for (int d = 0; d < days; ++d) {
                // Cumulative: a player who reached the share on day 2 counts for day 2 and each
                // later day. The stored share is a REAL, hence the tolerance instead of an
                // equality. For cash the query keeps paid players only, to match the denominator
                // below.
                Rows q(db, fmt::format("SELECT count(*) FROM cashout_targets t JOIN players p USING (player) "
                                       "WHERE target = '{}' AND abs(share - {}) < 1e-9 AND day <= {}{}",
                                       target, share, d, target == std::string("cash") ? " AND p.paid" : ""));
                q.Step();
                double base = target == std::string("cash") ? paid : all;
                by.push_back(base > 0 ? static_cast<double>(q.I(0)) / base : 0);
            }
            // The share in short form is the key, such as "0.5".
            series[fmt::format("{:g}", share)] = by;
        }
        targets[target] = series;
    }
    targets["cashTarget"] = cashTarget;
    targets["coinTarget"] = coinTarget;
    return targets;
}
} // namespace

// Runs each group of figures on one open database and merges the results into one object. A null
// return means the database did not open and `error` says why; tables or tuning that do not parse
// only leave their figures empty or at defaults.
json ReportData(const ReportStudy& input, std::string& error) {
    const std::string& label = input.label;
    Results r;
    if (!r.Open(input.db, error)) return nullptr;
    sqlite3* db = r.Handle();
    auto study = r.Study();
    // A missing or unreadable day count becomes 0, which leaves the per-day series empty.
    const int days = engine::ParseNumber<int>(study["days"]).value_or(0);
    json out;
    out["label"] = label;
    // The two game tables are kept out of the study's parameters; they serve below to work out the
    // expected shares.
    json st = json::object();
    for (auto& [k, v] : study)
        if (k != "slot_table" && k != "hole_table") st[k] = v;
    out["study"] = st;
    // update merges at the top level, so a key that two of these groups share would be overwritten
    // by the later one.
    out.update(Totals(db));
    out["days"] = days;
    out.update(DayDistributions(db, days));
    out["outOfBalls"] = OutOfBalls(db, days);
    out["feverByHour"] = FeverByHour(db);
    out["slot"] = SlotOutcomes(db, study["slot_table"]);
    out["holes"] = HoleHits(db, study["hole_table"]);
    const std::string tuning = study.count("tuning") ? study["tuning"] : "";
    out["targets"] = CashoutTargets(db, days, tuning);
    const double veteranShare = engine::ParseNumber<double>(study["veteran_share"]).value_or(0);
    out["targetDays"] = DesignerFigures::TargetDays(db, days);
    out["kinds"] = DesignerFigures::Kinds(db, veteranShare);
    // Tuning that does not parse gives a value that is no object, and the cap below then falls
    // back to 50, as it does when the setting is missing or not a number.
    auto tuned = json::parse(tuning.empty() ? "{}" : tuning, nullptr, false);
    const int cap =
        tuned.is_object() && tuned.contains("dailyFreeStepVideos") && tuned["dailyFreeStepVideos"].is_number()
            ? tuned["dailyFreeStepVideos"].get<int>()
            : 50;
    out["videosByKind"] = DesignerFigures::VideosByKind(db, days, cap);
    const std::string data = input.data.empty() ? engine::Resources::Root() : input.data;
    out["cashCeiling"] =
        DesignerFigures::CashCeiling(db, ReadFile(fs::path(data) / "JsonFile" / "Quokka_GetCash.json"));
    return out;
}

namespace {
// One side's per-player values of a figure: the player's seed, whether it is paid, and
// the value (a per-day mean, or a balance at one day's end).
struct PlayerValue {
    int64_t seed = 0;
    bool paid = false;
    double value = 0;
};
using PlayerValues = std::map<int64_t, PlayerValue>;

// Per player: the mean over its days of `col`, or with `day` >= 0 the value at that day's end.
PlayerValues LoadByPlayer(Results& r, const std::string& col, int day) {
    // A player without a usable row is absent from the map rather than present with 0; CompareRow
    // relies on that to drop it from the pairs.
    PlayerValues out;
    // With one day chosen, the average runs over a single row and is that day's value. Without a
    // day, values of 10, 20 and 60 give 30.
    const std::string where = day >= 0 ? fmt::format(" AND d.day = {}", day) : "";
    Rows q(r.Handle(), fmt::format("SELECT p.player, p.seed, p.paid, avg(d.{0}) FROM player_days d "
                                   "JOIN players p USING (player) WHERE d.{0} IS NOT NULL{1} GROUP BY 1",
                                   col, where));
    while (q.Step())
        out[q.I(0)] = {q.I(1), q.I(2) != 0, q.D(3)};
    return out;
}

// The days whose end-of-day balances are compared one by one: 1, 3, 7, 14, 28, … and the last.
std::vector<int> BalanceDays(int days) {
    // For 30 days this gives 1, 3, 7, 14, 28, 30; for 5 days 1, 3, 5. Days count from 1 here,
    // while the database counts from 0.
    std::vector<int> out;
    for (int d : {1, 3, 7})
        if (d <= days) out.push_back(d);
    for (int d = 14; d <= days; d *= 2)
        out.push_back(d);
    // Adds the last day unless the steps above ended on it, so that 28 is not listed twice in a
    // study of 28 days.
    if (days > 0 && (out.empty() || out.back() != days)) out.push_back(days);
    return out;
}

// Per player: the day (1 = the first) it first reached a share of a cash-out target.
PlayerValues LoadTargetDays(Results& r, const std::string& target, double share) {
    // The table's key is player, target and share, so there is one row per player. Those who never
    // reached the share are absent; the figure says nothing about them.
    PlayerValues out;
    Rows q(r.Handle(),
           fmt::format("SELECT p.player, p.seed, p.paid, t.day + 1 FROM cashout_targets t JOIN players p "
                       "USING (player) WHERE t.target = '{}' AND abs(t.share - {}) < 1e-9",
                       target, share));
    while (q.Step())
        out[q.I(0)] = {q.I(1), q.I(2) != 0, q.D(3)};
    return out;
}

// Builds one comparison row from the players both sides hold. With a = 10, 20 and b = 13, 21 the
// differences are 3 and 1 and "diff" is 2: positive means b is higher. The paid test looks at side
// a only.
json CompareRow(const std::string& metric, const std::string& name, bool paidOnly, const PlayerValues& a,
                const PlayerValues& b) {
    std::vector<double> va, vb, diffs;
    for (auto& [player, x] : a) {
        auto it = b.find(player);
        // Paired by player: the same seed on both sides.
        if (it == b.end() || it->second.seed != x.seed || (paidOnly && !x.paid)) continue;
        // The three lists grow together, so an index means the same player in each. The
        // correlation of va and vb depends on it.
        va.push_back(x.value);
        vb.push_back(it->second.value);
        diffs.push_back(it->second.value - x.value);
    }
    const Stats::Interval mean = Stats::MeanInterval(diffs);
    const Stats::Interval median = Stats::MedianInterval(diffs);
    return {{"metric", metric},
            {"name", name},
            {"unit", paidOnly ? "paid player" : "player"},
            {"pairs", diffs.size()},
            {"a", Stats::Mean(va)},
            {"b", Stats::Mean(vb)},
            {"diff", mean.estimate},
            {"lo", mean.low},
            {"hi", mean.high},
            {"aMedian", Stats::Percentile(va, 0.5)},
            {"bMedian", Stats::Percentile(vb, 0.5)},
            {"medianDiff", median.estimate},
            {"medianLo", median.low},
            {"medianHi", median.high},
            // How much the pairing gains: near 0 the two games' draws went their own ways.
            {"correlation", Stats::Correlation(va, vb)}};
}
} // namespace

// Produces the rows in a fixed order: daily means, balances on chosen days, then days to each
// target share. Returns null only when a database does not open.
json CompareData(const std::string& dbA, const std::string& dbB, std::string& error) {
    Results a, b;
    if (!a.Open(dbA, error) || !b.Open(dbB, error)) return nullptr;
    // Each figure is a player's own over the days it played; a player's days hang together
    // (a balance carries every day before it), so the player is the unit of every interval.
    std::vector<Figure> perDay = DailyFigures();
    perDay.insert(perDay.end(), {{"no_ball_seconds", "seconds without a ball a day", false},
                                 {"coins_end", "coins at the end of the day, over the study", false},
                                 {"cash_end", "cash at the end of the day, over the study ($)", true}});
    json rows = json::array();
    // Day -1 asks LoadByPlayer for the mean over the player's days instead of one day.
    for (auto& [col, name, paidOnly] : perDay)
        rows.push_back(CompareRow(col, name, paidOnly, LoadByPlayer(a, col, -1), LoadByPlayer(b, col, -1)));
    // The length comes from study a. On a day that b does not have there are no pairs, but the
    // balance row is still written.
    const int days = engine::ParseNumber<int>(a.Study()["days"]).value_or(0);
    for (int d : BalanceDays(days)) {
        // Names count days from 1 and the database from 0, hence d - 1.
        rows.push_back(CompareRow(fmt::format("coins_end_day{}", d),
                                  fmt::format("coins at the end of day {}", d), false,
                                  LoadByPlayer(a, "coins_end", d - 1), LoadByPlayer(b, "coins_end", d - 1)));
        rows.push_back(CompareRow(fmt::format("cash_end_day{}", d),
                                  fmt::format("cash at the end of day {} ($)", d), true,
                                  LoadByPlayer(a, "cash_end", d - 1), LoadByPlayer(b, "cash_end", d - 1)));
    }
    // The days to each share of a target, over the players who reached it in both studies.
    for (const std::string target : {"cash", "coins"})
        for (double share : TargetShares()) {
            // A share of 0.5 of the cash target gives the metric "days_to_cash_50pct".
            json row = CompareRow(fmt::format("days_to_{}_{:g}pct", target, share * 100),
                                  fmt::format("days to {:g}% of the {} target", share * 100, target),
                                  target == "cash", LoadTargetDays(a, target, share),
                                  LoadTargetDays(b, target, share));
            // Nobody reached this share in both studies, so there is nothing to compare and the
            // row is dropped.
            if (row["pairs"].get<size_t>() == 0) continue;
            row["unit"] = target == "cash" ? "paid player reaching it in both" : "player reaching it in both";
            rows.push_back(row);
        }
    return rows;
}

// Expects the rows of CompareData and writes two lines for each, mean and median. The text goes to
// a ".tmp" file first, so an existing CSV is replaced only by a complete one.
bool WriteCompareCsv(const json& rows, const std::string& path, std::string& error) {
    std::ofstream out(path + ".tmp");
    out << "metric,a,b,difference,low,high,unit,pairs\n";
    // Prints the shortest text that reads back as the same double. The value must be a JSON
    // number, or get throws.
    auto num = [](const json& v) { return fmt::format("{}", v.get<double>()); };
    for (auto& r : rows) {
        const std::string unit = r["unit"], metric = r["metric"];
        const std::string pairs = std::to_string(r["pairs"].get<size_t>());
        out << metric << "," << num(r["a"]) << "," << num(r["b"]) << "," << num(r["diff"]) << ","
            << num(r["lo"]) << "," << num(r["hi"]) << "," << unit << "," << pairs << "\n";
        out << metric << ".median," << num(r["aMedian"]) << "," << num(r["bMedian"]) << ","
            << num(r["medianDiff"]) << "," << num(r["medianLo"]) << "," << num(r["medianHi"]) << "," << unit
            << "," << pairs << "\n";
    }
    // Closing writes out what is still buffered, so a full disk shows in the stream's state before
    // the rename.
    out.close();
    std::error_code ec;
    // The stream is tested first and a failed write never reaches the rename. The comma runs the
    // rename and then tests the error code it filled.
    if (!out || (fs::rename(path + ".tmp", path, ec), ec)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Takes the first candidate directory that has both files; one with only the template or only the
// library is passed over. An empty result means none did, which WriteReport turns into an error.
std::string ReportAssetsDir() {
    std::vector<fs::path> candidates;
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("QUOKKA_REPORT_DIR"); env && *env) candidates.emplace_back(env);
    candidates.push_back(fs::path(SelfPath()).parent_path() / "report");
    candidates.emplace_back(QUOKKA_REPORT_BUILD_DIR);
    for (auto& c : candidates) {
        // The overloads with an error code return false for an unreadable path instead of
        // throwing.
        std::error_code ec;
        if (fs::is_regular_file(c / "chart.umd.min.js", ec) && fs::is_regular_file(c / "template.html", ec))
            return c.string();
    }
    return "";
}

// Needs at least one point: the first is the baseline of every difference. Each figure's values
// are loaded per study, averaged, and compared with the baseline.
json SweepData(const std::vector<ReportStudy>& points, std::string& error) {
    // The figures a designer reads off a sweep: what a player earns and does a day, where the
    // balances stand at the study's end and how soon half the cash target is reached.
    std::vector<Figure> figures = DailyFigures();
    figures.insert(figures.end(), {{"coins_end", "coins at the study's end", false},
                                   {"cash_end", "cash at the study's end ($)", true},
                                   {"days_to_cash_50pct", "days to half the cash target", true}});
    // All databases are open before the first figure is read and stay open for the rest, so one
    // that does not open ends the work early.
    std::vector<std::unique_ptr<Results>> dbs;
    for (auto& p : points) {
        dbs.push_back(std::make_unique<Results>());
        if (!dbs.back()->Open(p.db, error)) return nullptr;
    }
    // Picks the reading for a figure: the day a target share was reached, the balance on the
    // study's own last day, or the mean over its days.
    auto load = [&](Results& r, const std::string& metric) {
        const int days = engine::ParseNumber<int>(r.Study()["days"]).value_or(0);
        if (metric == "days_to_cash_50pct") return LoadTargetDays(r, "cash", 0.5);
        if (metric == "coins_end" || metric == "cash_end") return LoadByPlayer(r, metric, days - 1);
        return LoadByPlayer(r, metric, -1);
    };
    json out = json::array();
    for (auto& [metric, name, paidOnly] : figures) {
        json row = {{"metric", metric}, {"name", name}, {"points", json::array()}};
        const PlayerValues base = load(*dbs[0], metric);
        // The first point is compared with itself too, which gives differences of 0 and keeps one
        // entry per study.
        for (size_t k = 0; k < dbs.size(); ++k) {
            const PlayerValues here = load(*dbs[k], metric);
            // The mean covers each eligible player of this study, the difference only those paired
            // with the baseline. The gap between two means therefore need not equal "diff" when
            // some players are missing on one side.
            std::vector<double> v;
            for (auto& [player, x] : here)
                if (!paidOnly || x.paid) v.push_back(x.value);
            const Stats::Interval mean = Stats::MeanInterval(v);
            const json diff = CompareRow(metric, name, paidOnly, base, here);
            row["points"].push_back({{"label", points[k].label},
                                     {"mean", mean.estimate},
                                     {"lo", mean.low},
                                     {"hi", mean.high},
                                     {"players", mean.n},
                                     {"diff", diff["diff"]},
                                     {"diffLo", diff["lo"]},
                                     {"diffHi", diff["hi"]},
                                     {"pairs", diff["pairs"]}});
        }
        out.push_back(row);
    }
    return out;
}

// Checks the assets first, since that is cheap next to reading the studies. Problems with assets
// return StartUp, problems with databases or output NotStored, each with its reason in `error`.
cli::ExitCode WriteReport(const std::vector<ReportStudy>& studies, const std::string& outFile,
                          std::string& error, const json& sweep) {
    std::string assets = ReportAssetsDir();
    if (assets.empty()) {
        error = "the report's chart library is missing (build the \"sim-report\" target, or set "
                "QUOKKA_REPORT_DIR); the results are stored, \"quokka sim\" with the same --out writes the "
                "report";
        return cli::ExitCode::StartUp;
    }
    std::string tmpl, lib;
    if (!ReadAll(fs::path(assets) / "template.html", tmpl) ||
        !ReadAll(fs::path(assets) / "chart.umd.min.js", lib)) {
        error = "cannot read the report's template in " + assets;
        return cli::ExitCode::StartUp;
    }
    json data;
    data["studies"] = json::array();
    for (const ReportStudy& s : studies) {
        json d = ReportData(s, error);
        if (d.is_null()) return cli::ExitCode::NotStored;
        data["studies"].push_back(d);
    }
    if (!sweep.is_null()) data["sweep"] = sweep;
    // Only a report of exactly two studies gets a comparison; a sweep of two points gets one as
    // well.
    if (studies.size() == 2) {
        data["compare"] = CompareData(studies[0].db, studies[1].db, error);
        if (data["compare"].is_null()) return cli::ExitCode::NotStored;
        // Written before the HTML, so compare.csv can exist even if the page then fails.
        const fs::path csv = fs::path(outFile).parent_path() / "compare.csv";
        if (!WriteCompareCsv(data["compare"], csv.string(), error)) return cli::ExitCode::NotStored;
    }
    // The library's own text may hold "</script"; inside a script element it must not end it.
    std::string safeLib;
    safeLib.reserve(lib.size());
    // Copies the library, putting a backslash before the slash. In a JavaScript string "<\/script"
    // means the same text, but the HTML parser no longer sees a closing tag.
    for (size_t i = 0; i < lib.size(); ++i) {
        if (lib.compare(i, 8, "</script") == 0) {
            safeLib += "<\\/script";
            // Seven here and one from the loop skip the eight characters just replaced.
            i += 7;
        } else {
            safeLib += lib[i];
        }
    }
    const std::string libMark = "/*CHART_LIBRARY*/", dataMark = "/*REPORT_DATA*/";
    size_t li = tmpl.find(libMark);
    // Both markers are checked before anything is replaced, so a wrong template is refused as a
    // whole.
    if (li == std::string::npos || tmpl.find(dataMark) == std::string::npos) {
        error = "the report's template lacks its placeholders: " + assets + "/template.html";
        return cli::ExitCode::StartUp;
    }
    tmpl.replace(li, libMark.size(), safeLib);
    // Searched again because putting in the library can shift the text. The data goes in last, so
    // a marker-like text inside it is not searched for.
    size_t di = tmpl.find(dataMark);
    tmpl.replace(di, dataMark.size(), Escaped(data));
    std::string tmp = outFile + ".tmp";
    {
        // The inner scope closes the stream before the rename below, and binary mode keeps line
        // ends as they are.
        std::ofstream out(tmp, std::ios::binary);
        out << tmpl;
        if (!out.flush()) {
            error = "cannot write " + tmp;
            return cli::ExitCode::NotStored;
        }
    }
    std::error_code ec;
    // The finished file takes the place of an older report in one step; until then the older one
    // stays readable.
    fs::rename(tmp, outFile, ec);
    if (ec) {
        error = "cannot write " + outFile + ": " + ec.message();
        return cli::ExitCode::NotStored;
    }
    return cli::ExitCode::Done;
}

} // namespace quokka::sim
