#pragma once
#include <any>
#include <string>

namespace quokka::engine {

class SceneObject;

// A component that reacts when a pointer (or a finger) enters its object.
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter() = 0;
};

// A component that answers messages sent by name.
class IMessageReceiver {
public:
    virtual ~IMessageReceiver() = default;
    // True when the component has an operation of that name (and ran it).
    virtual bool OnMessage(const std::string& name, const std::any& value) = 0;
};

// Pointer events from the front end, and messages by name along the hierarchy.
class EventSystem {
public:
    // The pointer entered the object: its active and enabled handlers run. False when none did.
    static bool PointerEnter(SceneObject* object);
    // Delivers the message to every active and enabled receiver of the object and of its
    // ancestors, nearest first. False (and a warning) when nobody took it.
    static bool SendMessageUpwards(SceneObject* object, const std::string& name, const std::any& value = {});
};

} // namespace quokka::engine
