#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace quokka::ui {

// A picture with one sprite per language, indexed by language code.
class LanguageImage : public engine::Component {
public:
    static constexpr float kMaxWidth = 1000;
    std::vector<std::string> sprArray;

    static std::vector<engine::Ref<LanguageImage>>& imageObjList();
    // Drops entries of destroyed widgets, then refreshes the rest, last first.
    static void ResetAll();
    // The current language's sprite at its native size, no wider than 1000 (aspect kept).
    void ResetImage();

protected:
    void Start() override;
};

} // namespace quokka::ui
