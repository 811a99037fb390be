/*
 * Command line entry with three subcommands: run plays a headless session with the scripted player
 * and prints a summary, play opens the terminal front end, and reset clears stored progress. Run
 * and play share their common options and check the campaign file before opening a session. The
 * exit code is 0 for success, 1 for a bad campaign file or a declined reset, 2 when the data
 * directory cannot be prepared or cleared, and 3 when start-up fails; parse errors use the
 * library's own codes.
 */
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/RunObserver.h"
#include "app/ScriptedPlayer.h"
#include "app/Session.h"
#include "app/TerminalFrontEnd.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "platform/AppsFlyer.h"

using namespace quokka;

namespace {
// CLI11 keeps references to these fields and writes them during parsing, so the options object
// must outlive the parse. Values already in it are the defaults.
void AddCommonOptions(CLI::App* cmd, app::SessionOptions& o) {
    cmd->add_option("--seed", o.seed, "random seed of the session");
    // The lower bound matters: Run divides by fps.
    cmd->add_option("--fps", o.fps, "frames per second")->check(CLI::Range(1, 1000));
    cmd->add_option("--data-dir", o.dataDir,
                    "persistent data directory (default ~/.local/share/quokka-spinner)");
    cmd->add_option("--install", o.install, "\"organic\" or \"campaign:<file>\" (attribution data)");
    cmd->add_option("--ad-fill", o.adFill, "share of ad loads that fill, 0 to 1")
        ->check(CLI::Range(0.0, 1.0));
    // The leading "!" makes this a negative flag: giving --offline stores false in reachable.
    cmd->add_flag("!--offline", o.reachable, "take the network away (the game sees no reachability)");
    cmd->add_flag("--veteran", o.veteran, "a new data directory starts as a player of the earlier version");
}

// A campaign file that cannot be read as attribution data is a bad --install value:
// played on, it would pass for an organic install without a word.
bool CampaignFileUsable(const app::SessionOptions& o) {
    std::string file = o.CampaignFile(), why;
    // An empty name also covers a malformed --install value; that passes here and Session::Open
    // rejects it.
    if (file.empty() || platform::AppsFlyer::CheckCampaignFile(file, why)) return true;
    std::fprintf(stderr, "quokka: --install: %s\n", why.c_str());
    return false;
}

int Run(app::SessionOptions o, bool json, bool quiet) {
    if (!CampaignFileUsable(o)) return 1;
    app::Session session(o);
    std::string error;
    if (!session.Open(error)) {
        std::fprintf(stderr, "quokka: %s\n", error.c_str());
        return 2;
    }
    // Installed after Open; each later way out of this function sets the sink back to empty.
    if (quiet) engine::Debug::SetSink([](engine::Debug::Level, std::string_view) {});
    session.Start();
    app::ScriptedPlayer player;
    app::RunObserver observer;
    // The bar goes to stderr and is drawn only on a terminal, for sessions of 30 game seconds or
    // more.
    const bool bar = !json && isatty(STDERR_FILENO) && o.gameSeconds >= 30;
    auto wallStart = std::chrono::steady_clock::now();
    auto next = wallStart;
    const auto frame = std::chrono::microseconds(1'000'000 / o.fps);
    int64_t frames = 0;
    int lastPercent = -1;
    // Elapsed is a sum of rounded steps; the tiny slack avoids an extra frame when the sum ends a
    // hair short of the target.
    while (session.Elapsed() < o.gameSeconds - 1e-9 && !engine::Application::QuitRequested()) {
        session.Frame();
        // Checked before the player acts, so nothing is tapped in a game that did not start.
        if (std::string failure = session.Failure(); !failure.empty()) {
            session.Close();
            engine::Debug::SetSink({});
            std::fprintf(stderr, "quokka: %s\n", failure.c_str());
            return 3;
        }
        // The player taps on the state this frame left, and the observer looks after the tap.
        player.Frame(session.Elapsed());
        observer.Frame();
        ++frames;
        if (o.realtime) {
            next += frame;
            std::this_thread::sleep_until(next);
        }
        int percent = static_cast<int>(100 * session.Elapsed() / o.gameSeconds);
        // Redraws only when the whole percentage changes. At 60 of 120 seconds it shows 50% and 25
        // of the 50 marks.
        if (bar && percent != lastPercent) {
            lastPercent = percent;
            std::fprintf(stderr, "\r[%-50s] %3d%%",
                         std::string(static_cast<size_t>(percent / 2), '#').c_str(), percent);
        }
    }
    if (bar) std::fprintf(stderr, "\n");
    // Taken before the extra frames below, so the time played leaves them out, while the frame
    // count and wall time include them.
    const double played = session.Elapsed();
    // The player stops; the game runs on a little (at most 20 game seconds) so the
    // statistics queued near the end can reach a server that answers.
    for (double drain = 0; drain < 20 && observer.StatsPending() > 0; drain += 1.0 / o.fps) {
        session.Frame();
        observer.Frame();
        ++frames;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // Built before Close, which resets the engine.
    app::RunSummary summary = observer.Finish(player, played, frames, wall);
    session.Close();
    engine::Debug::SetSink({});
    std::cout << (json ? summary.Json() + "\n" : summary.Text());
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Quokka Spinner: drop balls on the turning disc"};
    // Exactly one subcommand is required, so one of the three branches below is taken.
    cli.require_subcommand(1);

    app::SessionOptions runOpts;
    bool json = false, realtime = false, verbose = false;
    auto* run = cli.add_subcommand("run", "a headless session played by a scripted player");
    AddCommonOptions(run, runOpts);
    run->add_option("--time", runOpts.gameSeconds, "game seconds to play")->check(CLI::PositiveNumber);
    run->add_flag("--realtime", realtime, "run in real time instead of as fast as possible");
    run->add_flag("--json", json, "print the summary as JSON");
    run->add_flag("--verbose", verbose, "show the game's log lines");

    app::SessionOptions playOpts;
    auto* play = cli.add_subcommand("play", "play in the terminal");
    AddCommonOptions(play, playOpts);

    std::string resetDir;
    bool yes = false;
    auto* reset = cli.add_subcommand("reset", "clear the player's progress");
    reset->add_option("--data-dir", resetDir, "persistent data directory");
    reset->add_flag("--yes,-y", yes, "do not ask for confirmation");

    // Returns from main on a parse error or a help request.
    CLI11_PARSE(cli, argc, argv);

    if (run->parsed()) {
        // The terminal game has no such flag; it sets realtime itself.
        runOpts.realtime = realtime;
        return Run(runOpts, json, !verbose);
    }
    if (play->parsed()) {
        playOpts.realtime = true;
        if (!CampaignFileUsable(playOpts)) return 1;
        app::Session session(playOpts);
        std::string error;
        if (!session.Open(error)) {
            std::fprintf(stderr, "quokka: %s\n", error.c_str());
            return 2;
        }
        // RunTerminal closes the session; the destructor's Close then finds nothing to do.
        return app::RunTerminal(session);
    }
    if (reset->parsed()) {
        if (!yes) {
            std::cout << "Clear all progress (balls, wallet, counters, statistics queue)? [y/N] "
                      << std::flush;
            std::string answer;
            // At end of input the answer stays empty and counts as no, so a script must pass --yes
            // to clear anything.
            std::getline(std::cin, answer);
            if (answer != "y" && answer != "Y" && answer != "yes") {
                std::cout << "Nothing cleared.\n";
                return 1;
            }
        }
        std::string error;
        // An empty directory name selects the default data directory.
        if (!app::ResetProgress(resetDir, error)) {
            std::fprintf(stderr, "quokka: %s\n", error.c_str());
            return 2;
        }
        std::cout << "Progress cleared.\n";
        return 0;
    }
    return 0;
}
