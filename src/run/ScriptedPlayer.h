#pragma once
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "scenes/SceneNames.h"
#include "view/WidgetView.h"

namespace quokka::run {

// How the scripted player behaves. The defaults are a steady player who takes every offer
// and leaves the player's own choices alone: the language and the rating change only when a
// profile asks for it.
struct PlayerProfile {
    double tapMin = 0.4, tapMax = 0.6;     // seconds between taps, uniform
    double errandMin = 40, errandMax = 80; // seconds between visits from the main screen
    std::vector<std::string> errands = {scenes::names::kTaskButton, scenes::names::kSettingButton,
                                        scenes::names::kLuckySpinButton, scenes::names::kCoinButton,
                                        scenes::names::kCashOutButton};
    double watchFreeStepVideo = 1.0; // chance of the free-step video when out of balls
    double watchChanceVideo = 0.5;   // chance of the video on a slot reward panel
    bool claimTasks = true;
    int luckySpinsPerVisit = 3;
    bool rate = false;           // answer the rating prompt with five stars
    bool changeLanguage = false; // switch to the other language once, from the settings

    // What the player will do, in one line for the person starting the run.
    std::string Intent() const;

    // Reads a JSON text holding the profile or an object with a "player" member; every field
    // optional. False with one line naming the field on an unknown field or a wrong type.
    static bool Parse(const std::string& text, PlayerProfile& out, std::string& error);
};

// A player that uses the game only through its widgets, as a person would: it
// looks at the buttons on screen and taps one at a time with a little human
// pacing. It drops balls, watches the free-step and slot-chance videos, closes
// reward panels, claims tasks, now and then visits the lucky spin and the settings, and,
// when its profile says so, changes the language once and answers the rating prompt. Its choices come from
// a random source of its own, so changing how it plays leaves the game's draws alone.
class ScriptedPlayer {
public:
    explicit ScriptedPlayer(uint64_t seed = 1, PlayerProfile profile = {});
    // Called once a frame with the game time; taps at most one button.
    void Frame(double now);
    // What it did, by kind ("drop", "close", "video", ...).
    const std::map<std::string, int>& Actions() const { return mActions; }
    int Taps() const { return mTaps; }
    int Count(const std::string& kind) const {
        auto it = mActions.find(kind);
        return it == mActions.end() ? 0 : it->second;
    }
    const PlayerProfile& Profile() const { return mProfile; }

private:
    using Buttons = std::vector<view::WidgetView::ButtonEntry>;
    bool Decide(const Buttons& v, double now);
    bool Tap(const Buttons& v, const std::string& panel, const std::string& name, const std::string& kind);
    double Uniform(double lo, double hi);
    bool Chance(double p);

    PlayerProfile mProfile;
    std::mt19937_64 mRng;
    double mNextTap = 0;
    double mNextErrand = 45;
    int mErrand = 0;
    int mSpinsThisVisit = 0;
    bool mLanguageChanged = false;
    bool mWantLanguage = false;
    bool mStarGiven = false;
    // The slot-chance panel now open: seen yet, its video wanted, and how long to wait for its button.
    static constexpr double kChanceButtonWait = 3.0;
    bool mChanceSeen = false;
    bool mChanceWatch = false;
    double mChanceUntil = 0;
    int mTaps = 0;
    std::map<std::string, int> mActions;
};

} // namespace quokka::run
