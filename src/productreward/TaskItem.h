#pragma once
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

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
