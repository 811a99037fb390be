#pragma once
#include <functional>
#include <string>

#include "engine/scene/Component.h"

namespace quokka::engine {
class SceneObject;
}

namespace quokka::foundation {

// Ends one event registration when its scene object is destroyed.
class EventRemover : public engine::Component {
public:
    EventRemover() = default;
    // A copied object was never registered: its remover guards nothing.
    EventRemover(const EventRemover& o) : Component(o), m_EventName(o.m_EventName) {}
    ~EventRemover() override;

    // Attaches a remover holding the registration's end to the object (none: nothing).
    static void Add(engine::SceneObject* go, const std::string& eventName, std::function<void()> func);

    std::string m_EventName;
    std::function<void()> func;

protected:
    void OnDestroy() override;

private:
    void Fire();
};

} // namespace quokka::foundation
