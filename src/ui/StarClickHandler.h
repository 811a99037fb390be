#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/EventSystem.h"

namespace quokka::ui {

// One star of the rating row: a pointer or finger entering it asks the row for its grade.
class StarClickHandler : public engine::Component, public engine::IPointerEnterHandler {
public:
    int Grade = 0;
    void OnPointerEnter() override;
};

} // namespace quokka::ui
