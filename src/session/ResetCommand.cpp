/*
 * Settles the directory, asks for consent unless told not to, and leaves the deletion to
 * ResetProgress, turning its result into an exit code. Declare binds the options to the fields
 * Execute reads, so the command line must be parsed between the two.
 */
#include "session/ResetCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "engine/base/Application.h"

#include "session/Session.h"
#include "session/SessionArguments.h"

namespace quokka::session {

ResetCommand::ResetCommand() : Command("reset", "clear the player's progress") {}

void ResetCommand::Declare(CLI::App& cmd) {
    SessionArguments::RegisterDataDir(cmd, mDataDir);
    cmd.add_flag("--yes,-y", mYes, "do not ask for confirmation");
}

cli::ExitCode ResetCommand::Execute() {
    // Resolved before the question so that the prompt names the real directory even when no option
    // was given.
    const std::string dir = mDataDir.empty() ? engine::Application::PersistentDataPath() : mDataDir;
    // The question goes to stderr: stdout may be a file, and the answer comes from the person.
    if (!mYes) {
        std::fprintf(stderr, "Clear all progress in %s (balls, wallet, counters, statistics queue)? [y/N] ",
                     dir.c_str());
        std::fflush(stderr);
        std::string answer;
        // At end of input the answer stays empty and counts as a no, so an unattended run needs
        // --yes.
        std::getline(std::cin, answer);
        if (answer != "y" && answer != "Y" && answer != "yes") {
            std::fprintf(stderr, "Nothing cleared.\n");
            return cli::ExitCode::Usage;
        }
    }
    std::string error;
    if (!ResetProgress(dir, error)) {
        std::fprintf(stderr, "quokka: %s\n", error.c_str());
        return cli::ExitCode::DataDir;
    }
    std::printf("Progress cleared in %s.\n", dir.c_str());
    return cli::ExitCode::Done;
}

} // namespace quokka::session
