#include "sim/Study.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/base/Resources.h"
#include "sim/Report.h"
#include "sim/Results.h"

namespace quokka::sim {
namespace fs = std::filesystem;

namespace {
std::atomic<bool> gStop{false};

void OnSignal(int) {
    gStop = true;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Child {
    int status = -1; // exit code, or -1 when it did not exit normally
    double wall = 0, cpu = 0;
};

// Runs a program with its output in files and the environment changed by `env`; the
// child dies with us, so a killed study leaves no run writing into a player's directory.
Child Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& outFile, const std::string& errFile, std::atomic<pid_t>* running) {
    Child c;
    // Everything the child needs is made before the fork: other threads may hold locks.
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        if (!env.count(kv.substr(0, kv.find('=')))) envText.push_back(kv);
    }
    for (auto& [k, v] : env)
        envText.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envText)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) return c;
    if (running) *running = pid;
    int status = 0;
    struct rusage ru {};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    if (running) *running = 0;
    c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

std::string Duration(double s) {
    if (s < 0 || s > 1e7) return "?";
    int64_t t = static_cast<int64_t>(s + 0.5);
    if (t >= 3600) return fmt::format("{}h{:02}m", t / 3600, t / 60 % 60);
    if (t >= 60) return fmt::format("{}m{:02}s", t / 60, t % 60);
    return fmt::format("{}s", t);
}

std::string LastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.pop_back();
    size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// The tables a report compares with what was seen: the slot weights and the hole plans.
std::string TableText(const std::string& dataDir, const char* name) {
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
    if (o.keepPlayers) return "";
    const std::string base = o.scratch.empty() ? "/dev/shm" : o.scratch;
    struct statvfs fsInfo {};
    if (statvfs(base.c_str(), &fsInfo) != 0 || static_cast<uint64_t>(fsInfo.f_bavail) * fsInfo.f_frsize <
                                                   kInstallBytes * static_cast<uint64_t>(jobs + 4))
        return "";
    const std::string dir = ScratchDir(base, o.out);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return "";
    return dir;
}

// Takes the scratch directory away when the study ends, however it ends.
struct ScratchGuard {
    std::string dir;
    ~ScratchGuard() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};
} // namespace

std::string ScratchDir(const std::string& base, const std::string& out) {
    std::error_code ec;
    fs::path abs = fs::weakly_canonical(fs::absolute(out, ec), ec);
    return (fs::path(base) /
            fmt::format("quokka-sim-{}-{:016x}", getuid(), std::hash<std::string>{}(abs.string())))
        .string();
}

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

RunFeatures ProbeRun(const std::string& binary) {
    RunFeatures f;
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

std::vector<int> ShardPlayers(int n, int shard, int shards) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        if (i % shards == shard - 1) out.push_back(i);
    return out;
}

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

int RunStudy(const StudyOptions& o, std::string& error) {
    const std::string data = DataDir(o);
    Profile profile;
    // A named profile comes from the data played, else from the packaged data (a copy of
    // the data with one table changed need not carry the profiles).
    if (!Profile::Load(o.profile, data, profile, error)) {
        std::string again;
        if (data == engine::Resources::Root() ||
            !Profile::Load(o.profile, engine::Resources::Root(), profile, again))
            return 1;
    }
    int64_t epoch = 0;
    if (!ParseDate(o.startDate, epoch)) {
        error = "--start-date must read YYYY-MM-DD, not \"" + o.startDate + "\"";
        return 1;
    }
    const std::string binary = o.binary.empty() ? SelfPath() : o.binary;
    std::error_code ec;
    fs::create_directories(fs::path(o.out) / "players", ec);
    if (ec) {
        error = "cannot create " + o.out + ": " + ec.message();
        return 4;
    }
    const std::string campaign = (fs::path(data) / "campaigns" / "paid.json").string();
    if (o.paidShare > 0 && !fs::is_regular_file(campaign)) {
        error = "no campaign file for paid installs: " + campaign;
        return 3;
    }
    Results db;
    if (!db.Open((fs::path(o.out) / "results.sqlite").string(), error)) return 4;
    auto params = StudyParams(o, profile);
    RunFeatures features = ProbeRun(binary);
    params["run_features"] = features.Text();
    if (!db.CheckStudy(params, error)) return 1;

    const std::string playerFile = (fs::path(o.out) / "player.json").string();
    {
        std::ofstream pf(playerFile);
        pf << nlohmann::json{{"player", profile.player}}.dump(2) << "\n";
        if (!pf.flush()) {
            error = "cannot write " + playerFile;
            return 4;
        }
    }

    std::vector<int> pending;
    auto done = db.DonePlayers();
    for (int i : ShardPlayers(o.players, o.shard, o.shards))
        if (!done.count(i)) pending.push_back(i);
    const int shardTotal = static_cast<int>(ShardPlayers(o.players, o.shard, o.shards).size());
    int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    jobs = std::min<int>(jobs, std::max<size_t>(pending.size(), 1));

    ScratchGuard scratch{MakeScratch(o, jobs)};
    const fs::path installs = scratch.dir.empty() ? fs::path(o.out) / "players" : fs::path(scratch.dir);

    gStop = false;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    std::mutex dbMutex;
    std::atomic<size_t> next{0};
    std::atomic<int> playersDone{0};
    std::atomic<int64_t> gameSecondsDone{0};
    std::atomic<int64_t> plannedDone{0};
    int64_t plannedTotal = 0;
    for (int i : pending)
        for (auto& s : profile.Schedule(PlayerSeed(o.seed, i), o.days))
            plannedTotal += s.seconds;
    std::atomic<int> exitCode{0};
    std::string firstError;
    std::vector<std::atomic<pid_t>> running(static_cast<size_t>(jobs));
    std::atomic<int> workersLeft{jobs};

    // The install of a player whose sitting failed outlives the scratch directory, to be looked into.
    auto keepFailed = [&](const fs::path& dir, int index) {
        if (scratch.dir.empty()) return;
        const fs::path kept = fs::path(o.out) / "players" / std::to_string(index);
        std::error_code ec;
        fs::remove_all(kept, ec);
        fs::copy(dir, kept, fs::copy_options::recursive, ec);
    };
    auto fail = [&](int code, const std::string& why) {
        std::lock_guard lock(dbMutex);
        if (exitCode == 0) {
            exitCode = code;
            firstError = why;
        }
        gStop = true;
    };

    auto worker = [&](int w) {
        while (!gStop) {
            size_t k = next++;
            if (k >= pending.size()) return;
            const int index = pending[k];
            PlayerRecord rec;
            rec.player = index;
            rec.seed = PlayerSeed(o.seed, index);
            rec.profile = profile.name;
            rec.days = o.days;
            rec.paid = SplitMix(rec.seed ^ 0xBA1Du).Unit() < o.paidShare;
            const fs::path dir = installs / std::to_string(index);
            std::error_code fsError;
            fs::remove_all(dir, fsError); // what a killed study left of this player is played again
            fs::create_directories(dir, fsError);
            auto plan = profile.Schedule(rec.seed, o.days);
            int number = 0;
            for (const PlannedSession& ps : plan) {
                if (gStop) return;
                SessionRecord s;
                s.plan = ps;
                s.seed = SessionSeed(rec.seed, number++);
                s.start = FormatDate(epoch + ps.offset);
                std::vector<std::string> args{binary,       "run",
                                              "--data-dir", (dir / "data").string(),
                                              "--time",     std::to_string(ps.seconds),
                                              "--seed",     std::to_string(s.seed),
                                              "--json"};
                if (features.start) args.insert(args.end(), {"--start", s.start});
                if (features.player) args.insert(args.end(), {"--player", playerFile});
                if (features.series) args.insert(args.end(), {"--series", (dir / "series.csv").string()});
                if (rec.paid) args.insert(args.end(), {"--install", "campaign:" + campaign});
                if (o.fps > 0) args.insert(args.end(), {"--fps", std::to_string(o.fps)});
                fs::remove(dir / "series.csv", fsError);
                // No one reads an install while it plays: its store is held for the whole sitting.
                Child c = Spawn(args, {{"QUOKKA_DATA", data}, {"QUOKKA_STORE_EXCLUSIVE", "1"}},
                                (dir / "summary.json").string(), (dir / "stderr.txt").string(),
                                &running[static_cast<size_t>(w)]);
                if (gStop) return;
                if (c.status != 0) {
                    std::string why = LastLine(ReadFile(dir / "stderr.txt"));
                    int code = c.status == 2 || c.status == 3 || c.status == 4 ? c.status : 1;
                    keepFailed(dir, index);
                    fail(code, fmt::format("player {} session {} ({}): quokka run exited with {}{}", index,
                                           number, s.start, c.status, why.empty() ? "" : ": " + why));
                    return;
                }
                std::string why;
                if (!s.run.ParseSummary(ReadFile(dir / "summary.json"), why) ||
                    (features.series && !s.run.ParseSeries(ReadFile(dir / "series.csv"), why))) {
                    keepFailed(dir, index);
                    fail(1, fmt::format("player {} session {}: {}", index, number, why));
                    return;
                }
                s.wallSeconds = c.wall;
                s.cpuSeconds = c.cpu;
                gameSecondsDone += ps.seconds;
                plannedDone += ps.seconds;
                rec.sessions.push_back(std::move(s));
            }
            {
                std::lock_guard lock(dbMutex);
                std::string why;
                if (!db.WritePlayer(rec, why)) {
                    if (exitCode == 0) {
                        exitCode = 4;
                        firstError = why;
                    }
                    gStop = true;
                    return;
                }
            }
            if (!o.keepPlayers) fs::remove_all(dir, fsError);
            ++playersDone;
        }
    };

    auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < jobs; ++w)
        threads.emplace_back([&, w] {
            worker(w);
            --workersLeft;
        });
    const bool tty = isatty(STDERR_FILENO);
    auto lastPrint = t0;
    auto print = [&](bool last) {
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        int doneNow = shardTotal - static_cast<int>(pending.size()) + playersDone;
        double frac =
            plannedTotal > 0 ? static_cast<double>(plannedDone) / static_cast<double>(plannedTotal) : 1;
        // Game days a second: the players' days (their sittings and the time between) simulated per second.
        double playerDays = frac * static_cast<double>(pending.size()) * o.days;
        double left = frac > 0 ? wall * (1 - frac) / frac : -1;
        std::string line = fmt::format(
            "sim: {}/{} players done, {:.2f} game days/s, {:.0f} game minutes/s, {} left", doneNow,
            shardTotal, wall > 0 ? playerDays / wall : 0,
            wall > 0 ? static_cast<double>(gameSecondsDone) / 60 / wall : 0, last ? "0s" : Duration(left));
        if (tty)
            std::fprintf(stderr, "\r%-100s%s", line.c_str(), last ? "\n" : "");
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    };
    while (workersLeft > 0) {
        if (gStop) {
            for (int w = 0; w < jobs; ++w)
                if (pid_t p = running[static_cast<size_t>(w)]; p > 0) kill(p, SIGTERM);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto now = std::chrono::steady_clock::now();
        if (o.progress && now - lastPrint > std::chrono::milliseconds(tty ? 500 : 10000)) {
            lastPrint = now;
            print(false);
        }
    }
    for (auto& t : threads)
        t.join();
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (o.progress) print(true);
    if (exitCode != 0) {
        error = firstError;
        return exitCode;
    }
    if (gStop) {
        error = fmt::format("stopped; {} players are stored, the same command continues",
                            db.DonePlayers().size());
        return 1;
    }
    if (o.csv && !db.ExportCsv((fs::path(o.out) / "csv").string(), error)) return 4;
    db.Close();
    return WriteReport({{"", (fs::path(o.out) / "results.sqlite").string()}},
                       (fs::path(o.out) / "report.html").string(), error);
}

int RunCompare(StudyOptions o, const std::string& a, const std::string& b, std::string& error) {
    const std::string out = o.out;
    std::vector<std::pair<std::string, std::string>> studies;
    for (auto [label, dir] : {std::pair{"a", a}, std::pair{"b", b}}) {
        StudyOptions s = o;
        s.dataDir = dir;
        s.out = (fs::path(out) / label).string();
        if (int rc = RunStudy(s, error); rc != 0) return rc;
        studies.push_back({fmt::format("{} ({})", label == std::string("a") ? "A" : "B", dir),
                           (fs::path(s.out) / "results.sqlite").string()});
    }
    return WriteReport(studies, (fs::path(out) / "report.html").string(), error);
}

} // namespace quokka::sim
