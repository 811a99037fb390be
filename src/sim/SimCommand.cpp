/*
 * Declares the options of the sim command and carries out what they ask for. Declare binds each
 * option to a member, which the parser fills before Execute runs. Execute then chooses between
 * merging shards, comparing two data directories and playing one study, and hands the work to
 * Merge, RunCompare or RunStudy. Failures pass through Finish, which prints the reason and hands
 * back the exit code.
 */
#include "sim/SimCommand.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cli/CommandLine.h"
#include "engine/base/ParseNumber.h"
#include "sim/Report.h"
#include "sim/Results.h"

namespace quokka::sim {
namespace fs = std::filesystem;
using cli::ExitCode;

namespace {
// Stays silent on success or when error is empty. Returning rc lets callers report and leave in
// one statement.
ExitCode Finish(ExitCode rc, const std::string& error) {
    if (rc != ExitCode::Done && !error.empty()) std::fprintf(stderr, "quokka sim: %s\n", error.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    return rc;
}
} // namespace

SimCommand::SimCommand()
    : Command("sim", "many players over many days, each a real install, with a report") {}

void SimCommand::Declare(CLI::App& sim) {
    // The parser keeps the addresses of these fields and writes to them later, so this command
    // must outlive the parsing.
    StudyOptions* o = &mStudy;
    sim.add_option("--players", o->players, "players in the study")->check(cli::WholeBetween(1, 10'000'000));
    sim.add_option("--days", o->days, "game days each player plays")->check(cli::WholeBetween(1, 3650));
    sim.add_option("--paid-share", o->paidShare, "share of paid-campaign installs, 0 to 1")
        ->check(cli::Between(0, 1));
    sim.add_option("--profile", o->profile, "casual, steady, grinder or a profile file (JSON)");
    sim.add_option("--data", o->dataDir, "the packaged data directory the game reads (QUOKKA_DATA)")
        ->check(CLI::ExistingDirectory);
    sim.add_option("--seed", o->seed, "the study's seed; each player's seed comes from it and its index");
    sim.add_option("--jobs", o->jobs, "players played at once (default: one per core)")
        ->check(cli::WholeBetween(0, 4096));
    sim.add_option("--out", o->out,
                   "output directory: results.sqlite, report.html; the same --out continues");
    sim.add_flag("--csv", o->csv, "also write every table as OUT/csv/<table>.csv");
    // Kept as text here; Execute splits it and checks its range.
    sim.add_option("--shard", mShard, "K/N: play only the K-th of N slices of the players");
    // Taking exactly two values is what lets Execute read mCompare[0] and mCompare[1] once the
    // list is not empty.
    sim.add_option("--compare", mCompare, "two packaged data directories A B: the same study on each")
        ->expected(2)
        ->check(CLI::ExistingDirectory);
    sim.add_option("--start-date", o->startDate, "the device date of the first day (YYYY-MM-DD)");
    sim.add_option("--fps", o->fps, "frames per second of each run, 20 to 1000 (default: the run's own)")
        ->check([](const std::string& v) {
            // A check returns an empty string to accept and a message to refuse. 0 passes beside
            // the range, while 19 and 1001 are refused.
            int n = engine::ParseNumber<int>(v, 10, engine::NumberText::Padded).value_or(0);
            return n == 0 || (n >= 20 && n <= 1000) ? std::string() : v + " is out of range: from 20 to 1000";
        });
    sim.add_flag("--keep-players", o->keepPlayers, "keep each player's data directory in OUT/players");
    sim.add_option("--scratch", o->scratch,
                   "where the installs play when they are not kept (default: /dev/shm when it has room, "
                   "else OUT/players)")
        ->check(CLI::ExistingDirectory);
    sim.add_flag_callback(
        "--no-progress", [o] { o->progress = false; }, "no progress line on stderr");

    // Kept in a member so that Execute can ask whether the subcommand was given. Its --out and
    // --csv are separate from those of the study.
    mMerge = sim.add_subcommand("merge", "join the results of shards into one database and report");
    mMerge->add_option("inputs", mMergeInputs, "the shards' output directories")->required();
    mMerge->add_option("--out", mMergeOut, "the merged study's directory (new)");
    mMerge->add_flag("--csv", mMergeCsv, "also write every table as CSV");
}

ExitCode SimCommand::Execute() {
    if (mMerge->parsed()) return Merge();
    std::string error;
    // The shard is set on a copy, so mStudy keeps what was parsed.
    StudyOptions o = mStudy;
    if (!mShard.empty()) {
        int k = 0, n = 0;
        char extra = 0;
        // The extra %c catches trailing text: "2/4" fills two fields and passes, "2/4x" fills
        // three and is refused, as is "2" with one.
        if (std::sscanf(mShard.c_str(), "%d/%d%c", &k, &n, &extra) != 2 || n < 1 || k < 1 || k > n)
            return Finish(ExitCode::Usage, "--shard must be K/N with 1 <= K <= N, not \"" + mShard + "\"");
        // K stays counted from 1; ShardPlayers subtracts 1, so 2/4 plays the players with index 1,
        // 5, 9 and so on.
        o.shard = k;
        o.shards = n;
    }
    if (!mCompare.empty()) {
        // Tests the number of slices, not the option, so 1/1 may go with --compare.
        if (o.shards > 1) return Finish(ExitCode::Usage, "--compare and --shard do not go together");
        // Finish takes error by reference, so it sees the text RunCompare wrote, in whatever order
        // the arguments are evaluated.
        return Finish(RunCompare(o, mCompare[0], mCompare[1], error), error);
    }
    const ExitCode rc = RunStudy(o, error);
    if (rc == ExitCode::Done) std::printf("%s\n", (fs::path(o.out) / "report.html").string().c_str());
    return Finish(rc, error);
}

ExitCode SimCommand::Merge() const {
    std::string error;
    if (mMergeInputs.empty())
        return Finish(ExitCode::Usage, "merge needs the output directories of the shards");
    const fs::path db = fs::path(mMergeOut) / "results.sqlite";
    std::error_code ec;
    // Refusing an existing database also means that the removal after a failed merge deletes a
    // file this call created, not an earlier result.
    if (fs::exists(db, ec))
        return Finish(ExitCode::Usage, db.string() + " exists already; merge into a new --out");
    fs::create_directories(mMergeOut, ec);
    Results r;
    if (!r.Open(db.string(), error)) return Finish(ExitCode::NotStored, error);
    if (!r.Merge(mMergeInputs, error)) {
        // Closed before it is removed; with the file gone, the same --out can be tried again.
        r.Close();
        fs::remove(db, ec);
        return Finish(ExitCode::Usage, error);
    }
    // The export reads through the open database, so it comes before Close.
    if (mMergeCsv && !r.ExportCsv((fs::path(mMergeOut) / "csv").string(), error))
        return Finish(ExitCode::NotStored, error);
    // The report is given the database by its path, so this handle is closed first, as FinishStudy
    // does.
    r.Close();
    const ExitCode rc =
        WriteReport({{"", db.string()}}, (fs::path(mMergeOut) / "report.html").string(), error);
    if (rc == ExitCode::Done)
        std::printf("merged %zu shards into %s\n", mMergeInputs.size(), db.string().c_str());
    return Finish(rc, error);
}

} // namespace quokka::sim
