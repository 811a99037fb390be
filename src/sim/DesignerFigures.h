#pragma once
#include <string>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace quokka::sim {

// The figures of the report's first section, what a designer asks of a study at a glance:
// when players reach each cash-out target, what a player of each kind does a day, which
// videos they watch, and where cash stops growing.
class DesignerFigures {
public:
    // Per target (cash over the paid installs, coins over all) and share of it: the first
    // day by whose end 10%, 50% and 90% of the players had reached it (null: not by the
    // last day) and the share that had by the last day.
    static nlohmann::json TargetDays(sqlite3* db, int days);
    // Per profile and install kind (organic, paid, veteran, all): each player's mean a day of
    // coins and cash earned, balls dropped, balls and chances at the day's end, videos and
    // fevers; the mean, median, 10th and 90th percentiles over the players.
    static nlohmann::json Kinds(sqlite3* db, double veteranShare);
    // Videos per player-day by kind, free-step, slot chance and other, with their bands per day;
    // sittings of runs that did not tell the kinds give free-step as the day's grants used and
    // the rest as unsplit.
    static nlohmann::json VideosByKind(sqlite3* db, int days, int dailyFreeStepVideos);
    // Where cash stops: the cash table's last threshold and what it pays a ball there, the
    // slot's and the cash box's ceilings, and the highest cash a paid player held.
    static nlohmann::json CashCeiling(sqlite3* db, const std::string& cashTableText);
};

} // namespace quokka::sim
