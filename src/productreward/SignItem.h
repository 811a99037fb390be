#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Media.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"

namespace quokka::productreward {

// One day of the sign-in row.
class SignItem : public engine::Component {
public:
    int signIndex = 0;
    engine::Ref<engine::SceneObject> finishObj;
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Animator> iconAni;
    engine::Ref<engine::Text> indexText, nameText;
    // Icons: 0 for product 7, 1 for product 3, 2 for the rest.
    std::vector<std::string> itemSprList;

    void UpdateUI(int index);
};

} // namespace quokka::productreward
