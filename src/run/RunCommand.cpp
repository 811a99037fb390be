/*
 * Plays the game without a display for a set amount of game time and reports what happened.
 * Execute turns the options into a Plan, prepares a data directory, then runs PlayLaunch for each
 * session: open, play, drain, close. A Progress collects frames, played time and observations over
 * all launches, while the Plan carries the device time from one launch to the next. Steps return
 * an empty Stop to go on or an exit code to end the run, and callers pass that code straight up.
 */
#include "run/RunCommand.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "cli/StopSignals.h"
#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Debug.h"
#include "engine/base/JsonReader.h"
#include "engine/base/ParseNumber.h"
#include "engine/store/PlayerPrefs.h"
#include "run/RunObserver.h"

namespace quokka::run {
namespace fs = std::filesystem;
using namespace quokka::engine;

namespace {
constexpr double kMaxSeconds = 365.0 * 86400;

// Returns the exit code so that a check can print its message and end the run in one return
// statement.
cli::ExitCode Usage(const std::string& line) {
    std::fprintf(stderr, "quokka run: %s\n", line.c_str());
    return cli::ExitCode::Usage;
}

std::string StartText(int64_t ticks) {
    DateTime t(ticks);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.Year(), t.Month(), t.Day(), t.Hour(),
                       t.Minute(), t.Second());
}

// The player stored in a data directory, in a few words.
std::string Describe() {
    if (!PlayerPrefs::HasKey("login_days")) return "a new install";
    return fmt::format("login day {}, {} coins, {} balls", PlayerPrefs::GetInt("login_days", 0),
                       PlayerPrefs::GetInt("LocalWindfall_LocalCoin", 0),
                       PlayerPrefs::GetInt("cur_step_count", 100));
}

// The session's seed for the game's draws and the player's, launch by launch.
uint64_t Mix(uint64_t seed, uint64_t launch, uint64_t salt) {
    // With a salt of 0 or 1, launch * 2 + salt + 1 is different for each pair: launch 0 gives 1
    // and 2, launch 1 gives 3 and 4. The game and the player therefore draw from separate streams,
    // and the same seed repeats the whole run. The arithmetic wraps, as unsigned overflow is
    // defined to do.
    uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (launch * 2 + salt + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// After a frame: the exit code when the game stopped or its progress cannot be stored,
// instead of playing on as if saved.
std::optional<cli::ExitCode> Stopped(session::Session& session) {
    // Both are empty while all is well, which is the usual path on each frame; the session is
    // closed only after one of them reports something.
    if (session.Failure().empty() && PlayerPrefs::Failure().empty()) return std::nullopt;
    const auto code = session.CloseAndReport();
    if (code == cli::ExitCode::Done) return std::nullopt;
    return code;
}

// Removes the run's own temporary data directory when the run ends.
struct TempDir {
    std::string path;
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};
} // namespace

// Splits off an optional one-letter unit and multiplies: "1.5h" is 1.5 * 3600 = 5400 seconds, and
// a bare "90" is 90. Range limits are left to the caller, which knows which option it is reading.
std::optional<double> ParseDuration(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double unit = 1;
    std::string number = text;
    switch (text.back()) {
    case 's':
        unit = 1;
        break;
    case 'm':
        unit = 60;
        break;
    case 'h':
        unit = 3600;
        break;
    case 'd':
        unit = 86400;
        break;
    default:
        // Zero marks that there was no unit letter, so the last character is kept as part of the
        // number; the factor then goes back to 1.
        unit = 0;
    }
    if (unit != 0)
        number.pop_back();
    else
        unit = 1;
    // The first character must be a digit or a point, which refuses signs, leading spaces and
    // words such as "inf". A lone "s" leaves an empty number and is refused here too.
    if (number.empty() || !(std::isdigit(static_cast<unsigned char>(number[0])) || number[0] == '.'))
        return std::nullopt;
    std::optional<double> v = ParseNumber<double>(number);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return *v * unit;
}

// Accepts exactly "YYYY-MM-DD HH:MM" or the same with ":SS" and returns ticks, or nothing for any
// other form.
std::optional<int64_t> ParseStartTime(const std::string& text) {
    int y, mo, d, h, mi, s = 0;
    char tail;
    // The trailing %c catches extra text: a clean full time converts 6 fields, and "2024-05-01
    // 08:30:15x" converts 7 and fails. Without seconds, 5 fields and a length of 16 are required,
    // and s keeps its 0.
    bool ok = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) == 6 ||
              (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) == 5 &&
               text.size() == 16);
    // sscanf also takes short fields and loose spacing, so the separators are pinned to their
    // columns. The length test comes first because the indexing needs it.
    if (!ok || text.size() < 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':')
        return std::nullopt;
    // Negative parts are possible, as %2d also reads "-1".
    if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 ||
        h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    DateTime t = DateTime::FromParts(y, mo, d, h, mi, s, DateTime::Kind::Local);
    if (t.Day() != d) return std::nullopt; // 31 April and the like
    return t.Ticks();
}

// What the run plays, from its options.
struct RunCommand::Plan {
    session::SessionOptions session; // the next launch's; its seed is the run's
    double time = 0, gap = 0;        // game seconds of a launch, and between launches
    PlayerProfile profile;
    // Lives as long as the Plan, which Execute holds over all launches, so the directory outlasts
    // every session played in it.
    TempDir tempDir; // empty when the run plays a directory it was given
    std::chrono::microseconds frame{0};
    // A frame's time as the session steps it (a float, as the engine's).
    double frameSeconds = 0;
};

// Holds a real-time run to its frame rate; on game time the frames run as fast as they can.
struct RunCommand::Pace {
    bool realtime;
    std::chrono::microseconds frame;
    std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now();

    void Wait() {
        if (!realtime) return;
        // The deadline moves on by one frame from the last deadline, not from now. After a slow
        // frame sleep_until returns at once until the run has caught up, so delays do not add up.
        next += frame;
        std::this_thread::sleep_until(next);
    }
};

// What the run has played so far, over all its launches.
struct RunCommand::Progress {
    Progress(std::ofstream seriesFile, bool showBar) : series(std::move(seriesFile)), bar(showBar) {}

    // A row of the series for each game minute played.
    void WriteSeriesRow() {
        // The first row comes at 60 played seconds, the next at 120. The small tolerance is for
        // the sum of frame times, which can end just under the full minute and would otherwise
        // push the row one frame later.
        if (!series.is_open() || played < static_cast<double>(nextMinute) * 60 - 1e-6) return;
        const GameState& g = observer.Latest();
        series << nextMinute << ',' << g.coins << ',' << fmt::format("{:.2f}", g.cash) << ',' << g.balls
               << ',' << g.chances << ',' << g.gauge << ',' << (observer.InFever() ? 1 : 0) << ','
               << observer.Drops() << '\n';
        ++nextMinute;
    }
    void ShowBar(double totalSeconds) {
        int percent = static_cast<int>(100 * played / totalSeconds);
        // Redrawn only when the whole percentage changes, not on each frame; lastPercent starts at
        // -1 so that 0% is drawn as well.
        if (!bar || percent == lastPercent) return;
        lastPercent = percent;
        // The carriage return draws over the previous bar. Each mark stands for two percent, so
        // 47% shows 23 marks in a field of 50.
        std::fprintf(stderr, "\r[%-50s] %3d%%", std::string(static_cast<size_t>(percent / 2), '#').c_str(),
                     percent);
    }

    std::ofstream series;
    const bool bar;
    RunObserver observer;
    const std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
    int64_t frames = 0;
    // Grows only in PlayTime; the frames of Drain count in frames but not here.
    double played = 0; // game seconds with the player at the game, all launches
    int64_t nextMinute = 1;
    int lastPercent = -1;
};

RunCommand::RunCommand() : Command("run", "a headless session on game time, played by a scripted player") {}

void RunCommand::Declare(CLI::App& cmd) {
    // Below 20 frames a second the physics and the player's pace change the game.
    mSession.Register(cmd, 20);
    cmd.add_option("--time", mTime, "game time of each launch: 90s, 45m, 26h, 7d or seconds (default 120)");
    cmd.add_option("--start", mStart,
                   "device time the run starts at, \"YYYY-MM-DD HH:MM[:SS]\" (default: the real time now)");
    cmd.add_option("--sessions", mSessions, "launches of the game, with --gap between them (default 1)");
    cmd.add_option("--gap", mGap, "time the game stays closed between launches (default 0)");
    cmd.add_option("--keep", mKeep, "play the fresh player in this new directory and keep it");
    cmd.add_option("--player", mPlayerFile, "the scripted player's behaviour, a JSON file");
    cmd.add_option("--series", mSeries, "write one CSV row per game minute to this file");
    // Written straight into the session options, so the Plan receives it when ReadOptions copies
    // them.
    cmd.add_flag("--realtime", mSession.Options().realtime, "every clock on the wall clock, in real time");
    cmd.add_flag("--json", mJson, "print only the summary, as JSON");
    cmd.add_flag("--verbose", mVerbose, "show the game's log lines");
}

cli::ExitCode RunCommand::Execute() {
    // Declared first and therefore destroyed last, after the series file and the log sink are done
    // with.
    Plan plan;
    if (Stop stop = ReadOptions(plan)) return *stop;
    if (Stop stop = PrepareDataDir(plan)) return *stop;
    // Taken before the first launch, because PlayLaunch overwrites the plan's start time for the
    // launch that follows.
    const std::string echo = Echo(plan);
    std::ofstream series;
    if (Stop stop = OpenSeries(series)) return *stop;

    if (!mVerbose) Debug::SetSink(Debug::Discard);
    // Puts the default log sink back on every way out of this function, including the early
    // returns in the loop.
    struct RestoreSink {
        ~RestoreSink() { Debug::SetSink({}); }
    } restoreSink;
    // The bar is drawn only on a terminal, without --json, and for runs of at least 30 game
    // seconds in total: 10s in 3 sessions has one, 10s in 2 does not.
    Progress progress(std::move(series), !mJson && isatty(STDERR_FILENO) && plan.time * mSessions >= 30);
    cli::StopSignals signals;
    for (int launch = 0; launch < mSessions; ++launch) {
        if (Stop stop = PlayLaunch(launch, plan, progress)) return *stop;
        // A quit by the game ends the launches but still gives a summary, while a stop signal
        // returns its own code without one. Both are tested after PlayLaunch has closed the
        // session, so the message about stored progress holds.
        if (Application::QuitRequested()) break;
        if (cli::StopSignals::Caught()) {
            if (progress.bar) std::fprintf(stderr, "\n");
            std::fprintf(stderr, "quokka run: stopped; what was played is stored\n");
            return cli::StopSignals::Code();
        }
    }
    if (progress.bar) std::fprintf(stderr, "\n");
    WriteSummary(progress, echo);
    return cli::ExitCode::Done;
}

RunCommand::Stop RunCommand::ReadOptions(Plan& plan) const {
    if (!mSession.CampaignFileUsable()) return cli::ExitCode::Usage;
    // Copied before ReadTimes, which adds the start time to the copy; mSession itself stays as the
    // command line set it.
    plan.session = mSession.Options();
    if (Stop stop = ReadTimes(plan)) return stop;
    if (Stop stop = ReadPlayer(plan)) return stop;
    if (!mKeep.empty() && !plan.session.dataDir.empty())
        return Usage("--keep keeps a fresh player; --data-dir continues a stored one: choose one");
    // Whole microseconds, rounded down: 30 frames a second gives 33333. It only paces real-time
    // runs; the game's time is counted with frameSeconds.
    plan.frame = std::chrono::microseconds(1'000'000 / plan.session.fps);
    plan.frameSeconds = static_cast<double>(1.0f / static_cast<float>(plan.session.fps));
    return std::nullopt;
}

// --time, --gap, --sessions, --fps and --start.
RunCommand::Stop RunCommand::ReadTimes(Plan& plan) const {
    session::SessionOptions& o = plan.session;
    auto time = ParseDuration(mTime);
    if (!time) return Usage("--time: " + mTime + " is not a duration (write 90s, 45m, 26h, 7d or seconds)");
    if (*time < 1 || *time > kMaxSeconds)
        return Usage("--time " + mTime + " is out of range: from 1 second to 365 days");
    auto gap = ParseDuration(mGap);
    if (!gap) return Usage("--gap: " + mGap + " is not a duration (write 90s, 45m, 26h, 7d or seconds)");
    if (*gap < 0 || *gap > kMaxSeconds)
        return Usage("--gap " + mGap + " is out of range: from 0 to 365 days");
    // On the wall clock there is no game time to skip, so a gap is refused here, and --start is
    // refused below for the same reason.
    if (*gap > 0 && o.realtime) return Usage("--gap passes game time; it cannot be used with --realtime");
    if (mSessions < 1 || mSessions > 10000)
        return Usage(fmt::format("--sessions {} is out of range: from 1 to 10000", mSessions));
    if (!mStart.empty()) {
        auto start = ParseStartTime(mStart);
        if (!start)
            return Usage("--start: \"" + mStart +
                         "\" is not a time (write \"YYYY-MM-DD HH:MM\" or \"YYYY-MM-DD "
                         "HH:MM:SS\")");
        if (o.realtime) return Usage("--start sets the game clock; it cannot be used with --realtime");
        // Set only when --start was given; Echo prints a start of 0 or less as null.
        o.startTicks = *start;
    }
    plan.time = *time;
    plan.gap = *gap;
    return std::nullopt;
}

RunCommand::Stop RunCommand::ReadPlayer(Plan& plan) const {
    // Without a file the profile keeps its built-in defaults.
    if (mPlayerFile.empty()) return std::nullopt;
    // Named by the user, so a link is followed; a FIFO, device or oversized file is not read.
    engine::DataFile::Text file = engine::DataFile::Read(
        mPlayerFile, engine::JsonReader::Limit(engine::JsonKind::Player), engine::Links::Follow);
    if (file.state == engine::FileState::Missing) return Usage("--player: cannot read " + mPlayerFile);
    if (file.state != engine::FileState::Regular) return Usage("--player: " + file.error);
    std::string error;
    if (!PlayerProfile::Parse(file.text, plan.profile, error))
        return Usage("--player " + mPlayerFile + ": " + error);
    return std::nullopt;
}

// Without --data-dir the run plays a new install, never the user's own game.
RunCommand::Stop RunCommand::PrepareDataDir(Plan& plan) const {
    session::SessionOptions& o = plan.session;
    if (!o.dataDir.empty()) return std::nullopt;
    if (!mKeep.empty()) {
        std::error_code ec;
        // With an error code, is_empty answers false when it fails, so a path that exists but
        // cannot be listed is refused like a full one.
        if (fs::exists(mKeep, ec) && !fs::is_empty(mKeep, ec))
            return Usage("--keep " + mKeep + " must be a new or empty directory");
        o.dataDir = mKeep;
        return std::nullopt;
    }
    std::string pattern = (fs::temp_directory_path() / "quokka-run-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own
    // buffer; pattern then holds the real path.
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "quokka run: cannot make a temporary data directory\n");
        return cli::ExitCode::DataDir;
    }
    // The only place that sets tempDir.path. A directory named by the user thus leaves it empty
    // and is not removed at the end, and Echo and PlayLaunch use the same test to tell the two
    // apart.
    plan.tempDir.path = o.dataDir = pattern;
    return std::nullopt;
}

// The seed and options, as the summary repeats them.
std::string RunCommand::Echo(const Plan& plan) const {
    const session::SessionOptions& o = plan.session;
    const PlayerProfile& profile = plan.profile;
    // An ordered_json keeps the keys in the order written here. A temporary data directory is
    // given as null, since it is gone once the run ends.
    nlohmann::ordered_json echo = {{"seed", o.seed},
                                   {"time_seconds", plan.time},
                                   {"fps", o.fps},
                                   {"start", o.startTicks > 0
                                                 ? nlohmann::ordered_json(StartText(o.startTicks))
                                                 : nlohmann::ordered_json()},
                                   {"sessions", mSessions},
                                   {"gap_seconds", plan.gap},
                                   {"data_dir", plan.tempDir.path.empty() ? nlohmann::ordered_json(o.dataDir)
                                                                          : nlohmann::ordered_json()},
                                   {"install", o.install},
                                   {"ad_fill", o.adFill},
                                   {"offline", !o.reachable},
                                   {"realtime", o.realtime},
                                   {"player",
                                    {{"tapInterval", {profile.tapMin, profile.tapMax}},
                                     {"errandInterval", {profile.errandMin, profile.errandMax}},
                                     {"errands", profile.errands},
                                     {"watchFreeStepVideo", profile.watchFreeStepVideo},
                                     {"watchChanceVideo", profile.watchChanceVideo},
                                     {"claimTasks", profile.claimTasks},
                                     {"luckySpinsPerVisit", profile.luckySpinsPerVisit},
                                     {"rate", profile.rate},
                                     {"changeLanguage", profile.changeLanguage}}}};
    return echo.dump();
}

RunCommand::Stop RunCommand::OpenSeries(std::ofstream& series) const {
    if (mSeries.empty()) return std::nullopt;
    series.open(mSeries, std::ios::trunc);
    if (!series) return Usage("--series: cannot write " + mSeries);
    // These names must stay in step with the fields and their order in WriteSeriesRow.
    series << "minute,coins,cash,balls,chances,gauge,fever,drops\n";
    return std::nullopt;
}

// One launch of the game: opens the data directory, plays --time, lets the statistics
// go out and closes; the next launch starts --gap after this one closed.
RunCommand::Stop RunCommand::PlayLaunch(int launch, Plan& plan, Progress& progress) const {
    const uint64_t seed = plan.session.seed;
    session::SessionOptions so = plan.session;
    // The first launch uses the seed as given, and later ones derive theirs from it and the launch
    // number. The plan's seed is not changed, so a launch's seed does not depend on how the one
    // before it went.
    so.seed = launch == 0 ? seed : Mix(seed, static_cast<uint64_t>(launch), 0);
    session::Session session(so);
    std::string error;
    if (!session.Open(error)) {
        std::fprintf(stderr, "quokka: %s\n", error.c_str());
        return cli::ExitCode::DataDir;
    }
    const std::string& dir = plan.session.dataDir;
    if (launch == 0 && !mKeep.empty())
        std::fprintf(stderr, "playing a new install in %s, kept afterwards\n", dir.c_str());
    else if (launch == 0 && plan.tempDir.path.empty())
        std::fprintf(stderr, "continuing the player in %s: %s\n", dir.c_str(), Describe().c_str());
    if (launch == 0) std::fprintf(stderr, "%s\n", plan.profile.Intent().c_str());
    progress.observer.BeforeStart();
    session.Start();
    // Salt 1 gives the player its own draws, so a change in its behaviour does not shift the
    // game's random sequence by consuming from it.
    ScriptedPlayer player(Mix(seed, static_cast<uint64_t>(launch), 1), plan.profile);
    Pace pace{plan.session.realtime, plan.frame};
    if (Stop stop = PlayTime(session, player, plan, pace, progress)) return stop;
    if (Stop stop = Drain(session, plan, pace, progress)) return stop;
    progress.observer.EndSession(player);
    // Read while the session is still open, since the next start is reckoned from it after Close.
    const int64_t closedAt = session.DeviceTicks();
    session.Close();
    // The last save at closing failed: what this launch played is not stored.
    if (std::string failure = PlayerPrefs::Failure(); !failure.empty()) {
        std::fprintf(stderr, "quokka: %s\n", failure.c_str());
        return cli::ExitCode::NotStored;
    }
    // With a gap of 26h the next launch starts 93600 game seconds after closedAt; with no gap it
    // starts at closedAt itself.
    plan.session.startTicks =
        closedAt + static_cast<int64_t>(plan.gap * static_cast<double>(kTicksPerSecond));
    return std::nullopt;
}

// The player at the game for --time.
RunCommand::Stop RunCommand::PlayTime(session::Session& session, ScriptedPlayer& player, const Plan& plan,
                                      Pace& pace, Progress& progress) const {
    // The tolerance keeps rounding in the elapsed time from adding one more frame at the end.
    while (session.Elapsed() < plan.time - 1e-9 && !Application::QuitRequested() &&
           !cli::StopSignals::Caught()) {
        // The game steps first and is checked for failure, then the player acts on the new state,
        // and the observer looks last so that it sees the effect of both.
        session.Frame();
        if (Stop stop = Stopped(session)) return stop;
        player.Frame(session.Elapsed());
        progress.observer.Frame(plan.frameSeconds);
        ++progress.frames;
        progress.played += plan.frameSeconds;
        progress.WriteSeriesRow();
        pace.Wait();
        // Measured against all launches together, so the bar fills once per run and not once per
        // launch.
        progress.ShowBar(plan.time * mSessions);
    }
    return std::nullopt;
}

// The player stops; the game runs on a little (at most 20 game seconds, on the run's
// clock) so the statistics queued near the end can reach a server that answers.
RunCommand::Stop RunCommand::Drain(session::Session& session, const Plan& plan, Pace& pace,
                                   Progress& progress) {
    // Ends as soon as no statistics are pending. At 60 frames a second the limit of 20 seconds is
    // about 1200 frames. A stop signal cuts it short, but a quit by the game does not.
    for (double drain = 0; drain < 20 && progress.observer.StatsPending() > 0 && !cli::StopSignals::Caught();
         drain += plan.frameSeconds) {
        session.Frame();
        if (Stop stop = Stopped(session)) return stop;
        // Zero seconds: the observer still sees the frame, but the time does not count as played.
        progress.observer.Frame(0);
        ++progress.frames;
        pace.Wait();
    }
    return std::nullopt;
}

void RunCommand::WriteSummary(Progress& progress, const std::string& echo) const {
    const auto wall = std::chrono::steady_clock::now() - progress.wallStart;
    RunSummary summary = progress.observer.Finish(progress.played, progress.frames,
                                                  std::chrono::duration<double>(wall).count());
    summary.options = echo;
    // The result goes to standard output and the command's own messages go to stderr, so the
    // summary can be piped on without them.
    std::cout << (mJson ? summary.Json() + "\n" : summary.Text());
}

} // namespace quokka::run
