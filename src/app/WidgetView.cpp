/*
 * Turns the live scene into the plain lists a front end can show. Capture walks all engine objects
 * once and sorts the active ones into marks, texts and buttons, using PanelOf, CaptionOf and
 * Readable for the wording. It also takes the reel icons from the slot machine and the sounds
 * added since the previous capture, whose position is kept in a variable shared by all callers.
 */
#include "app/WidgetView.h"

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"
#include "slots/MainColumn.h"
#include "slots/MainSlotMachine.h"
#include "ui/AudioMgr.h"

#include <cmath>

namespace quokka::app {
using namespace quokka::engine;

// Climbs to the nearest canvas with "below" one step behind: for Canvas/Shop/Row/BuyBtn it returns
// "Shop". A canvas gives its own name, and an object under no canvas gives its root's.
std::string PanelOf(const SceneObject* object) {
    const Transform* t = &object->transform();
    const Transform* below = t;
    for (; t; t = t->parent()) {
        if (t->gameObject()->GetComponent<Canvas>()) return below->gameObject()->name;
        below = t;
    }
    return below->gameObject()->name;
}

std::string CaptionOf(const Button* button) {
    for (Text* t : button->gameObject()->GetComponentsInChildren<Text>())
        if (!t->Shown().empty()) return t->Shown();
    return Readable(button->gameObject()->name);
}

std::string Readable(const std::string& name) {
    std::string n = name;
    // One suffix at most is cut: "CloseBtnText" becomes "CloseBtn". A name that is nothing but a
    // suffix stays whole, so the result is not empty.
    for (const char* suffix : {"Text", "Btn", "Button"}) {
        std::string sfx = suffix;
        if (n.size() > sfx.size() && n.compare(n.size() - sfx.size(), sfx.size(), sfx) == 0) {
            n.resize(n.size() - sfx.size());
            break;
        }
    }
    return n;
}

namespace {
// The icon a column shows: the active picture nearest the middle of its window.
std::string ReelIcon(const slots::MainColumn* column) {
    const Image* best = nullptr;
    float bestDistance = 1e9f;
    for (Image* image : column->gameObject()->GetComponentsInChildren<Image>()) {
        // The column's own image is not one of its icons.
        if (image->gameObject() == column->gameObject() || image->sprite.empty()) continue;
        // The middle is local y = 0: among icons at -80, 10 and 90, the one at 10 wins.
        float d = std::fabs(image->transform().localPosition().y);
        if (d < bestDistance) {
            bestDistance = d;
            best = image;
        }
    }
    return best ? best->sprite : "";
}
size_t gSoundsSeen = 0;
} // namespace

WidgetView WidgetView::Capture() {
    WidgetView v;
    if (auto* machine = slots::MainSlotMachine::instance; machine && machine->isActiveAndEnabled())
        for (auto& column : machine->columns)
            if (column) v.reels.push_back(ReelIcon(column.get()));
    auto& played = ui::AudioMgr::playedSounds;
    // A shorter list than last time means it was emptied, so reading starts again at its
    // beginning.
    if (gSoundsSeen > played.size()) gSoundsSeen = 0;
    v.sounds.assign(played.begin() + static_cast<long>(gSoundsSeen), played.end());
    gSoundsSeen = played.size();
    for (SceneObject* o : Engine::AllObjects()) {
        if (!o->activeInHierarchy() || o->IsDestroyed()) continue;
        if (o->CompareTag("Ball")) {
            // "ballType_2" is cash; "ballType_0" and a copy named "ballType_0(Clone)" are coins.
            bool cash = o->name.rfind("ballType_", 0) == 0 && o->name != "ballType_0" &&
                        o->name.rfind("ballType_0(", 0) != 0;
            v.marks.push_back({o->transform().position(), cash ? "$" : "o", true});
        }
        if (auto* tm = o->GetComponent<TextMesh>(); tm && tm->isActiveAndEnabled() && !tm->text.empty())
            v.marks.push_back({o->transform().position(), tm->text, false});
        if (o->name == "Basket") v.marks.push_back({o->transform().position(), "U", false});
        // Text inside a button is left out here, since CaptionOf already supplies it as the
        // button's label.
        if (auto* t = o->GetComponent<Text>(); t && !t->Shown().empty() && !o->GetComponentInParent<Button>())
            v.texts.push_back({PanelOf(o), Readable(o->name) + ": " + t->Shown()});
        if (auto* b = o->GetComponent<Button>(); b && b->IsClickable())
            v.buttons.push_back({b, PanelOf(o), CaptionOf(b)});
    }
    return v;
}

} // namespace quokka::app
