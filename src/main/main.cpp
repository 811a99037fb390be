/*
 * Turns the command line into one run of a subcommand: each command registers itself on the
 * parser, parsing marks the chosen one, and its result becomes the exit code.
 */
#include <CLI/CLI.hpp>

#include <array>

#include "cli/Command.h"
#include "cli/CommandLine.h"
#include "run/RunCommand.h"
#include "session/ResetCommand.h"
#include "sim/SimCommand.h"
#include "terminal/PlayCommand.h"
#include "web/ServeCommand.h"

using namespace quokka;

int main(int argc, char** argv) {
    CLI::App app{"Quokka Spinner: drop balls on the turning disc"};
    cli::Describe(app);
    app.require_subcommand(1);

    // The array below holds plain pointers to these objects, so they must live until Execute
    // returns.
    run::RunCommand run;
    terminal::PlayCommand play;
    session::ResetCommand reset;
    sim::SimCommand sim;
    web::ServeCommand serve;
    // In this order in --help and in the list of commands after a mistake.
    const std::array<cli::Command*, 5> commands{&run, &play, &reset, &sim, &serve};
    for (cli::Command* command : commands)
        command->Register(app);

    // A value here means parsing already settled the outcome, so no command runs.
    if (std::optional<cli::ExitCode> code = cli::Parse(app, argc, argv)) return static_cast<int>(*code);
    for (cli::Command* command : commands)
        if (command->Chosen()) return static_cast<int>(command->Execute());
    return static_cast<int>(cli::ExitCode::Done);
}
