#pragma once
#include "cli/Command.h"
#include "session/SessionArguments.h"

namespace quokka::terminal {

// `quokka play`: the game in real time in the terminal it was started from.
class PlayCommand : public cli::Command {
public:
    PlayCommand();
    cli::ExitCode Execute() override;

protected:
    void Declare(CLI::App& cmd) override;

private:
    session::SessionArguments mSession;
};

} // namespace quokka::terminal
