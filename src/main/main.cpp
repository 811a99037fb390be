#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"
#include "main/CommandLine.h"
#include "platform/AppsFlyer.h"
#include "run/RunCommand.h"
#include "session/Session.h"
#include "sim/SimCommand.h"
#include "terminal/TerminalFrontEnd.h"
#include "web/ServeCommand.h"

using namespace quokka;

namespace {
void AddCommonOptions(CLI::App* cmd, session::SessionOptions& o) {
    cmd->add_option("--seed", o.seed, "random seed of the session")->check(quokka::cli::Seed());
    cmd->add_option("--fps", o.fps, "frames per second")->check(CLI::Range(1, 1000));
    cmd->add_option("--data-dir", o.dataDir,
                    "persistent data directory (default $QUOKKA_HOME, else ~/.local/share/quokka-spinner)");
    cmd->add_option("--install", o.install, "\"organic\" or \"campaign:<file>\" (attribution data)")
        ->check(quokka::cli::Install());
    cmd->add_option("--ad-fill", o.adFill, "share of ad loads that fill, 0 to 1")
        ->check(CLI::Range(0.0, 1.0));
    cmd->add_flag_callback(
        "--offline", [&o] { o.reachable = false; }, "take the network away (the game sees no reachability)");
    cmd->add_flag("--veteran", o.veteran, "a new data directory starts as a player of the earlier version");
}

// A campaign file that cannot be read as attribution data is a bad --install value:
// played on, it would pass for an organic install without a word.
bool CampaignFileUsable(const session::SessionOptions& o) {
    std::string file = o.CampaignFile(), why;
    if (file.empty() || platform::AppsFlyer::CheckCampaignFile(file, why)) return true;
    std::fprintf(stderr, "quokka: --install: %s\n", why.c_str());
    return false;
}

// Progress that cannot be stored ends the run (exit 4) instead of playing on as if saved.
bool StoreFailed(session::Session& session) {
    std::string failure = engine::PlayerPrefs::Failure();
    if (failure.empty()) return false;
    session.Close();
    engine::Debug::SetSink({});
    std::fprintf(stderr, "quokka: %s\n", engine::PlayerPrefs::Failure().c_str());
    return true;
}
} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Quokka Spinner: drop balls on the turning disc"};
    quokka::cli::Describe(cli);
    cli.require_subcommand(1);

    run::RunCommand run(cli, AddCommonOptions);

    session::SessionOptions playOpts;
    auto* play = cli.add_subcommand("play", "play in the terminal");
    AddCommonOptions(play, playOpts);

    std::string resetDir;
    bool yes = false;
    auto* reset = cli.add_subcommand("reset", "clear the player's progress");
    reset->add_option("--data-dir", resetDir,
                      "persistent data directory (default $QUOKKA_HOME, else ~/.local/share/quokka-spinner)");
    reset->add_flag("--yes,-y", yes, "do not ask for confirmation");

    sim::RegisterSimCommand(cli);
    web::RegisterServe(cli);

    if (int code = quokka::cli::Parse(cli, argc, argv); code >= 0) return code;

    if (run.Parsed()) return CampaignFileUsable(run.Options()) ? run.Execute() : quokka::cli::kUsage;
    if (play->parsed()) {
        if (!isatty(STDIN_FILENO)) {
            std::fprintf(stderr, "quokka: play needs a terminal on its standard input; "
                                 "`quokka run` plays a headless session\n");
            return quokka::cli::kUsage;
        }
        playOpts.realtime = true;
        if (!CampaignFileUsable(playOpts)) return 1;
        session::Session session(playOpts);
        std::string error;
        if (!session.Open(error)) {
            std::fprintf(stderr, "quokka: %s\n", error.c_str());
            return 2;
        }
        int code = terminal::RunTerminal(session);
        return StoreFailed(session) ? 4 : code;
    }
    if (reset->parsed()) {
        if (!yes) {
            std::cout << "Clear all progress (balls, wallet, counters, statistics queue)? [y/N] "
                      << std::flush;
            std::string answer;
            std::getline(std::cin, answer);
            if (answer != "y" && answer != "Y" && answer != "yes") {
                std::cout << "Nothing cleared.\n";
                return 1;
            }
        }
        std::string error;
        if (!session::ResetProgress(resetDir, error)) {
            std::fprintf(stderr, "quokka: %s\n", error.c_str());
            return 2;
        }
        std::cout << "Progress cleared.\n";
        return 0;
    }
    return 0;
}
