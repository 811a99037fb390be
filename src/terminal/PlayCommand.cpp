#include "terminal/PlayCommand.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/base/Debug.h"
#include "engine/store/PlayerPrefs.h"
#include "session/Session.h"
#include "terminal/TerminalFrontEnd.h"

namespace quokka::terminal {

namespace {
// Progress that cannot be stored ends the game with its own code instead of passing as saved.
bool StoreFailed(session::Session& session) {
    std::string failure = engine::PlayerPrefs::Failure();
    if (failure.empty()) return false;
    session.Close();
    engine::Debug::SetSink({});
    std::fprintf(stderr, "quokka: %s\n", engine::PlayerPrefs::Failure().c_str());
    return true;
}
} // namespace

PlayCommand::PlayCommand() : Command("play", "play in the terminal") {}

void PlayCommand::Declare(CLI::App& cmd) {
    mSession.Register(cmd);
}

cli::ExitCode PlayCommand::Execute() {
    if (!isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "quokka: play needs a terminal on its standard input; "
                             "`quokka run` plays a headless session\n");
        return cli::ExitCode::Usage;
    }
    std::unique_ptr<session::Session> session;
    if (auto opened = mSession.OpenInRealTime(session); opened != cli::ExitCode::Done) return opened;
    const auto code = RunTerminal(*session);
    return StoreFailed(*session) ? cli::ExitCode::NotStored : code;
}

} // namespace quokka::terminal
