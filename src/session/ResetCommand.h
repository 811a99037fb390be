#pragma once
#include <string>

#include "cli/Command.h"

namespace quokka::session {

// `quokka reset`: clears the player's progress in a data directory, after asking.
class ResetCommand : public cli::Command {
public:
    ResetCommand();
    cli::ExitCode Execute() override;

protected:
    void Declare(CLI::App& cmd) override;

private:
    std::string mDataDir;
    bool mYes = false;
};

} // namespace quokka::session
