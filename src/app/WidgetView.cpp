#include "app/WidgetView.h"

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

namespace quokka::app {
using namespace quokka::engine;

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
    return button->gameObject()->name;
}

WidgetView WidgetView::Capture() {
    WidgetView v;
    for (SceneObject* o : Engine::AllObjects()) {
        if (!o->activeInHierarchy() || o->IsDestroyed()) continue;
        if (o->CompareTag("Ball")) {
            bool cash = o->name.rfind("ballType_", 0) == 0 && o->name != "ballType_0" &&
                        o->name.rfind("ballType_0(", 0) != 0;
            v.marks.push_back({o->transform().position(), cash ? "$" : "o", true});
        }
        if (auto* tm = o->GetComponent<TextMesh>(); tm && tm->isActiveAndEnabled() && !tm->text.empty())
            v.marks.push_back({o->transform().position(), tm->text, false});
        if (auto* t = o->GetComponent<Text>(); t && !t->Shown().empty() && !o->GetComponentInParent<Button>())
            v.texts.push_back({PanelOf(o), t->Shown()});
        if (auto* b = o->GetComponent<Button>(); b && b->IsClickable())
            v.buttons.push_back({b, PanelOf(o), CaptionOf(b)});
    }
    return v;
}

} // namespace quokka::app
