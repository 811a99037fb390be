/*
 * Checks that both standard streams and TERM suit a full-screen game, then opens a session, plays
 * it and turns the outcome into an exit code. The checks come before anything is opened, so a
 * refusal leaves no session to close. A store failure outranks the loop's own result.
 */
#include "terminal/PlayCommand.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/StopSignals.h"
#include "engine/base/Debug.h"
#include "engine/store/PlayerPrefs.h"
#include "session/Session.h"
#include "terminal/StderrCapture.h"
#include "terminal/TerminalFrontEnd.h"

namespace quokka::terminal {

namespace {
// Progress that cannot be stored ends the game with its own code instead of passing as saved.
bool StoreFailed(session::Session& session) {
    std::string failure = engine::PlayerPrefs::Failure();
    if (failure.empty()) return false;
    session.Close();
    engine::Debug::SetSink({});
    // Asked again after Close, so the message is the one that stands once the session has closed.
    std::fprintf(stderr, "quokka: %s\n", engine::PlayerPrefs::Failure().c_str());
    return true;
}

cli::ExitCode Refuse(const std::string& why) {
    std::fprintf(stderr, "quokka: %s\n", why.c_str());
    return cli::ExitCode::Usage;
}
} // namespace

PlayCommand::PlayCommand() : Command("play", "play in the terminal") {}

void PlayCommand::Declare(CLI::App& cmd) {
    mSession.Register(cmd);
}

cli::ExitCode PlayCommand::Execute() {
    if (!isatty(STDIN_FILENO))
        return Refuse("play needs a terminal on its standard input; `quokka run` plays a headless session");
    // Drawn into a file, the game would play blind.
    if (!isatty(STDOUT_FILENO))
        return Refuse("play draws on a terminal, and its standard output is not one (a file or a pipe); "
                      "`quokka run` plays a headless session");
    if (std::string why = TerminalUnusable(); !why.empty()) return Refuse(why);

    cli::StopSignals signals;
    // Declared before the session and so destroyed after it: what closing writes to stderr is
    // still captured, then replayed.
    StderrCapture notices;
    std::unique_ptr<session::Session> session;
    if (auto opened = mSession.OpenInRealTime(session); opened != cli::ExitCode::Done) return opened;
    const auto code = RunTerminal(*session, notices);
    if (StoreFailed(*session)) return cli::ExitCode::NotStored;
    // A stop signal replaces only Done; another code is returned as it is.
    return code == cli::ExitCode::Done && cli::StopSignals::Caught() ? cli::StopSignals::Code() : code;
}

} // namespace quokka::terminal
