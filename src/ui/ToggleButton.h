#pragma once
#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"

namespace quokka::ui {

// A two-state switch drawn by showing one of two objects.
class ToggleButton : public engine::Component {
public:
    engine::Ref<engine::Button> clickBtn;
    engine::Ref<engine::SceneObject> selObj;
    engine::Ref<engine::SceneObject> unSelObj;
    bool isSelected = false;
    // Runs after every tap.
    std::function<void()> ClickCallBack;

    // Sets the state and redraws without running the callback.
    void SetSelected(bool bSelected);
    bool IsSelected() const { return isSelected; }
    void SetCallBack(std::function<void()> cb) { ClickCallBack = std::move(cb); }
    void OnClickToggle();

protected:
    void Start() override;

private:
    void Redraw();
};

} // namespace quokka::ui
