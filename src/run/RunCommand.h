#pragma once
#include <functional>
#include <optional>
#include <string>

#include "run/ScriptedPlayer.h"
#include "session/Session.h"

namespace CLI {
class App;
}

namespace quokka::run {

// A duration as "90s", "45m", "26h", "7d" or a bare number of seconds; nothing when unreadable.
std::optional<double> ParseDuration(const std::string& text);
// A device time as "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", as local ticks; nothing when unreadable.
std::optional<int64_t> ParseStartTime(const std::string& text);

// `quokka run`: a headless session on game time, played by the scripted player.
class RunCommand {
public:
    // Adds "run" with its options; `common` adds the options every session command shares.
    explicit RunCommand(CLI::App& cli,
                        const std::function<void(CLI::App*, session::SessionOptions&)>& common);
    bool Parsed() const;
    const session::SessionOptions& Options() const { return mOptions; }
    // Runs it; the exit code.
    int Execute();

private:
    CLI::App* mCmd = nullptr;
    session::SessionOptions mOptions;
    std::string mTime = "120", mStart, mGap = "0", mKeep, mPlayerFile, mSeries;
    int mSessions = 1;
    bool mJson = false, mVerbose = false;
};

} // namespace quokka::run
