/*
 * Binds command-line options straight to the fields of one SessionOptions and opens a real-time
 * Session from them. Register comes first, then the parse fills the fields, and only then do
 * CampaignFileUsable and OpenInRealTime have values to work on.
 */
#include "session/SessionArguments.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "cli/CommandLine.h"
#include "platform/AppsFlyer.h"

namespace quokka::session {

void SessionArguments::Register(CLI::App& cmd, int minFps) {
    // The parser writes through references into this member, so the object must stay in place
    // until parsing is over.
    SessionOptions& o = mOptions;
    cmd.add_option("--seed", o.seed, "random seed of the session")->check(cli::Seed());
    cmd.add_option("--fps", o.fps, "frames per second")->check(cli::WholeBetween(minFps, 1000));
    RegisterDataDir(cmd, o.dataDir);
    cmd.add_option("--install", o.install, "\"organic\" or \"campaign:<file>\" (attribution data)")
        ->check(cli::Install());
    cmd.add_option("--ad-fill", o.adFill, "share of ad loads that fill, 0 to 1")->check(cli::Between(0, 1));
    // The flag turns a field off that is on by default, hence a callback instead of a plain bound
    // bool.
    cmd.add_flag_callback(
        "--offline", [&o] { o.reachable = false; }, "take the network away (the game sees no reachability)");
    cmd.add_flag("--veteran", o.veteran, "a new data directory starts as a player of the earlier version");
}

void SessionArguments::RegisterDataDir(CLI::App& cmd, std::string& dataDir) {
    cmd.add_option("--data-dir", dataDir,
                   "persistent data directory (default $QUOKKA_HOME, else ~/.local/share/quokka-spinner)");
}

bool SessionArguments::CampaignFileUsable() const {
    std::string file = mOptions.CampaignFile(), why;
    // An organic install has no campaign file and passes without a check.
    if (file.empty() || platform::AppsFlyer::CheckCampaignFile(file, why)) return true;
    std::fprintf(stderr, "quokka: --install: %s\n", why.c_str());
    return false;
}

cli::ExitCode SessionArguments::OpenInRealTime(std::unique_ptr<Session>& session) const {
    if (!CampaignFileUsable()) return cli::ExitCode::Usage;
    // Works on a copy, so the stored options keep their own realtime value.
    SessionOptions options = mOptions;
    options.realtime = true;
    session = std::make_unique<Session>(options);
    std::string error;
    // On failure the caller's pointer holds an unopened session, not null, so the exit code is
    // what tells success.
    if (!session->Open(error)) {
        std::fprintf(stderr, "quokka: %s\n", error.c_str());
        return cli::ExitCode::DataDir;
    }
    return cli::ExitCode::Done;
}

} // namespace quokka::session
