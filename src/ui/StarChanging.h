#pragma once
#include <array>

#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/UI.h"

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
