#pragma once
#include <string>
#include <vector>

#include "core/GameObjContainer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/UI.h"

namespace quokka::ui {

// The language selection panel: an item for English and one for Portuguese.
class LanguagePanel : public engine::Component {
public:
    engine::Ref<engine::Button> closeBtn;
    // Child 0 is the English item, child 1 the Portuguese one; each has a Button,
    // an Image and a GameObjContainer (mark, single-line label, two-line label lines).
    engine::Ref<engine::SceneObject> gridTrans;
    std::string selectedSprite;
    std::string unselectedSprite;
    std::vector<engine::Ref<core::GameObjContainer>> itemObjList;
    // Language n shows the words startLanguageKey + 2n and + 2n + 1.
    int startLanguageKey = 409;

    void OnSelectItem(int index);
    void OnClosePanel();
    void UpdateUI();
    void UpdateItem(core::GameObjContainer* itemObj, int gameLanguage);

protected:
    void Awake() override;
    void Start() override;
};

} // namespace quokka::ui
