#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"

namespace quokka::productreward {

// A row of product tasks; its ok button is shown but never usable.
class TaskItem : public engine::Component {
public:
    int taskID = 0;
    engine::Ref<engine::Text> taskNameText, productNameText;
    engine::Ref<engine::SceneObject> finishObj, highlightObj;
    engine::Ref<engine::Button> okBtn;

    void UpdateTask(int tid);
};

} // namespace quokka::productreward
