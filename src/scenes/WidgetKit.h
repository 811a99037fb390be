#pragma once
// Builders for the widget trees the scenes make in code. Every builder takes the object's
// name and parent first, then what it shows (text, sprite, caption, size), then where it
// stands: a widget by its anchored position in its parent's box, last and optional.
#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "scenes/SceneNames.h"
#include "scenes/Words.h"

namespace quokka::scenes::kit {

// A plain object without a layout box: a board part, a group of widgets, an effect.
inline engine::SceneObject* Object(const std::string& name, engine::SceneObject* parent,
                                   engine::Vec3 at = {}) {
    engine::SceneObject* o = engine::SceneObject::Create(name, parent);
    o->transform().SetLocalPosition(at);
    return o;
}

// An object with a layout box of the default size.
inline engine::SceneObject* Node(const std::string& name, engine::SceneObject* parent, engine::Vec2 at = {}) {
    engine::SceneObject* o = engine::SceneObject::Create(name, parent);
    o->AddComponent<engine::RectTransform>()->SetAnchoredPosition(at);
    return o;
}

// An object with a layout box of the size; one of the canvas's size covers the screen.
inline engine::SceneObject* Box(const std::string& name, engine::SceneObject* parent, engine::Vec2 size,
                                engine::Vec2 at = {}) {
    engine::SceneObject* o = Node(name, parent, at);
    o->GetComponent<engine::RectTransform>()->sizeDelta = size;
    return o;
}

template <class T> T* Widget(const std::string& name, engine::SceneObject* parent, engine::Vec2 at = {}) {
    return Node(name, parent, at)->AddComponent<T>();
}

// A text bound to its word key when it is one of the program's captions.
inline engine::Text* Label(const std::string& name, engine::SceneObject* parent, const std::string& text,
                           engine::Vec2 at = {}) {
    auto* t = Widget<engine::Text>(name, parent, at);
    t->text = text;
    words::Localise(t);
    return t;
}

inline engine::Image* Picture(const std::string& name, engine::SceneObject* parent, const std::string& sprite,
                              engine::Vec2 at = {}) {
    auto* i = Widget<engine::Image>(name, parent, at);
    i->sprite = sprite;
    return i;
}

// A button's caption: a text named names::kCaption under it. A panel that fills the text
// in later (the wallet's counters) adds it empty.
inline engine::Text* Caption(engine::Button* button, const std::string& text) {
    return Label(names::kCaption, button->gameObject(), text);
}

// A button with a picture behind it and its caption; an empty caption makes no text (the
// button's own labels say what it does, or the panel adds its caption later).
inline engine::Button* CaptionButton(const std::string& name, engine::SceneObject* parent,
                                     const std::string& caption, engine::Vec2 at = {}) {
    auto* b = Widget<engine::Button>(name, parent, at);
    b->gameObject()->AddComponent<engine::Image>();
    if (!caption.empty()) Caption(b, caption);
    return b;
}

} // namespace quokka::scenes::kit
