/*
 * Builds the language panel: a close button and a grid of two items, one for each language. Each
 * item is itself the button and carries a GameObjContainer listing its parts, so the panel can
 * reach them through the grid without a field for each. The order of the items and the order of
 * parts within an item both carry meaning.
 */
#include "scenes/LanguagePanelScene.h"

#include "core/GameObjContainer.h"
#include "scenes/WidgetKit.h"
#include "ui/LanguagePanel.h"

namespace quokka::scenes {
using namespace quokka::engine;
using namespace kit;

engine::SceneObject* BuildLanguagePanel(SceneObject* canvas) {
    SceneObject* root = Box(names::kLanguagePanel, canvas, {1080, 1920});
    auto* panel = root->AddComponent<ui::LanguagePanel>();
    panel->selectedSprite = "language_item_on";
    panel->unselectedSprite = "language_item_off";
    panel->closeBtn = CaptionButton(names::kCloseButton, root, "Close", {440, 700});
    SceneObject* grid = Node("Grid", root);
    panel->gridTrans = grid;
    // English first, Portuguese second: the order the panel expects.
    const char* items[] = {"EnglishItem", "PortugueseItem"};
    for (int i = 0; i < 2; ++i) {
        // The first item lands at y 150 and the second at -150.
        SceneObject* item = Node(items[i], grid, {0, 150.0f - 300.0f * static_cast<float>(i)});
        item->AddComponent<Button>();
        item->AddComponent<Image>();
        auto* parts = item->AddComponent<core::GameObjContainer>();
        SceneObject* mark = Picture("Mark", item, "language_mark", {-300, 0})->gameObject();
        // The list is positional: 0 is the mark, 1 the label, 2 and 3 the two lines. Inserting a
        // part earlier would shift the later indices.
        parts->GameObjList.emplace_back(mark);
        parts->GameObjList.emplace_back(Label("Label", item, "")->gameObject());
        parts->GameObjList.emplace_back(Label("Line1", item, "", {0, 30})->gameObject());
        parts->GameObjList.emplace_back(Label("Line2", item, "", {0, -30})->gameObject());
    }
    root->SetActive(false);
    return root;
}

} // namespace quokka::scenes
