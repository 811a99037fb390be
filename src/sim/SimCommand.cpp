#include "sim/SimCommand.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/base/ParseNumber.h"
#include "sim/Report.h"
#include "sim/Results.h"
#include "sim/Study.h"

namespace quokka::sim {
namespace fs = std::filesystem;

namespace {
int Finish(int rc, const std::string& error) {
    if (rc != 0 && !error.empty()) std::fprintf(stderr, "quokka sim: %s\n", error.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    return rc;
}

int Merge(const std::vector<std::string>& inputs, const std::string& out, bool csv) {
    std::string error;
    if (inputs.empty()) return Finish(1, "merge needs the output directories of the shards");
    const fs::path db = fs::path(out) / "results.sqlite";
    std::error_code ec;
    if (fs::exists(db, ec)) return Finish(1, db.string() + " exists already; merge into a new --out");
    fs::create_directories(out, ec);
    Results r;
    if (!r.Open(db.string(), error)) return Finish(4, error);
    if (!r.Merge(inputs, error)) {
        r.Close();
        fs::remove(db, ec);
        return Finish(1, error);
    }
    if (csv && !r.ExportCsv((fs::path(out) / "csv").string(), error)) return Finish(4, error);
    r.Close();
    int rc = WriteReport({{"", db.string()}}, (fs::path(out) / "report.html").string(), error);
    if (rc == 0) std::printf("merged %zu shards into %s\n", inputs.size(), db.string().c_str());
    return Finish(rc, error);
}
} // namespace

void RegisterSimCommand(CLI::App& cli) {
    // The options live as long as the command line.
    static struct {
        StudyOptions study;
        std::vector<std::string> compare;
        std::string shard;
        std::vector<std::string> mergeInputs;
        std::string mergeOut = "sim-merged";
        bool mergeCsv = false;
    } args;
    auto* o = &args.study;
    auto* compare = &args.compare;
    auto* shard = &args.shard;
    auto* mergeInputs = &args.mergeInputs;
    auto* mergeOut = &args.mergeOut;
    auto* mergeCsv = &args.mergeCsv;

    auto* sim = cli.add_subcommand("sim", "many players over many days, each a real install, with a report");
    sim->add_option("--players", o->players, "players in the study")->check(CLI::Range(1, 10'000'000));
    sim->add_option("--days", o->days, "game days each player plays")->check(CLI::Range(1, 3650));
    sim->add_option("--paid-share", o->paidShare, "share of paid-campaign installs, 0 to 1")
        ->check(CLI::Range(0.0, 1.0));
    sim->add_option("--profile", o->profile, "casual, steady, grinder or a profile file (JSON)");
    sim->add_option("--data", o->dataDir, "the packaged data directory the game reads (QUOKKA_DATA)")
        ->check(CLI::ExistingDirectory);
    sim->add_option("--seed", o->seed, "the study's seed; each player's seed comes from it and its index");
    sim->add_option("--jobs", o->jobs, "players played at once (default: one per core)")
        ->check(CLI::Range(0, 4096));
    sim->add_option("--out", o->out,
                    "output directory: results.sqlite, report.html; the same --out continues");
    sim->add_flag("--csv", o->csv, "also write every table as OUT/csv/<table>.csv");
    sim->add_option("--shard", *shard, "K/N: play only the K-th of N slices of the players");
    sim->add_option("--compare", *compare, "two packaged data directories A B: the same study on each")
        ->expected(2)
        ->check(CLI::ExistingDirectory);
    sim->add_option("--start-date", o->startDate, "the device date of the first day (YYYY-MM-DD)");
    sim->add_option("--fps", o->fps, "frames per second of each run, 20 to 1000 (default: the run's own)")
        ->check([](const std::string& v) {
            int n = engine::ParseNumber<int>(v, 10, engine::NumberText::Padded).value_or(0);
            return n == 0 || (n >= 20 && n <= 1000) ? std::string() : v + " is out of range: from 20 to 1000";
        });
    sim->add_flag("--keep-players", o->keepPlayers, "keep each player's data directory in OUT/players");
    sim->add_option("--scratch", o->scratch,
                    "where the installs play when they are not kept (default: /dev/shm when it has room, "
                    "else OUT/players)")
        ->check(CLI::ExistingDirectory);
    sim->add_flag_callback(
        "--no-progress", [o] { o->progress = false; }, "no progress line on stderr");

    auto* merge = sim->add_subcommand("merge", "join the results of shards into one database and report");
    merge->add_option("inputs", *mergeInputs, "the shards' output directories")->required();
    merge->add_option("--out", *mergeOut, "the merged study's directory (new)");
    merge->add_flag("--csv", *mergeCsv, "also write every table as CSV");

    sim->callback([=] {
        if (merge->parsed()) std::exit(Merge(*mergeInputs, *mergeOut, *mergeCsv));
        std::string error;
        if (!shard->empty()) {
            int k = 0, n = 0;
            char extra = 0;
            if (std::sscanf(shard->c_str(), "%d/%d%c", &k, &n, &extra) != 2 || n < 1 || k < 1 || k > n)
                std::exit(Finish(1, "--shard must be K/N with 1 <= K <= N, not \"" + *shard + "\""));
            o->shard = k;
            o->shards = n;
        }
        if (!compare->empty()) {
            if (o->shards > 1) std::exit(Finish(1, "--compare and --shard do not go together"));
            std::exit(Finish(RunCompare(*o, (*compare)[0], (*compare)[1], error), error));
        }
        int rc = RunStudy(*o, error);
        if (rc == 0) std::printf("%s\n", (fs::path(o->out) / "report.html").string().c_str());
        std::exit(Finish(rc, error));
    });
}

} // namespace quokka::sim
