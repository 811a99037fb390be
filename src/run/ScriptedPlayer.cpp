/*
 * Plays the game by clicking the buttons on screen, guided by a profile read from JSON. Frame
 * waits until the next tap is due, then hands the clickable buttons to Decide, which deals with
 * the panel in front or, when there is none, with the main screen. Most clicks go through Tap,
 * which also counts them by kind for the run's summary. Pauses and deadlines are measured in the
 * time passed to Frame, and the random choices share one generator, so an added or removed draw
 * shifts the later ones.
 */
#include "run/ScriptedPlayer.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/base/JsonReader.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "scenes/SceneNames.h"
#include "view/WidgetView.h"

namespace quokka::run {
using namespace quokka::engine;
namespace names = scenes::names;

namespace {
// A panel counts as open when it has at least one button in the list, so one without clickable
// buttons is not noticed.
bool PanelOpen(const std::vector<view::WidgetView::ButtonEntry>& v, const std::string& panel) {
    for (auto& b : v)
        if (b.panel == panel) return true;
    return false;
}

// A panel over the main screen that shows buttons: the one in front. The menu and
// the money counters are always there.
std::string FrontPanel(const std::vector<view::WidgetView::ButtonEntry>& v) {
    // The last match wins, so the result depends on the list running from back to front. An empty
    // result means the main screen is free.
    std::string front;
    for (auto& b : v)
        if (b.panel != names::kMainMenu && b.panel != names::kMoneyPanel && b.panel != names::kTestUI)
            front = b.panel;
    return front;
}
} // namespace

// Fields that are left out take the defaults of a fresh profile, not the values already in out.
// The result is assigned at the very end, so out is unchanged after a failure.
bool PlayerProfile::Parse(const std::string& text, PlayerProfile& out, std::string& error) {
    using nlohmann::json;
    std::string why;
    json doc = engine::JsonReader::Value<json>(text, engine::JsonKind::Player, &why);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "the player file is not a JSON object" + (why.empty() ? std::string() : " (" + why + ")");
        return false;
    }
    // With a "player" member, the rest of the outer object is ignored, unknown fields included.
    // The member is moved out first because its parent is about to be replaced.
    if (doc.contains("player")) {
        json inner = std::move(doc["player"]);
        doc = std::move(inner);
    }
    if (!doc.is_object()) {
        error = "\"player\" is not a JSON object";
        return false;
    }
    PlayerProfile p;
    // [0.4, 0.6] passes and [2, 1] does not. Equal ends are allowed and give a fixed pause.
    auto range = [&](const json& v, const char* name, double& lo, double& hi) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
            v[0].get<double>() < 0 || v[1].get<double>() < v[0].get<double>()) {
            error =
                fmt::format("player field \"{}\" must be [low, high] seconds with 0 <= low <= high", name);
            return false;
        }
        lo = v[0].get<double>();
        hi = v[1].get<double>();
        return true;
    };
    auto chance = [&](const json& v, const char* name, double& to) {
        if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1) {
            error = fmt::format("player field \"{}\" must be a number from 0 to 1", name);
            return false;
        }
        to = v.get<double>();
        return true;
    };
    auto flag = [&](const json& v, const char* name, bool& to) {
        if (!v.is_boolean()) {
            error = fmt::format("player field \"{}\" must be true or false", name);
            return false;
        }
        to = v.get<bool>();
        return true;
    };
    for (auto& [key, v] : doc.items()) {
        bool ok;
        if (key == "tapInterval") {
            // A low end of 0 is fine, as in [0, 0.5]; the extra check refuses [0, 0].
            ok = range(v, "tapInterval", p.tapMin, p.tapMax);
            // A tap per frame at most anyway; a zero pause would still spin the loop.
            if (ok && p.tapMax <= 0) {
                error = "player field \"tapInterval\" must allow some time between taps";
                ok = false;
            }
        } else if (key == "errandInterval") {
            // [0, 0] is accepted here and makes an errand due at each decision on the main screen.
            ok = range(v, "errandInterval", p.errandMin, p.errandMax);
        } else if (key == "errands") {
            // The given list replaces the default errands, and an empty one turns them off. Names
            // are not compared with the game's buttons: one that matches none is passed over when
            // its turn comes.
            ok = v.is_array();
            p.errands.clear();
            for (auto& e : v)
                if (e.is_string())
                    p.errands.push_back(e.get<std::string>());
                else
                    ok = false;
            if (!ok) error = "player field \"errands\" must be a list of button names";
        } else if (key == "watchFreeStepVideo") {
            ok = chance(v, "watchFreeStepVideo", p.watchFreeStepVideo);
        } else if (key == "watchChanceVideo") {
            ok = chance(v, "watchChanceVideo", p.watchChanceVideo);
        } else if (key == "claimTasks") {
            ok = flag(v, "claimTasks", p.claimTasks);
        } else if (key == "rate") {
            ok = flag(v, "rate", p.rate);
        } else if (key == "changeLanguage") {
            ok = flag(v, "changeLanguage", p.changeLanguage);
        } else if (key == "luckySpinsPerVisit") {
            // The range is checked on the 64-bit value before it is narrowed to int. A number
            // written as 3.0 is refused, as it is not stored as an integer.
            ok = v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 1000;
            if (ok)
                p.luckySpinsPerVisit = v.get<int>();
            else
                error = "player field \"luckySpinsPerVisit\" must be a whole number from 0 to 1000";
        } else {
            // Unknown fields fail the whole profile, so a misspelt name cannot quietly leave a
            // default in place.
            error = "unknown player field \"" + key + "\"";
            ok = false;
        }
        if (!ok) return false;
    }
    out = p;
    return true;
}

std::string PlayerProfile::Intent() const {
    std::string errandList;
    for (auto& e : errands)
        errandList += (errandList.empty() ? "" : ", ") + e;
    std::string line = fmt::format("the scripted player drops balls every {:g}-{:g} s", tapMin, tapMax);
    if (!errands.empty())
        line += fmt::format(", opens {} every {:g}-{:g} s", errandList, errandMin, errandMax);
    line += fmt::format(", watches {:g}% of free-step and {:g}% of slot-chance videos",
                        watchFreeStepVideo * 100, watchChanceVideo * 100);
    if (claimTasks) line += ", claims tasks";
    if (luckySpinsPerVisit > 0)
        line += fmt::format(", spins the lucky spin up to {} times a visit", luckySpinsPerVisit);
    line += changeLanguage ? ", switches the language once" : ", leaves the language alone";
    line += rate ? " and rates the game 5 stars" : " and does not rate the game";
    // The hint is dropped once both the language change and the rating are on.
    return line + (changeLanguage && rate ? "" : " (a --player file can change this)");
}

// The seed is mixed with a constant, so a generator seeded elsewhere with the plain number gives a
// different sequence. The same seed still repeats the same choices.
ScriptedPlayer::ScriptedPlayer(uint64_t seed, PlayerProfile profile)
    : mProfile(std::move(profile)), mRng(seed ^ 0x5eed'9a7e'0f1a'7e25ULL) {}

// A draw of 0.25 between 0.4 and 0.6 gives 0.45. Equal ends return that value but still use up a
// draw.
double ScriptedPlayer::Uniform(double lo, double hi) {
    return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(mRng);
}

// The draw is at least 0 and below 1, so a chance of 0 fails and a chance of 1 passes every time.
bool ScriptedPlayer::Chance(double p) {
    // Always drawn, so the player's later draws do not depend on the chance's value.
    double r = std::uniform_real_distribution<double>(0, 1)(mRng);
    return r < p;
}

// An empty panel matches any panel. The first button that fits decides: if it refuses the click,
// no other of the same name is tried and nothing is counted.
bool ScriptedPlayer::Tap(const Buttons& v, const std::string& panel, const std::string& name,
                         const std::string& kind) {
    for (auto& b : v) {
        if (!panel.empty() && b.panel != panel) continue;
        if (b.button->gameObject()->name != name) continue;
        if (!b.button->Click()) return false;
        ++mTaps;
        ++mActions[kind];
        return true;
    }
    return false;
}

// The order of the checks is the priority: lucky spin, front panel, errand, drop. The result tells
// whether a button was clicked.
bool ScriptedPlayer::Decide(const Buttons& v, double now) {
    const std::string front = FrontPanel(v);
    // Once the reward panel is gone its state is cleared, so the next one gets a fresh choice and
    // a fresh wait.
    if (!PanelOpen(v, names::kLhjRewardPanel)) mChanceSeen = false;
    // The lucky-spin screen is a scene of its own: spin a few times, then go back. A dialog over
    // it (no video to watch) is dealt with first, as anywhere else.
    const bool luckyFront = front.empty() || front == names::kProductRewardPanel ||
                            front == names::kRewardPanel || front == names::kNamePanel;
    if (luckyFront && (PanelOpen(v, names::kProductRewardPanel) ||
                       SceneManager::ActiveSceneName() == names::kLuckySpinScene)) {
        // The wheel is turning under its mask: Spin and Back do nothing until it stops.
        if (view::WidgetView::InputBlocked()) return false;
        // A reward on show is collected before the next spin or the way back.
        if (Tap(v, "", names::kCloseRewardButton, "collect")) return true;
        // Counts accepted clicks, so with 3 spins a visit the fourth turn goes on to leave. It
        // also leaves early when the spin button takes no click.
        if (mSpinsThisVisit < mProfile.luckySpinsPerVisit && Tap(v, "", names::kSpinButton, "spin")) {
            ++mSpinsThisVisit;
            return true;
        }
        mSpinsThisVisit = 0;
        return Tap(v, "", names::kCloseButton, "leave lucky spin");
    }
    if (!front.empty()) {
        // Claims one task per turn. When no claim button takes a click, control falls through to
        // the closing loop below.
        if (front == names::kTaskPanel && mProfile.claimTasks &&
            Tap(v, front, names::kClaimButton, "claim task"))
            return true;
        if (front == names::kFreeStepPanel && Chance(mProfile.watchFreeStepVideo) &&
            Tap(v, front, names::kAdButton, "video"))
            return true;
        // Now and then a slot-chance video, else take the reward as it is. The video button
        // comes only with the draw, a moment after the panel opens: one who means to watch waits
        // for it, though not for ever.
        if (front == names::kLhjRewardPanel) {
            // The choice is drawn once per opening; otherwise each turn spent waiting would draw
            // again. A panel first seen at 100 s is waited on until 103 s.
            if (!mChanceSeen) {
                mChanceSeen = true;
                mChanceWatch = Chance(mProfile.watchChanceVideo);
                mChanceUntil = now + kChanceButtonWait;
            }
            if (mChanceWatch) {
                if (Tap(v, front, names::kVideoButton, "video")) {
                    // Clears the wish, so a panel still open after the video is closed instead of
                    // starting another one.
                    mChanceWatch = false;
                    return true;
                }
                if (now < mChanceUntil) return false;
                mChanceWatch = false;
            }
        }
        // Remembers that the player itself asked for the language panel. Without that mark the
        // panel is just closed.
        if (front == names::kSettingPanel && mProfile.changeLanguage && !mLanguageChanged &&
            Tap(v, front, names::kLanguageButton, "settings")) {
            mWantLanguage = true;
            return true;
        }
        if (front == names::kLanguagePanel) {
            if (mWantLanguage) {
                // Both flags are set before the click, so if no item accepts it the panel is
                // closed and the change is not tried again.
                mWantLanguage = false;
                mLanguageChanged = true;
                // The item that is not the current language: the second one unless it is current.
                for (auto it = v.rbegin(); it != v.rend(); ++it)
                    if (it->panel == front && !view::IsCloseButton(it->button->gameObject()->name) &&
                        it->button->Click()) {
                        // This click does not go through Tap, so both counters are updated here to
                        // stay in step.
                        ++mTaps;
                        ++mActions["language"];
                        return true;
                    }
            }
        }
        // A rating: the stars first, then OK.
        if (front == names::kRatingPanel && mProfile.rate) {
            // Takes two turns: the first gives the star and returns true through the assignment,
            // the second skips it and taps OK. If OK takes no click, the panel is closed like any
            // other.
            if (!mStarGiven && Tap(v, front, names::StarButton(5), "rate")) return mStarGiven = true;
            mStarGiven = false;
            if (Tap(v, front, names::kOkButton, "rate ok")) return true;
        }
        // Otherwise close what is in front, the way a person would.
        for (auto& b : v)
            if (b.panel == front && view::IsCloseButton(b.button->gameObject()->name) && b.button->Click()) {
                ++mTaps;
                ++mActions["close " + front];
                return true;
            }
        return false;
    }
    // The main screen: now and then an errand, otherwise drop.
    if (now >= mNextErrand) {
        // The next visit is set before a button is tried, so if none can be opened the player
        // drops a ball and waits a full interval.
        mNextErrand = now + Uniform(mProfile.errandMin, mProfile.errandMax);
        const int n = static_cast<int>(mProfile.errands.size());
        // Tries each errand once, starting after the last one opened. With 5 errands and mErrand
        // at 4, a miss on 4 and a hit on 0 leave mErrand at 1. An empty list skips the loop, and
        // with it the division by n.
        for (int i = 0; i < n; ++i) {
            const std::string& name = mProfile.errands[static_cast<size_t>((mErrand + i) % n)];
            if (Tap(v, "", name, "open " + name)) {
                mErrand = (mErrand + i + 1) % n;
                return true;
            }
        }
    }
    return Tap(v, names::kMainMenu, names::kDropButton, "drop");
}

// While a video plays the due time stays put, so the first frame after it can tap at once. The
// pause is drawn whether or not Decide clicked, and a long frame still gets one turn, with no
// catching up.
void ScriptedPlayer::Frame(double now) {
    if (now < mNextTap) return;
    // Nobody taps the game while a video covers the screen.
    if (view::WidgetView::VideoPlaying()) return;
    Decide(view::WidgetView::ClickableButtons(), now);
    mNextTap = now + Uniform(mProfile.tapMin, mProfile.tapMax);
}

} // namespace quokka::run
