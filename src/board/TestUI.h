/*
 * Holds optional references to the buttons and to btnRoot, which switchBtn shows or hides; Start
 * attaches the click handlers.
 */
#pragma once
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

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
