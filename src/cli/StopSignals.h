#pragma once
#include "cli/ExitCode.h"

namespace quokka::cli {

// SIGINT and SIGTERM while a command plays: caught, so the command stops at the end of a
// frame, stores its progress and ends with the signal's own exit code instead of dying
// mid-write. One guard at a time; it puts the previous handlers back when it goes.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether a stop signal came since the last guard was made.
    static bool Caught();
    // Interrupted or Terminated for the signal caught; Done when none was.
    static ExitCode Code();
    // Records a stop signal that another handler caught; safe inside a signal handler.
    static void Note(int signal);
};

} // namespace quokka::cli
