#pragma once
#include <map>
#include <string>

namespace quokka::app {

struct WidgetView;

// A player that uses the game only through its widgets, as a person would: it
// looks at the buttons on screen and taps one at a time with a little human
// pacing. It drops balls, watches the free-step and slot-chance videos, closes
// reward panels, claims tasks, now and then visits the lucky spin, the settings
// (changing the language once) and answers the rating prompt.
class ScriptedPlayer {
public:
    // Called once a frame with the game time; taps at most one button.
    void Frame(double now);
    // What it did, by kind ("drop", "close", "video", ...).
    const std::map<std::string, int>& Actions() const { return mActions; }
    int Taps() const { return mTaps; }
    int Count(const std::string& kind) const {
        auto it = mActions.find(kind);
        return it == mActions.end() ? 0 : it->second;
    }

private:
    bool Decide(const WidgetView& v, double now);
    bool Tap(const WidgetView& v, const std::string& panel, const std::string& name, const std::string& kind);

    double mNextTap = 0;
    double mNextErrand = 45;
    int mErrand = 0;
    int mSpinsThisVisit = 0;
    bool mLanguageChanged = false;
    bool mWantLanguage = false;
    bool mStarGiven = false;
    int mTaps = 0;
    std::map<std::string, int> mActions;
};

} // namespace quokka::app
