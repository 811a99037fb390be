#pragma once
#include <string>

#include "cli/ExitCode.h"

namespace CLI {
class App;
}

namespace quokka::cli {

// One subcommand of `quokka`: declares its options on the command line and, when the
// command line chose it, runs and gives the exit code. The options are bound to the
// command's members, so a command stays where it was registered.
class Command {
public:
    Command(std::string name, std::string description);
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const std::string& Name() const { return mName; }
    const std::string& Description() const { return mDescription; }
    // Adds the subcommand, with its options, to `parent`.
    void Register(CLI::App& parent);
    // Whether the parsed command line chose this command.
    bool Chosen() const;
    // Runs the command after a successful parse.
    virtual ExitCode Execute() = 0;

protected:
    // Declares the command's options (and subcommands) on its own `cmd`.
    virtual void Declare(CLI::App& cmd) = 0;

private:
    std::string mName, mDescription;
    CLI::App* mApp = nullptr;
};

} // namespace quokka::cli
