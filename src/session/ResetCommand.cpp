#include "session/ResetCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "session/Session.h"
#include "session/SessionArguments.h"

namespace quokka::session {

ResetCommand::ResetCommand() : Command("reset", "clear the player's progress") {}

void ResetCommand::Declare(CLI::App& cmd) {
    SessionArguments::RegisterDataDir(cmd, mDataDir);
    cmd.add_flag("--yes,-y", mYes, "do not ask for confirmation");
}

cli::ExitCode ResetCommand::Execute() {
    if (!mYes) {
        std::cout << "Clear all progress (balls, wallet, counters, statistics queue)? [y/N] " << std::flush;
        std::string answer;
        std::getline(std::cin, answer);
        if (answer != "y" && answer != "Y" && answer != "yes") {
            std::cout << "Nothing cleared.\n";
            return cli::ExitCode::Usage;
        }
    }
    std::string error;
    if (!ResetProgress(mDataDir, error)) {
        std::fprintf(stderr, "quokka: %s\n", error.c_str());
        return cli::ExitCode::DataDir;
    }
    std::cout << "Progress cleared.\n";
    return cli::ExitCode::Done;
}

} // namespace quokka::session
