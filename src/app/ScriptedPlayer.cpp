#include "app/ScriptedPlayer.h"

#include "app/WidgetView.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

namespace quokka::app {
using namespace quokka::engine;

namespace {
bool NameHas(const Button* b, const char* part) {
    return b->gameObject()->name.find(part) != std::string::npos;
}
} // namespace

void ScriptedPlayer::Frame(double now) {
    if (now < mNextTap) return;
    WidgetView v = WidgetView::Capture();
    Button* pick = nullptr;
    std::string kind;
    // Panels first: a person closes or answers what is in front of them.
    for (auto& b : v.buttons) {
        if (NameHas(b.button, "Close") || NameHas(b.button, "close")) {
            pick = b.button;
            kind = "close";
            break;
        }
    }
    if (!pick)
        for (auto& b : v.buttons)
            if (NameHas(b.button, "Drop") || NameHas(b.button, "drop")) {
                pick = b.button;
                kind = "drop";
                break;
            }
    if (pick && pick->Click()) {
        ++mTaps;
        ++mActions[kind];
    }
    // Half a second between taps, give or take.
    mNextTap = now + 0.4 + 0.2 * engine::Random::Value();
}

} // namespace quokka::app
