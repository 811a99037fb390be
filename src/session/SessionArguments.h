#pragma once
#include <memory>
#include <string>

#include "cli/ExitCode.h"

#include "session/Session.h"

namespace CLI {
class App;
}

namespace quokka::session {

// The options of every command that plays a session (run, play, serve), declared once
// with one help text each.
class SessionArguments {
public:
    // Adds --seed, --fps (from minFps to 1000), --data-dir, --install, --ad-fill, --offline and
    // --veteran to `cmd`.
    void Register(CLI::App& cmd, int minFps = 1);
    // Adds --data-dir alone, for a command that uses a data directory without playing.
    static void RegisterDataDir(CLI::App& cmd, std::string& dataDir);

    SessionOptions& Options() { return mOptions; }
    const SessionOptions& Options() const { return mOptions; }
    // A campaign file that cannot be read as attribution data is a bad --install value:
    // played on, it would pass for an organic install without a word. False after saying so.
    bool CampaignFileUsable() const;
    // Opens a session of these options on the wall clock, as play and serve run; the reason
    // on stderr when it cannot (DataDir). Checks the campaign file first (Usage).
    cli::ExitCode OpenInRealTime(std::unique_ptr<Session>& session) const;

private:
    SessionOptions mOptions;
};

} // namespace quokka::session
