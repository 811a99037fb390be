#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/ExitCode.h"
#include "sim/Study.h"

namespace quokka::sim {

// `quokka sim sweep`: one study for each value (or each combination of values) of some game
// constants or table cells, all with the same player seeds, joined in one database and one
// report that draws each headline figure against the value.
class Sweep {
public:
    // One --vary: a tuning knob ("slotCoinPops") or a table cell ("Quokka_Slot[5].weight", the
    // row whose "id" is 5), and the values it takes (a knob's list written 50/30/20).
    struct Vary {
        std::string name;
        std::string table, field; // a table cell; empty for a knob
        int row = 0;
        std::vector<nlohmann::json> values;
    };
    // Reads "NAME=V1,V2,..."; false with the reason.
    static bool Parse(const std::string& text, Vary& out, std::string& error);

    // Plays every point into options.out/points/<k>, then writes options.out/results.sqlite
    // (every table with a first column "point", and "points": point, name, value) and
    // options.out/report.html.
    static cli::ExitCode Run(const StudyOptions& options, const std::vector<Vary>& vary, std::string& error);
};

} // namespace quokka::sim
