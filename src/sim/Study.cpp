#include "sim/Study.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cli/StopSignals.h"
#include "engine/base/Resources.h"
#include "sim/Child.h"
#include "sim/Report.h"
#include "sim/Results.h"
#include "sim/StudyRun.h"

namespace quokka::sim {
using cli::ExitCode;
namespace fs = std::filesystem;

namespace {
// The tables a report compares with what was seen: the slot weights and the hole plans.
std::string TableText(const std::string& dataDir, const char* name) {
    // Parsing and dumping again drops differences in spacing and key order, so a table that was
    // merely reformatted still counts as the same study parameter. A missing or malformed table
    // becomes "null".
    std::string text = ReadFile(fs::path(dataDir) / "JsonFile" / (std::string(name) + ".json"));
    auto j = nlohmann::json::parse(text, nullptr, false);
    return j.is_discarded() ? std::string("null") : j.dump();
}

std::string DataDir(const StudyOptions& o) {
    return o.dataDir.empty() ? engine::Resources::Root() : o.dataDir;
}
// Room an install takes while it plays, with plenty to spare: its store, the store's log
// before a checkpoint, the ring log and the queue file.
constexpr uint64_t kInstallBytes = 16u << 20;

// The installs are thrown away once their player is stored. Each sitting commits its store
// thousands of times and syncs it at every checkpoint: on a disk that is a tenth of a
// study's time, in memory next to nothing. The directory must be ours alone, as the
// installs are written through it.
std::string MakeScratch(const StudyOptions& o, int jobs) {
    // An empty result means that no scratch directory is used, and RunStudy then plays the
    // installs in OUT/players.
    if (o.keepPlayers) return "";
    const std::string base = o.scratch.empty() ? "/dev/shm" : o.scratch;
    // Asks for room for four installs more than there are jobs: with 8 jobs that is 12 times 16
    // MiB, or 192 MiB. With less room, or when the file system cannot be queried, the installs go
    // to OUT/players.
    struct statvfs fsInfo {};
    if (statvfs(base.c_str(), &fsInfo) != 0 || static_cast<uint64_t>(fsInfo.f_bavail) * fsInfo.f_frsize <
                                                   kInstallBytes * static_cast<uint64_t>(jobs + 4))
        return "";
    const std::string dir = ScratchDir(base, o.out);
    // An existing directory is accepted, since a killed study leaves its own behind under the same
    // name. That is why the owner and mode have to be checked next.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
    struct stat st {};
    // lstat does not follow a symbolic link, so a link placed under this name fails the directory
    // test instead of leading the installs elsewhere.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return "";
    return dir;
}

// Takes the scratch directory away when the study ends, however it ends.
struct ScratchGuard {
    // Empty when the installs lie in OUT/players, which must outlive the study, so nothing is
    // removed then. RunStudy joins its workers before this object is destroyed, so no run is still
    // writing into the directory.
    std::string dir;
    ~ScratchGuard() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};
} // namespace

// The name depends on the user and on the absolute output path, so the same --out finds the same
// directory again, even when it is written differently, such as "out" and "./out".
std::string ScratchDir(const std::string& base, const std::string& out) {
    std::error_code ec;
    fs::path abs = fs::weakly_canonical(fs::absolute(out, ec), ec);
    return (fs::path(base) /
            fmt::format("quokka-sim-{}-{:016x}", getuid(), std::hash<std::string>{}(abs.string())))
        .string();
}

// Joins the names of the supported options, for example "start,series", or gives "basic" when
// there are none. RunStudy stores this among the study's parameters, because the options passed to
// the runs depend on it.
std::string RunFeatures::Text() const {
    std::string s;
    for (auto [on, name] : {std::pair{start, "start"}, {player, "player"}, {series, "series"}})
        if (on) s += (s.empty() ? "" : ",") + std::string(name);
    return s.empty() ? "basic" : s;
}

std::string SelfPath() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("quokka") : p.string();
}

// Finds out what the binary's run command supports by looking for the option names in its help
// text. The exit status is not looked at: when nothing could be run or written, the text is empty
// and every feature stays off.
RunFeatures ProbeRun(const std::string& binary) {
    RunFeatures f;
    // mkdtemp writes the final name into this array, so it has to be a modifiable buffer.
    char dir[] = "/tmp/quokka-sim-probe-XXXXXX";
    if (!mkdtemp(dir)) return f;
    std::string out = std::string(dir) + "/help", err = std::string(dir) + "/err";
    Spawn({binary, "run", "--help"}, {}, out, err, nullptr);
    std::string help = ReadFile(out);
    fs::remove_all(dir);
    f.start = help.find("--start") != std::string::npos;
    f.player = help.find("--player") != std::string::npos;
    f.series = help.find("--series") != std::string::npos;
    return f;
}

// Deals the players out in turn: with n = 10, the second of 3 shards gets 1, 4 and 7. Every index
// falls into exactly one shard, and shard sizes differ by at most one. Needs shards of at least 1.
std::vector<int> ShardPlayers(int n, int shard, int shards) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        if (i % shards == shard - 1) out.push_back(i);
    return out;
}

// The profile and the two tables go in by content, not by name or path: editing a profile file
// changes the parameters, while moving an unchanged data directory does not.
std::map<std::string, std::string> StudyParams(const StudyOptions& o, const Profile& p) {
    nlohmann::json profile = {{"name", p.name},
                              {"sessionsPerDay", {p.sessionsMin, p.sessionsMax}},
                              {"sessionMinutes", {p.minutesMin, p.minutesMax}},
                              {"hours", p.hours},
                              {"jitterMinutes", p.jitterMinutes},
                              {"player", p.player}};
    std::string data = DataDir(o);
    return {{"players", std::to_string(o.players)},
            {"days", std::to_string(o.days)},
            {"seed", std::to_string(o.seed)},
            {"paid_share", fmt::format("{}", o.paidShare)},
            {"profile", profile.dump()},
            {"start_date", o.startDate},
            {"fps", std::to_string(o.fps)},
            {"slot_table", TableText(data, "Quokka_Slot")},
            {"hole_table", TableText(data, "Quokka_Rate")},
            {"shard", fmt::format("{}/{}", o.shard, o.shards)}};
}

namespace {
bool WritePlayerFile(const std::string& path, const nlohmann::json& player, std::string& error) {
    std::ofstream pf(path);
    pf << nlohmann::json{{"player", player}}.dump(2) << "\n";
    if (!pf.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Checks the options and opens the study's database, continuing the study stored there;
// Done, or the exit code with the reason in error.
ExitCode OpenStudy(const StudyOptions& o, StudySetup& s, Results& db, std::string& error) {
    s.data = DataDir(o);
    // A named profile comes from the data played, else from the packaged data (a copy of
    // the data with one table changed need not carry the profiles).
    if (!Profile::Load(o.profile, s.data, s.profile, error)) {
        std::string again;
        if (s.data == engine::Resources::Root() ||
            !Profile::Load(o.profile, engine::Resources::Root(), s.profile, again))
            return ExitCode::Usage;
    }
    if (!ParseDate(o.startDate, s.epoch)) {
        error = "--start-date must read YYYY-MM-DD, not \"" + o.startDate + "\"";
        return ExitCode::Usage;
    }
    s.binary = o.binary.empty() ? SelfPath() : o.binary;
    std::error_code ec;
    fs::create_directories(fs::path(o.out) / "players", ec);
    if (ec) {
        error = "cannot create " + o.out + ": " + ec.message();
        return ExitCode::NotStored;
    }
    s.campaign = (fs::path(s.data) / "campaigns" / "paid.json").string();
    if (o.paidShare > 0 && !fs::is_regular_file(s.campaign)) {
        error = "no campaign file for paid installs: " + s.campaign;
        return ExitCode::StartUp;
    }
    if (!db.Open((fs::path(o.out) / "results.sqlite").string(), error)) return ExitCode::NotStored;
    auto params = StudyParams(o, s.profile);
    s.features = ProbeRun(s.binary);
    params["run_features"] = s.features.Text();
    if (!db.CheckStudy(params, error)) return ExitCode::Usage;
    s.playerFile = (fs::path(o.out) / "player.json").string();
    return WritePlayerFile(s.playerFile, s.profile.player, error) ? ExitCode::Done : ExitCode::NotStored;
}

PlayerPlan PlanPlayers(const StudyOptions& o, const Profile& profile, const Results& db) {
    PlayerPlan plan;
    const std::vector<int> shard = ShardPlayers(o.players, o.shard, o.shards);
    auto done = db.DonePlayers();
    for (int i : shard)
        if (!done.count(i)) plan.pending.push_back(i);
    plan.shardTotal = static_cast<int>(shard.size());
    int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    plan.jobs = std::min<int>(jobs, std::max<size_t>(plan.pending.size(), 1));
    for (int i : plan.pending)
        for (auto& s : profile.Schedule(PlayerSeed(o.seed, i), o.days))
            plan.plannedSeconds += s.seconds;
    return plan;
}

// After the last player: the CSV files and the report, or, stopped early, how to go on.
ExitCode FinishStudy(const StudyOptions& o, Results& db, std::string& error) {
    if (StudyRun::Stopped()) {
        error = fmt::format("stopped; {} players are stored, the same command continues",
                            db.DonePlayers().size());
        return cli::StopSignals::Caught() ? cli::StopSignals::Code() : ExitCode::Usage;
    }
    if (o.csv && !db.ExportCsv((fs::path(o.out) / "csv").string(), error)) return ExitCode::NotStored;
    db.Close();
    return WriteReport({{"", (fs::path(o.out) / "results.sqlite").string()}},
                       (fs::path(o.out) / "report.html").string(), error);
}
} // namespace

ExitCode RunStudy(const StudyOptions& o, std::string& error) {
    StudySetup setup;
    Results db;
    if (ExitCode rc = OpenStudy(o, setup, db, error); rc != ExitCode::Done) return rc;
    const PlayerPlan plan = PlanPlayers(o, setup.profile, db);
    ScratchGuard scratch{MakeScratch(o, plan.jobs)};
    StudyRun run(o, setup, plan, db, scratch.dir);
    if (ExitCode rc = run.Play(error); rc != ExitCode::Done) return rc;
    return FinishStudy(o, db, error);
}

ExitCode RunCompare(StudyOptions o, const std::string& a, const std::string& b, std::string& error) {
    const std::string out = o.out;
    std::vector<std::pair<std::string, std::string>> studies;
    for (auto [label, dir] : {std::pair{"a", a}, std::pair{"b", b}}) {
        StudyOptions s = o;
        s.dataDir = dir;
        s.out = (fs::path(out) / label).string();
        if (ExitCode rc = RunStudy(s, error); rc != ExitCode::Done) return rc;
        studies.push_back({fmt::format("{} ({})", label == std::string("a") ? "A" : "B", dir),
                           (fs::path(s.out) / "results.sqlite").string()});
    }
    return WriteReport(studies, (fs::path(out) / "report.html").string(), error);
}

} // namespace quokka::sim
