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

#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/Debug.h"
#include "engine/base/ParseNumber.h"
#include "engine/store/PlayerPrefs.h"
#include "run/RunObserver.h"

namespace quokka::run {
namespace fs = std::filesystem;
using namespace quokka::engine;

namespace {
constexpr double kMaxSeconds = 365.0 * 86400;

int Usage(const std::string& line) {
    std::fprintf(stderr, "quokka run: %s\n", line.c_str());
    return 1;
}

std::string Figure(double seconds) {
    if (seconds >= 86400 && std::fmod(seconds, 86400) == 0) return fmt::format("{:.0f}d", seconds / 86400);
    if (seconds >= 3600 && std::fmod(seconds, 3600) == 0) return fmt::format("{:.0f}h", seconds / 3600);
    if (seconds >= 60 && std::fmod(seconds, 60) == 0) return fmt::format("{:.0f}m", seconds / 60);
    return fmt::format("{:g}s", seconds);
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
    uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (launch * 2 + salt + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
} // namespace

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
        unit = 0;
    }
    if (unit != 0)
        number.pop_back();
    else
        unit = 1;
    if (number.empty() || !(std::isdigit(static_cast<unsigned char>(number[0])) || number[0] == '.'))
        return std::nullopt;
    std::optional<double> v = ParseNumber<double>(number);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return *v * unit;
}

std::optional<int64_t> ParseStartTime(const std::string& text) {
    int y, mo, d, h, mi, s = 0;
    char tail;
    bool ok = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) == 6 ||
              (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) == 5 &&
               text.size() == 16);
    if (!ok || text.size() < 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':')
        return std::nullopt;
    if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 ||
        h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    DateTime t = DateTime::FromParts(y, mo, d, h, mi, s, DateTime::Kind::Local);
    if (t.Day() != d) return std::nullopt; // 31 April and the like
    return t.Ticks();
}

RunCommand::RunCommand(CLI::App& cli,
                       const std::function<void(CLI::App*, session::SessionOptions&)>& common) {
    mCmd = cli.add_subcommand("run", "a headless session on game time, played by a scripted player");
    common(mCmd, mOptions);
    mCmd->add_option("--time", mTime, "game time of each launch: 90s, 45m, 26h, 7d or seconds (default 120)");
    mCmd->add_option("--start", mStart,
                     "device time the run starts at, \"YYYY-MM-DD HH:MM[:SS]\" (default: the real time now)");
    mCmd->add_option("--sessions", mSessions, "launches of the game, with --gap between them (default 1)");
    mCmd->add_option("--gap", mGap, "time the game stays closed between launches (default 0)");
    mCmd->add_option("--keep", mKeep, "play the fresh player in this new directory and keep it");
    mCmd->add_option("--player", mPlayerFile, "the scripted player's behaviour, a JSON file");
    mCmd->add_option("--series", mSeries, "write one CSV row per game minute to this file");
    mCmd->add_flag("--realtime", mOptions.realtime, "every clock on the wall clock, in real time");
    mCmd->add_flag("--json", mJson, "print only the summary, as JSON");
    mCmd->add_flag("--verbose", mVerbose, "show the game's log lines");
}

bool RunCommand::Parsed() const {
    return mCmd->parsed();
}

int RunCommand::Execute() {
    session::SessionOptions o = mOptions;
    // Options first, all of them, before anything is touched.
    auto time = ParseDuration(mTime);
    if (!time) return Usage("--time: " + mTime + " is not a duration (write 90s, 45m, 26h, 7d or seconds)");
    if (*time < 1 || *time > kMaxSeconds)
        return Usage("--time " + mTime + " is out of range: from 1 second to 365 days");
    auto gap = ParseDuration(mGap);
    if (!gap) return Usage("--gap: " + mGap + " is not a duration (write 90s, 45m, 26h, 7d or seconds)");
    if (*gap < 0 || *gap > kMaxSeconds)
        return Usage("--gap " + mGap + " is out of range: from 0 to 365 days");
    if (*gap > 0 && o.realtime) return Usage("--gap passes game time; it cannot be used with --realtime");
    if (mSessions < 1 || mSessions > 10000)
        return Usage(fmt::format("--sessions {} is out of range: from 1 to 10000", mSessions));
    if (o.fps < 20)
        return Usage(
            fmt::format("--fps {} is too low for a run: below 20 frames a second the physics and the "
                        "player's pace change the game (use 20 to 1000)",
                        o.fps));
    if (!mStart.empty()) {
        auto start = ParseStartTime(mStart);
        if (!start)
            return Usage("--start: \"" + mStart +
                         "\" is not a time (write \"YYYY-MM-DD HH:MM\" or \"YYYY-MM-DD "
                         "HH:MM:SS\")");
        if (o.realtime) return Usage("--start sets the game clock; it cannot be used with --realtime");
        o.startTicks = *start;
    }
    PlayerProfile profile;
    if (!mPlayerFile.empty()) {
        std::ifstream in(mPlayerFile);
        if (!in) return Usage("--player: cannot read " + mPlayerFile);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!PlayerProfile::Parse(text.str(), profile, error))
            return Usage("--player " + mPlayerFile + ": " + error);
    }
    if (!mKeep.empty() && !o.dataDir.empty())
        return Usage("--keep keeps a fresh player; --data-dir continues a stored one: choose one");

    // Without --data-dir the run plays a new install, never the user's own game.
    std::string tempDir;
    if (o.dataDir.empty()) {
        if (!mKeep.empty()) {
            std::error_code ec;
            if (fs::exists(mKeep, ec) && !fs::is_empty(mKeep, ec))
                return Usage("--keep " + mKeep + " must be a new or empty directory");
            o.dataDir = mKeep;
        } else {
            std::string pattern = (fs::temp_directory_path() / "quokka-run-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) {
                std::fprintf(stderr, "quokka run: cannot make a temporary data directory\n");
                return 2;
            }
            tempDir = o.dataDir = pattern;
        }
    }
    struct RemoveTemp {
        std::string dir;
        ~RemoveTemp() {
            std::error_code ec;
            if (!dir.empty()) fs::remove_all(dir, ec);
        }
    } removeTemp{tempDir};

    nlohmann::ordered_json echo = {
        {"seed", o.seed},
        {"time_seconds", *time},
        {"fps", o.fps},
        {"start",
         o.startTicks > 0 ? nlohmann::ordered_json(StartText(o.startTicks)) : nlohmann::ordered_json()},
        {"sessions", mSessions},
        {"gap_seconds", *gap},
        {"data_dir", tempDir.empty() ? nlohmann::ordered_json(o.dataDir) : nlohmann::ordered_json()},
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
          {"rate", profile.rate}}}};

    std::ofstream series;
    if (!mSeries.empty()) {
        series.open(mSeries, std::ios::trunc);
        if (!series) return Usage("--series: cannot write " + mSeries);
        series << "minute,coins,cash,balls,chances,gauge,fever,drops\n";
    }

    const bool quiet = !mVerbose;
    const bool bar = !mJson && isatty(STDERR_FILENO) && *time * mSessions >= 30;
    if (quiet) Debug::SetSink(Debug::Discard);
    struct RestoreSink {
        ~RestoreSink() { Debug::SetSink({}); }
    } restoreSink;

    RunObserver observer;
    const auto wallStart = std::chrono::steady_clock::now();
    const auto frame = std::chrono::microseconds(1'000'000 / o.fps);
    // A frame's time as the session steps it (a float, as the engine's).
    const double frameSeconds = static_cast<double>(1.0f / static_cast<float>(o.fps));
    int64_t frames = 0;
    double played = 0; // game seconds with the player at the game, all launches
    int64_t nextMinute = 1;
    int lastPercent = -1;
    const uint64_t seed = o.seed;
    for (int launch = 0; launch < mSessions; ++launch) {
        session::SessionOptions so = o;
        so.seed = launch == 0 ? seed : Mix(seed, static_cast<uint64_t>(launch), 0);
        session::Session session(so);
        std::string error;
        if (!session.Open(error)) {
            std::fprintf(stderr, "quokka: %s\n", error.c_str());
            return 2;
        }
        if (launch == 0 && !mKeep.empty())
            std::fprintf(stderr, "playing a new install in %s, kept afterwards\n", o.dataDir.c_str());
        else if (launch == 0 && tempDir.empty())
            std::fprintf(stderr, "continuing the player in %s: %s\n", o.dataDir.c_str(), Describe().c_str());
        observer.BeforeStart();
        session.Start();
        ScriptedPlayer player(Mix(seed, static_cast<uint64_t>(launch), 1), profile);
        auto next = std::chrono::steady_clock::now();
        // Checks after each frame; the exit code when the run cannot go on.
        // Progress that cannot be stored ends the run instead of playing on as if saved.
        auto stopped = [&]() -> int {
            if (session.Failure().empty() && PlayerPrefs::Failure().empty()) return 0;
            return session.CloseAndReport();
        };
        while (session.Elapsed() < *time - 1e-9 && !Application::QuitRequested()) {
            session.Frame();
            if (int code = stopped()) return code;
            player.Frame(session.Elapsed());
            observer.Frame(frameSeconds);
            ++frames;
            played += frameSeconds;
            if (series.is_open() && played >= static_cast<double>(nextMinute) * 60 - 1e-6) {
                const GameState& g = observer.Latest();
                series << nextMinute << ',' << g.coins << ',' << fmt::format("{:.2f}", g.cash) << ','
                       << g.balls << ',' << g.chances << ',' << g.gauge << ',' << (observer.InFever() ? 1 : 0)
                       << ',' << observer.Drops() << '\n';
                ++nextMinute;
            }
            if (o.realtime) {
                next += frame;
                std::this_thread::sleep_until(next);
            }
            int percent = static_cast<int>(100 * played / (*time * mSessions));
            if (bar && percent != lastPercent) {
                lastPercent = percent;
                std::fprintf(stderr, "\r[%-50s] %3d%%",
                             std::string(static_cast<size_t>(percent / 2), '#').c_str(), percent);
            }
        }
        // The player stops; the game runs on a little (at most 20 game seconds, on the run's
        // clock) so the statistics queued near the end can reach a server that answers.
        for (double drain = 0; drain < 20 && observer.StatsPending() > 0; drain += frameSeconds) {
            session.Frame();
            if (int code = stopped()) return code;
            observer.Frame(0);
            ++frames;
            if (o.realtime) {
                next += frame;
                std::this_thread::sleep_until(next);
            }
        }
        observer.EndSession(player);
        const int64_t closedAt = session.DeviceTicks();
        session.Close();
        // The last save at closing failed: what this launch played is not stored.
        if (std::string failure = PlayerPrefs::Failure(); !failure.empty()) {
            std::fprintf(stderr, "quokka: %s\n", failure.c_str());
            return 4;
        }
        if (Application::QuitRequested()) break;
        o.startTicks = closedAt + static_cast<int64_t>(*gap * static_cast<double>(kTicksPerSecond));
    }
    if (bar) std::fprintf(stderr, "\n");
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    RunSummary summary = observer.Finish(played, frames, wall);
    summary.options = echo.dump();
    std::cout << (mJson ? summary.Json() + "\n" : summary.Text());
    return 0;
}

} // namespace quokka::run
