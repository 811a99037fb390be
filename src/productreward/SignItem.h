#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Media.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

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
