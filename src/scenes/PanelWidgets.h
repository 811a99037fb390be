/*
 * These helpers build on one another: Node makes an object with a layout box, Widget puts a
 * component on such a node, and Label and CaptionButton are widgets with their content filled in.
 * Each returns a pointer to what it made, so the caller can set more fields on it or use its
 * object as the next parent.
 */
#pragma once
// Small builders for the panels' widget trees.
#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"
#include "scenes/Words.h"

namespace quokka::scenes::widgets {

inline engine::SceneObject* Node(const std::string& name, engine::SceneObject* parent, engine::Vec2 at = {}) {
    engine::SceneObject* o = engine::SceneObject::Create(name, parent);
    o->AddComponent<engine::RectTransform>()->SetAnchoredPosition(at);
    return o;
}

template <class T> T* Widget(const std::string& name, engine::SceneObject* parent, engine::Vec2 at = {}) {
    return Node(name, parent, at)->AddComponent<T>();
}

inline engine::Text* Label(const std::string& name, engine::SceneObject* parent, const std::string& text,
                           engine::Vec2 at = {}) {
    auto* t = Widget<engine::Text>(name, parent, at);
    t->text = text;
    // Must follow the line that sets the text, because the word key is found from the caption
    // itself.
    words::Localise(t);
    return t;
}

// A button with its caption in a text under it.
inline engine::Button* CaptionButton(const std::string& name, engine::SceneObject* parent,
                                     const std::string& caption, engine::Vec2 at = {}) {
    auto* b = Widget<engine::Button>(name, parent, at);
    b->gameObject()->AddComponent<engine::Image>();
    if (!caption.empty()) Label(name + "Text", b->gameObject(), caption);
    return b;
}

} // namespace quokka::scenes::widgets
