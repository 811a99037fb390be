/*
 * Picks out an object's components by interface with dynamic_cast, so a component takes part by
 * inheriting the interface, with no registration.
 */
#include "engine/scene/EventSystem.h"

#include "engine/base/Debug.h"
#include "engine/scene/SceneObject.h"

namespace quokka::engine {

bool EventSystem::PointerEnter(SceneObject* object) {
    if (!object || !object->activeInHierarchy() || object->IsDestroyed()) return false;
    bool handled = false;
    for (Component* c : object->GetComponents<Component>()) {
        auto* h = dynamic_cast<IPointerEnterHandler*>(c);
        // Checked just before each call, so a handler that disables a later one keeps it from
        // running.
        if (!h || !c->isActiveAndEnabled()) continue;
        h->OnPointerEnter();
        handled = true;
    }
    return handled;
}

bool EventSystem::SendMessageUpwards(SceneObject* object, const std::string& name, const std::any& value) {
    bool taken = false;
    // A null object skips the loop and ends in the warning and false.
    for (Transform* t = object ? &object->transform() : nullptr; t; t = t->parent()) {
        for (Component* c : t->gameObject()->GetComponents<Component>()) {
            auto* r = dynamic_cast<IMessageReceiver*>(c);
            // Taking the message does not stop the climb: a parent's receiver still runs after its
            // child's took it.
            if (r && c->isActiveAndEnabled() && r->OnMessage(name, value)) taken = true;
        }
    }
    if (!taken) Debug::LogWarning("SendMessageUpwards " + name + " has no receiver");
    return taken;
}

} // namespace quokka::engine
