#pragma once
#include <map>
#include <string>

#include "engine/Random.h"

namespace quokka::app {

// A player that uses the game only through its widgets, as a person would: it
// looks at the buttons on screen and taps them with a little human pacing.
class ScriptedPlayer {
public:
    // Called once a frame with the game time; taps at most one button.
    void Frame(double now);
    // What it did, by kind ("drop", "close", ...).
    const std::map<std::string, int>& Actions() const { return mActions; }
    int Taps() const { return mTaps; }

private:
    double mNextTap = 0;
    int mTaps = 0;
    std::map<std::string, int> mActions;
};

} // namespace quokka::app
