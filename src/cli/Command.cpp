/*
 * Ties a subcommand to the CLI11 parser: Register stores the mApp that Chosen reads, false while
 * it is null or was not parsed.
 */
#include "cli/Command.h"

#include <CLI/CLI.hpp>

#include "cli/CommandLine.h"

namespace quokka::cli {

Command::Command(std::string name, std::string description)
    : mName(std::move(name)), mDescription(std::move(description)) {}

void Command::Register(CLI::App& parent) {
    mApp = parent.add_subcommand(mName, mDescription);
    Declare(*mApp);
    DescribeCommand(*mApp);
}

bool Command::Chosen() const {
    return mApp && mApp->parsed();
}

} // namespace quokka::cli
