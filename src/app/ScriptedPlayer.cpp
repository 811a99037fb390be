#include "app/ScriptedPlayer.h"

#include "app/WidgetView.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "platform/AdNetwork.h"

namespace quokka::app {
using namespace quokka::engine;

namespace {
// Case matters here: callers search for "lose" so that both "Close" and "close" in a button name
// match.
bool Has(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

bool PanelOpen(const WidgetView& v, const std::string& panel) {
    for (auto& b : v.buttons)
        if (b.panel == panel) return true;
    return false;
}

// A panel over the main screen that shows buttons: the one in front. The menu and
// the money counters are always there.
std::string FrontPanel(const WidgetView& v) {
    std::string front;
    for (auto& b : v.buttons)
        if (b.panel != "MainMenu" && b.panel != "MoneyPanel" && b.panel != "TestUI") front = b.panel;
    return front;
}
} // namespace

bool ScriptedPlayer::Tap(const WidgetView& v, const std::string& panel, const std::string& name,
                         const std::string& kind) {
    for (auto& b : v.buttons) {
        if (!panel.empty() && b.panel != panel) continue;
        if (b.button->gameObject()->name != name) continue;
        if (!b.button->Click()) return false;
        ++mTaps;
        ++mActions[kind];
        return true;
    }
    return false;
}

bool ScriptedPlayer::Decide(const WidgetView& v, double now) {
    const std::string front = FrontPanel(v);
    // The lucky-spin screen is a scene of its own: spin a few times, then go back.
    if (PanelOpen(v, "ProductRewardPanel") || SceneManager::ActiveSceneName() == "ProductReward") {
        if (Tap(v, "", "CloseRewardBtn", "collect")) return true;
        if (mSpinsThisVisit < 3 && Tap(v, "", "SpinBtn", "spin")) {
            ++mSpinsThisVisit;
            return true;
        }
        mSpinsThisVisit = 0;
        return Tap(v, "", "CloseBtn", "leave lucky spin");
    }
    if (!front.empty()) {
        if (front == "TaskPanel" && Tap(v, front, "ClaimBtn", "claim task")) return true;
        if (front == "FreeStepPanel" && Tap(v, front, "AdBtn", "video")) return true;
        // Half the time a slot-chance video, else take the reward as it is.
        if ((front == "LhjRewardPanel" || front == "ShowRewardPanel") && Random::Value() < 0.5f &&
            Tap(v, front, "VideoBtn", "video"))
            return true;
        if (front == "SettingPanel" && !mLanguageChanged && Tap(v, front, "LanguageBtn", "settings")) {
            mWantLanguage = true;
            return true;
        }
        if (front == "LanguagePanel") {
            if (mWantLanguage) {
                mWantLanguage = false;
                mLanguageChanged = true;
                // The item that is not the current language: the second one unless it is current.
                for (auto it = v.buttons.rbegin(); it != v.buttons.rend(); ++it)
                    if (it->panel == front && !Has(it->button->gameObject()->name, "lose") &&
                        it->button->Click()) {
                        ++mTaps;
                        ++mActions["language"];
                        return true;
                    }
            }
        }
        // A rating: the stars first, then OK.
        if (front == "RatingPanel") {
            if (!mStarGiven && Tap(v, front, "Star5Btn", "rate")) return mStarGiven = true;
            mStarGiven = false;
            if (Tap(v, front, "OKBtn", "rate ok")) return true;
        }
        // Otherwise close what is in front, the way a person would.
        for (auto& b : v.buttons)
            if (b.panel == front && Has(b.button->gameObject()->name, "lose") && b.button->Click()) {
                ++mTaps;
                ++mActions["close " + front];
                return true;
            }
        return false;
    }
    // The main screen: now and then an errand, otherwise drop.
    if (now >= mNextErrand) {
        mNextErrand = now + 40 + 40 * Random::Value();
        static const char* kErrands[] = {"TaskBtn", "SettingBtn", "LuckySpinBtn", "CoinBtn", "CashOutBtn"};
        constexpr int n = sizeof kErrands / sizeof *kErrands;
        for (int i = 0; i < n; ++i) {
            const char* name = kErrands[(mErrand + i) % n];
            if (Tap(v, "", name, std::string("open ") + name)) {
                mErrand = (mErrand + i + 1) % n;
                return true;
            }
        }
    }
    return Tap(v, "MainMenu", "DropBtn", "drop");
}

void ScriptedPlayer::Frame(double now) {
    if (now < mNextTap) return;
    // Nobody taps the game while a video covers the screen.
    if (platform::AdNetwork::Instance().IsFullScreenShowing()) return;
    WidgetView v = WidgetView::Capture();
    Decide(v, now);
    // Half a second between taps, give or take.
    mNextTap = now + 0.4 + 0.2 * Random::Value();
}

} // namespace quokka::app
