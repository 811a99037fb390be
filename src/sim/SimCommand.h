#pragma once
#include <string>
#include <vector>

#include "cli/Command.h"
#include "sim/Study.h"

namespace quokka::sim {

// `quokka sim`: a study of many players, a comparison of two data directories, or
// (`quokka sim merge`) the joined results of a sharded study.
class SimCommand : public cli::Command {
public:
    SimCommand();
    cli::ExitCode Execute() override;

protected:
    void Declare(CLI::App& cmd) override;

private:
    cli::ExitCode Merge() const;
    cli::ExitCode RunSweep() const;

    StudyOptions mStudy;
    std::vector<std::string> mCompare;
    std::string mShard;
    CLI::App* mMerge = nullptr;
    std::vector<std::string> mMergeInputs;
    std::string mMergeOut = "sim-merged";
    bool mMergeCsv = false;
    bool mMergePartial = false;
    CLI::App* mSweep = nullptr;
    std::vector<std::string> mVary;
};

} // namespace quokka::sim
