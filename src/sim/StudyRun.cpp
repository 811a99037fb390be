/*
 * Plays a shard's pending players as child processes, one worker thread for each job, and stores
 * each finished player in the database. Play starts the workers and then watches from the calling
 * thread; a worker claims an index, runs that player's sittings in order in one install directory
 * and writes the record at the end. The stop flag is shared by the signal handler, the workers and
 * the watcher, and a failure raises it too. The mutex guards the database writes and the first
 * failure, while the progress counters are atomics read without it.
 */
#include "sim/StudyRun.h"

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "cli/StopSignals.h"
#include "sim/Child.h"

namespace quokka::sim {
namespace fs = std::filesystem;

namespace {
// One flag for the whole process, since a signal handler has no object to reach. Play clears it at
// its start, so two plays at once would disturb each other.
std::atomic<bool> gStop{false};

// The handler sends nothing to the runs itself; Watch sees the flag on its next round and ends
// them.
void OnSignal(int signal) {
    gStop = true;
    cli::StopSignals::Note(signal);
}

// Rounds to whole seconds before choosing the unit, so 59.6 gives 1m00s and not 60s; 3725 gives
// 1h02m. A negative time, which PrintProgress passes while nothing is done, gives a question mark.
std::string Duration(double s) {
    if (s < 0 || s > 1e7) return "?";
    int64_t t = static_cast<int64_t>(s + 0.5);
    if (t >= 3600) return fmt::format("{}h{:02}m", t / 3600, t / 60 % 60);
    if (t >= 60) return fmt::format("{}m{:02}s", t / 60, t % 60);
    return fmt::format("{}s", t);
}

// Trailing line ends go first, or a text that ends in a newline would give an empty last line.
std::string LastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.pop_back();
    size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}
} // namespace

// Keeps references to the options, setup, plan and database, so the caller must hold them until
// Play has returned. mRunning gets its final size here: atomics can't be moved, and Spawn is
// handed the address of a slot.
StudyRun::StudyRun(const StudyOptions& o, const StudySetup& setup, const PlayerPlan& plan, Results& db,
                   const std::string& scratch)
    : mO(o), mSetup(setup), mPlan(plan), mDb(db), mScratch(scratch),
      mInstalls(scratch.empty() ? fs::path(o.out) / "players" : fs::path(scratch)),
      mTty(isatty(STDERR_FILENO)), mRunning(static_cast<size_t>(plan.jobs)), mWorkersLeft(plan.jobs) {}

// Also true after a failure, as FailLocked raises the same flag. When only a signal stopped the
// study, Play still returns Done, so a caller needs both answers.
bool StudyRun::Stopped() {
    return gStop;
}

cli::ExitCode StudyRun::Play(std::string& error) {
    gStop = false;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    mT0 = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (size_t w = 0; w < mRunning.size(); ++w)
        threads.emplace_back([this, w] {
            Work(w);
            --mWorkersLeft;
        });
    Watch();
    for (auto& t : threads)
        t.join();
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (mO.progress) PrintProgress(true);
    // The workers are joined by now, so the failure can be read without the mutex.
    if (mExitCode != cli::ExitCode::Done) error = mFirstError;
    return mExitCode;
}

void StudyRun::Work(size_t w) {
    while (!gStop) {
        // The increment is atomic, so no two workers get the same k. It may run past the end of
        // the list, which the next line checks.
        size_t k = mNext++;
        if (k >= mPlan.pending.size()) return;
        if (!PlayPlayer(w, mPlan.pending[k])) return;
    }
}

// False when the study stops or fails before the player is stored.
bool StudyRun::PlayPlayer(size_t w, int index) {
    PlayerRecord rec;
    rec.player = index;
    rec.seed = PlayerSeed(mO.seed, index);
    rec.profile = mSetup.profile.name;
    rec.days = mO.days;
    // Drawn from the player's own seed, so the answer doesn't depend on which worker plays it or
    // when.
    rec.paid = SplitMix(rec.seed ^ 0xBA1Du).Unit() < mO.paidShare;
    const fs::path dir = mInstalls / std::to_string(index);
    std::error_code fsError;
    fs::remove_all(dir, fsError); // what a killed study left of this player is played again
    fs::create_directories(dir, fsError);
    int number = 0;
    // The sittings share one data directory, so they must run in order, each on what the one
    // before left there.
    for (const PlannedSession& ps : mSetup.profile.Schedule(rec.seed, mO.days)) {
        if (gStop) return false;
        SessionRecord s;
        s.plan = ps;
        // The seed takes the number counted from 0; PlaySession, called after the increment, gets
        // it counted from 1 for its messages.
        s.seed = SessionSeed(rec.seed, number++);
        s.start = FormatDate(mSetup.epoch + ps.offset);
        if (!PlaySession(w, rec, dir, number, s)) return false;
        mGameSecondsDone += ps.seconds;
        mPlannedDone += ps.seconds;
        rec.sessions.push_back(std::move(s));
    }
    // The record is written only when it is complete: a player stopped halfway is not stored, and
    // its finished sittings are lost with it.
    if (!Store(rec)) return false;
    if (!mO.keepPlayers) fs::remove_all(dir, fsError);
    ++mPlayersDone;
    return true;
}

std::vector<std::string> StudyRun::RunArgs(const PlayerRecord& rec, const fs::path& dir,
                                           const SessionRecord& s) const {
    std::vector<std::string> args{mSetup.binary, "run",
                                  "--data-dir",  (dir / "data").string(),
                                  "--time",      std::to_string(s.plan.seconds),
                                  "--seed",      std::to_string(s.seed),
                                  "--json"};
    const RunFeatures& f = mSetup.features;
    // The options the program may lack are passed only when the features say it offers them.
    if (f.start) args.insert(args.end(), {"--start", s.start});
    if (f.player) args.insert(args.end(), {"--player", mSetup.playerFile});
    if (f.series) args.insert(args.end(), {"--series", (dir / "series.csv").string()});
    if (rec.paid) args.insert(args.end(), {"--install", "campaign:" + mSetup.campaign});
    if (mO.fps > 0) args.insert(args.end(), {"--fps", std::to_string(mO.fps)});
    return args;
}

// Runs the number-th sitting of a player and reads what it did into s; false when the
// study stops or the sitting failed.
bool StudyRun::PlaySession(size_t w, const PlayerRecord& rec, const fs::path& dir, int number,
                           SessionRecord& s) {
    std::vector<std::string> args = RunArgs(rec, dir, s);
    std::error_code fsError;
    // If the run wrote no series, the previous sitting's file would be read as this one's.
    fs::remove(dir / "series.csv", fsError);
    // No one reads an install while it plays: its store is held for the whole sitting.
    Child c = Spawn(args, {{"QUOKKA_DATA", mSetup.data}, {"QUOKKA_STORE_EXCLUSIVE", "1"}},
                    (dir / "summary.json").string(), (dir / "stderr.txt").string(), &mRunning[w]);
    // Must come before the status check: a run that Watch ended with SIGTERM would otherwise be
    // reported as a failed sitting.
    if (gStop) return false;
    if (c.status != 0) {
        std::string why = LastLine(ReadFile(dir / "stderr.txt"));
        // The run's own reasons pass through; anything else (a crash, a signal) is the study's failure.
        const cli::ExitCode code = c.status == 2 || c.status == 3 || c.status == 4
                                       ? static_cast<cli::ExitCode>(c.status)
                                       : cli::ExitCode::Usage;
        KeepFailed(dir, rec.player);
        Fail(code, fmt::format("player {} session {} ({}): quokka run exited with {}{}", rec.player, number,
                               s.start, c.status, why.empty() ? "" : ": " + why));
        return false;
    }
    std::string why;
    if (!s.run.ParseSummary(ReadFile(dir / "summary.json"), why) ||
        (mSetup.features.series && !s.run.ParseSeries(ReadFile(dir / "series.csv"), why))) {
        KeepFailed(dir, rec.player);
        Fail(cli::ExitCode::Usage, fmt::format("player {} session {}: {}", rec.player, number, why));
        return false;
    }
    s.wallSeconds = c.wall;
    s.cpuSeconds = c.cpu;
    return true;
}

bool StudyRun::Store(const PlayerRecord& rec) {
    std::lock_guard lock(mMutex);
    std::string why;
    if (mDb.WritePlayer(rec, why)) return true;
    // The mutex is already held here and isn't recursive, so calling Fail would deadlock.
    FailLocked(cli::ExitCode::NotStored, why);
    return false;
}

// The install of a player whose sitting failed outlives the scratch directory, to be looked into.
void StudyRun::KeepFailed(const fs::path& dir, int index) const {
    // Without a scratch directory the install already lies in out/players: dir and kept would be
    // the same path, and the removal below would delete what is to be kept.
    if (mScratch.empty()) return;
    const fs::path kept = fs::path(mO.out) / "players" / std::to_string(index);
    std::error_code ec;
    fs::remove_all(kept, ec);
    fs::copy(dir, kept, fs::copy_options::recursive, ec);
}

void StudyRun::Fail(cli::ExitCode code, const std::string& why) {
    std::lock_guard lock(mMutex);
    FailLocked(code, why);
}

void StudyRun::FailLocked(cli::ExitCode code, const std::string& why) {
    // Several workers may fail before they see the flag; the first one's code and reason stay.
    if (mExitCode == cli::ExitCode::Done) {
        mExitCode = code;
        mFirstError = why;
    }
    gStop = true;
}

// Until the workers end: stops the runs once the study stops, and shows the progress.
void StudyRun::Watch() {
    auto lastPrint = mT0;
    while (mWorkersLeft > 0) {
        if (gStop) {
            // Repeated each round, so a run started just as the flag went up gets its signal in a
            // later one. A slot of 0 must be skipped, because kill with 0 signals the study's own
            // process group.
            for (auto& running : mRunning)
                if (pid_t p = running; p > 0) kill(p, SIGTERM);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto now = std::chrono::steady_clock::now();
        if (mO.progress && now - lastPrint > std::chrono::milliseconds(mTty ? 500 : 10000)) {
            lastPrint = now;
            PrintProgress(false);
        }
    }
}

void StudyRun::PrintProgress(bool last) const {
    const std::vector<int>& pending = mPlan.pending;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - mT0).count();
    // Counts the players stored by earlier runs too: with 100 in the shard, 40 pending and 5 of
    // those done, it is 65.
    int doneNow = mPlan.shardTotal - static_cast<int>(pending.size()) + mPlayersDone;
    double frac = mPlan.plannedSeconds > 0
                      ? static_cast<double>(mPlannedDone) / static_cast<double>(mPlan.plannedSeconds)
                      : 1;
    // Game days a second: the players' days (their sittings and the time between) simulated per second.
    double playerDays = frac * static_cast<double>(pending.size()) * mO.days;
    // Assumes the rest goes at the pace so far: 60 seconds for a quarter of the planned time
    // leaves 60 * 0.75 / 0.25 = 180, shown as 3m00s.
    double left = frac > 0 ? wall * (1 - frac) / frac : -1;
    std::string line = fmt::format(
        "sim: {}/{} players done, {:.2f} game days/s, {:.0f} game minutes/s, {} left", doneNow,
        mPlan.shardTotal, wall > 0 ? playerDays / wall : 0,
        wall > 0 ? static_cast<double>(mGameSecondsDone) / 60 / wall : 0, last ? "0s" : Duration(left));
    // The padding to 100 columns wipes the end of a longer line printed before.
    if (mTty)
        std::fprintf(stderr, "\r%-100s%s", line.c_str(), last ? "\n" : "");
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace quokka::sim
