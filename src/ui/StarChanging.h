#pragma once
#include <array>

#include "engine/scene/Component.h"
#include "engine/scene/EventSystem.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"

namespace quokka::ui {

// The row of five stars: lights the stars up to the chosen grade and enables OK.
class StarChanging : public engine::Component, public engine::IMessageReceiver {
public:
    std::array<engine::Ref<engine::SceneObject>, 5> Stars;
    engine::Ref<engine::Button> OKBtn;
    int Grade = 0;

    void ChangeStar(int grade);
    bool OnMessage(const std::string& name, const std::any& value) override;

protected:
    void OnDisable() override;
};

} // namespace quokka::ui
