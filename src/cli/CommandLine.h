#pragma once
// The `quokka` command line's shared parts: the help text's defaults, examples, environment
// and exit codes, the checks of common values in words, and parse errors as exit 1.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "cli/ExitCode.h"

namespace quokka::cli {

// The program: its name in usage lines (never the path it was started by), --version,
// --help-all, every option's default in --help, and the environment and exit codes after it.
void Describe(CLI::App& app);
// A command's help: its examples and the exit codes it can end with.
void DescribeCommand(CLI::App& cmd);
// A random seed: a whole number from 0 to 2^64 - 1.
const CLI::Validator& Seed();
// An install: "organic" or "campaign:<file>" naming a file that exists.
const CLI::Validator& Install();
// A number from lo to hi, both included; NaN, infinities and other text are refused in words.
CLI::Validator Between(double lo, double hi);
// A whole number from lo to hi, both included.
CLI::Validator WholeBetween(long long lo, long long hi);
// The closest of `known` to a mistyped word, when one is close enough to be meant; else empty.
std::string Closest(const std::string& word, const std::vector<std::string>& known);
// Parses; nothing to go on, else the exit code (Done after --help or --version, Usage after
// a usage error, said in one line with what was probably meant).
std::optional<ExitCode> Parse(CLI::App& app, int argc, char** argv);

} // namespace quokka::cli
