#pragma once
// The `quokka` command line's shared parts: the help text's defaults, environment
// and exit codes, the checks of common values in words, and parse errors as exit 1.
#include <CLI/CLI.hpp>

#include <optional>

#include "cli/ExitCode.h"

namespace quokka::cli {

// Shows every option's default in --help and adds the environment and exit codes after it.
void Describe(CLI::App& app);
// A random seed: a whole number from 0 to 2^64 - 1.
const CLI::Validator& Seed();
// An install: "organic" or "campaign:<file>" naming a file that exists.
const CLI::Validator& Install();
// Parses; nothing to go on, else the exit code (Done after --help, Usage after a usage error,
// with the error and the names of the subcommands when one is unknown).
std::optional<ExitCode> Parse(CLI::App& app, int argc, char** argv);

} // namespace quokka::cli
