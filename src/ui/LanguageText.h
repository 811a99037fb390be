#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace quokka::ui {

// A text widget (or 3D text mesh) that shows one word key in the current language.
class LanguageText : public engine::Component {
public:
    int key = 0;
    std::string content;

    // Every registered text, in registration order; entries of destroyed widgets stay until ResetAll.
    static std::vector<engine::Ref<LanguageText>>& textObjList();
    // Drops entries of destroyed widgets, then refreshes the rest, last first.
    static void ResetAll();
    void ResetText();

protected:
    void Start() override;
};

} // namespace quokka::ui
