#pragma once
#include <cstdint>
#include <string>

namespace quokka::browser {

// One launch of `quokka run` (a new install, no network, the scripted player of its seed,
// game time from a given start), played inside the browser build the way the native command
// plays it, for the summary to be set beside the native one: the same seed and taps must give
// the same game.
class ParityRun {
public:
    // The run's summary as `quokka run --json` writes it; empty when the session could not open.
    static std::string Play(uint64_t seed, double seconds, int64_t startTicks, const std::string& dataDir);
};

} // namespace quokka::browser
