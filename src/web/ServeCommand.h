#pragma once
#include <string>

#include "cli/Command.h"
#include "session/SessionArguments.h"

namespace quokka::web {

// `quokka serve`: the game in real time, drawn by a page in the browser.
class ServeCommand : public cli::Command {
public:
    ServeCommand();
    // Serves until SIGINT or SIGTERM; the game then stores its progress.
    cli::ExitCode Execute() override;

protected:
    void Declare(CLI::App& cmd) override;

private:
    session::SessionArguments mSession;
    std::string mHost = "127.0.0.1";
    int mPort = 8480;
    bool mOpen = false;
    bool mVerbose = false;
};

} // namespace quokka::web
