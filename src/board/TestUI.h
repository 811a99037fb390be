/*
 * Declares a component that holds references to five buttons and a root object, and does its setup
 * in Start.
 */
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"

namespace quokka::board {

// The debug panel's shortcuts.
class TestUI : public engine::Component {
public:
    engine::Ref<engine::Button> switchBtn, okBtn, testBtn1, addexp, addCash;
    engine::Ref<engine::SceneObject> btnRoot;

protected:
    void Start() override;
};

} // namespace quokka::board
