#pragma once
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/ExitCode.h"

namespace quokka::sim {

// One study the report shows: its label, its results.sqlite and the data directory it played
// (for the tables the results do not hold; empty: the packaged data).
struct ReportStudy {
    std::string label, db, data;
};

// The figures of one study's database, as the report's page draws them.
nlohmann::json ReportData(const ReportStudy& study, std::string& error);

// The differences b − a of each figure, paired by player (same seeds and profiles): the
// mean of the per-player differences with its t-interval over players, and their median
// with a bootstrap interval.
nlohmann::json CompareData(const std::string& dbA, const std::string& dbB, std::string& error);
// The comparison as CSV: metric, a, b, difference, low, high, unit, pairs; each figure's
// medians on a row of its own (metric.median).
bool WriteCompareCsv(const nlohmann::json& rows, const std::string& path, std::string& error);

// Where the report's template and chart library are: $QUOKKA_REPORT_DIR, else report/
// beside the program, else the build tree's.
std::string ReportAssetsDir();

// Writes one self-contained HTML file of the studies (label, results.sqlite), side
// by side when there are two (and then compare.csv beside it). Returns an exit code (0 written).
// `sweep` (SweepData) draws the studies as the points of a sweep.
cli::ExitCode WriteReport(const std::vector<ReportStudy>& studies, const std::string& outFile,
                          std::string& error, const nlohmann::json& sweep = nullptr);

// Each headline figure of each point of a sweep: the mean over its players with a t-interval,
// and the difference from the first point, paired by player (the points share their seeds).
nlohmann::json SweepData(const std::vector<ReportStudy>& points, std::string& error);

} // namespace quokka::sim
