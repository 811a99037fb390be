#pragma once
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/ExitCode.h"

namespace quokka::sim {

// The figures of one study's database, as the report's page draws them.
nlohmann::json ReportData(const std::string& dbPath, const std::string& label, std::string& error);

// The paired differences b − a per player-day (same players, seeds and profiles).
nlohmann::json CompareData(const std::string& dbA, const std::string& dbB, std::string& error);

// Where the report's template and chart library are: $QUOKKA_REPORT_DIR, else report/
// beside the program, else the build tree's.
std::string ReportAssetsDir();

// Writes one self-contained HTML file of the studies (label, results.sqlite), side
// by side when there are two. Returns an exit code (0 written).
cli::ExitCode WriteReport(const std::vector<std::pair<std::string, std::string>>& studies,
                          const std::string& outFile, std::string& error);

} // namespace quokka::sim
