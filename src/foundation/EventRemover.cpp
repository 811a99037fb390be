#include "foundation/EventRemover.h"

#include "engine/scene/SceneObject.h"

namespace quokka::foundation {

void EventRemover::Add(engine::SceneObject* go, const std::string& eventName, std::function<void()> func) {
    if (!go) return;
    auto* remover = go->AddComponent<EventRemover>();
    remover->m_EventName = eventName;
    remover->func = std::move(func);
}

void EventRemover::Fire() {
    if (!func) return;
    auto f = std::move(func);
    func = nullptr;
    f();
}

void EventRemover::OnDestroy() {
    Fire();
}

// An object that never became active gets no OnDestroy; its registration still ends.
EventRemover::~EventRemover() {
    Fire();
}

} // namespace quokka::foundation
