/*
 * Each helper rests on a simpler one: Child creates and places an object, Box and Widget add a
 * layout box to it, and the text, picture and button helpers go through Widget. They return the
 * object or component just made, so a caller can go on setting it up or store it in a panel's
 * field. Where a helper takes both, the position comes before the size, text or sprite.
 */
#pragma once
// Small builders for panel trees made in code: named objects, widgets with their
// layout box, and buttons whose caption is a text under them.
#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "scenes/Words.h"

namespace quokka::scenes::kit {

// The position is local to the parent, so leaving it out puts the object at the parent's origin.
inline engine::SceneObject* Child(const std::string& name, engine::SceneObject* parent,
                                  engine::Vec3 at = {}) {
    engine::SceneObject* o = engine::SceneObject::Create(name, parent);
    o->transform().SetLocalPosition(at);
    return o;
}

// An object with a layout box of the size.
inline engine::SceneObject* Box(const std::string& name, engine::SceneObject* parent, engine::Vec3 at,
                                engine::Vec2 size) {
    engine::SceneObject* o = Child(name, parent, at);
    o->AddComponent<engine::RectTransform>()->sizeDelta = size;
    return o;
}

// Returns the component, not the object, which callers reach through gameObject(). The layout box
// is added first and keeps its default size.
template <class T> T* Widget(const std::string& name, engine::SceneObject* parent, engine::Vec3 at = {}) {
    engine::SceneObject* o = Child(name, parent, at);
    o->AddComponent<engine::RectTransform>();
    return o->AddComponent<T>();
}

// The text is set before Localise receives the component, so that call can see the source string.
inline engine::Text* Label(const std::string& name, engine::SceneObject* parent, engine::Vec3 at,
                           const std::string& text = {}) {
    auto* t = Widget<engine::Text>(name, parent, at);
    t->text = text;
    words::Localise(t);
    return t;
}

// The image shares the button's object while the caption is a child at its origin, so moving or
// hiding the button takes the caption along. Being made by Label, the caption is passed to
// Localise too.
inline engine::Button* CaptionedButton(const std::string& name, engine::SceneObject* parent, engine::Vec3 at,
                                       const std::string& caption) {
    auto* b = Widget<engine::Button>(name, parent, at);
    b->gameObject()->AddComponent<engine::Image>();
    Label("Caption", b->gameObject(), {}, caption);
    return b;
}

// Sets just the sprite name; the size is left to the caller.
inline engine::Image* Picture(const std::string& name, engine::SceneObject* parent, engine::Vec3 at,
                              const std::string& sprite) {
    auto* i = Widget<engine::Image>(name, parent, at);
    i->sprite = sprite;
    return i;
}

} // namespace quokka::scenes::kit
