#pragma once

namespace quokka::cli {

// How `quokka` ends, as the shell sees it; --help lists the same meanings.
enum class ExitCode : int {
    Done = 0,
    Usage = 1,     // a bad option or value, or play without a terminal
    DataDir = 2,   // the data directory cannot be opened or is in use
    StartUp = 3,   // start-up stopped (broken packaged data)
    NotStored = 4, // progress could not be stored
    // Stopped by a signal after storing what was played: 128 and the signal's number, as a
    // shell reports a program the signal killed, so scripts read both the same way.
    Interrupted = 130, // SIGINT (Ctrl-C)
    Terminated = 143,  // SIGTERM
};

} // namespace quokka::cli
