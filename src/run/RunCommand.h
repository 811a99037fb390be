#pragma once
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "cli/Command.h"
#include "run/ScriptedPlayer.h"
#include "session/Session.h"
#include "session/SessionArguments.h"

namespace quokka::run {

// A duration as "90s", "45m", "26h", "7d" or a bare number of seconds; nothing when unreadable.
std::optional<double> ParseDuration(const std::string& text);
// A device time as "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", as local ticks; nothing when unreadable.
std::optional<int64_t> ParseStartTime(const std::string& text);

// `quokka run`: a headless session on game time, played by the scripted player.
class RunCommand : public cli::Command {
public:
    RunCommand();
    cli::ExitCode Execute() override;

protected:
    void Declare(CLI::App& cmd) override;

private:
    struct Plan;
    struct Progress;
    struct Pace;
    using Stop = std::optional<cli::ExitCode>; // the exit code when the run cannot go on

    // Every option is read and checked before anything is touched.
    Stop ReadOptions(Plan& plan) const;
    Stop ReadTimes(Plan& plan) const;
    Stop ReadPlayer(Plan& plan) const;
    Stop PrepareDataDir(Plan& plan) const;
    std::string Echo(const Plan& plan) const;
    Stop OpenSeries(std::ofstream& series) const;
    Stop PlayLaunch(int launch, Plan& plan, Progress& progress) const;
    Stop PlayTime(session::Session& session, ScriptedPlayer& player, const Plan& plan, Pace& pace,
                  Progress& progress) const;
    static Stop Drain(session::Session& session, const Plan& plan, Pace& pace, Progress& progress);
    void WriteSummary(Progress& progress, const std::string& echo) const;

    session::SessionArguments mSession;
    std::string mTime = "120", mStart, mGap = "0", mKeep, mPlayerFile, mSeries;
    int mSessions = 1;
    bool mJson = false, mVerbose = false;
};

} // namespace quokka::run
