#pragma once
// The `quokka` command line's shared parts: the help text's defaults, environment
// and exit codes, the checks of common values in words, and parse errors as exit 1.
#include <CLI/CLI.hpp>

namespace quokka::cli {

// Exit codes of `quokka`.
enum Exit : int { kDone = 0, kUsage = 1, kDataDir = 2, kStartUp = 3, kStore = 4 };

// Shows every option's default in --help and adds the environment and exit codes after it.
void Describe(CLI::App& app);
// A random seed: a whole number from 0 to 2^64 - 1.
const CLI::Validator& Seed();
// An install: "organic" or "campaign:<file>" naming a file that exists.
const CLI::Validator& Install();
// Parses; returns -1 to go on, else the exit code (0 after --help, 1 after a usage error,
// with the error and the names of the subcommands when one is unknown).
int Parse(CLI::App& app, int argc, char** argv);

} // namespace quokka::cli
