/*
 * Builds the money panel with its coin and cash counters and the two templates for labels that fly
 * over the board. The root is switched off while its fields are filled and switched on at the end,
 * so unlike a panel opened on demand it is active once built.
 */
#include "core/GameObjContainer.h"
#include "scenes/PanelScenes.h"
#include "scenes/WidgetKit.h"
#include "wallet/MoneyPanel.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

namespace {
// A flying label: its text (entry 0) and its icon (entry 1).
SceneObject* FlyTemplate(const std::string& name, SceneObject* parent, const std::string& icon) {
    // The container's order is the contract here: text first, icon second, the same for both
    // templates.
    SceneObject* label = Box(name, parent, {200, 60});
    auto* parts = label->AddComponent<core::GameObjContainer>();
    parts->GameObjList.emplace_back(Label("FlyText", label, "", {30, 0})->gameObject());
    parts->GameObjList.emplace_back(Picture("FlyIcon", label, icon)->gameObject());
    return label;
}
} // namespace

// Centred at (-300, 860) and 480 by 200 in size, the box spans x from -540 to -60 and y from 760
// to 960, flush with the corner.
SceneObject* BuildMoneyPanel(SceneObject* canvas) {
    // The top left corner of the 1080 by 1920 canvas.
    SceneObject* root = Box(names::kMoneyPanel, canvas, {480, 200}, {-300, 860});
    root->SetActive(false);
    auto* panel = root->AddComponent<wallet::MoneyPanel>();

    panel->coinBtn = CaptionButton(names::kCoinButton, root, "", {0, 40});
    panel->coinText = Caption(panel->coinBtn, "");
    // The icon is a child of the button and moves with it, so this position follows the counter.
    panel->coinBtnPos =
        Picture("CoinIcon", panel->coinBtn->gameObject(), "icon_coin", {-140, 0})->gameObject();
    panel->cashBtn = CaptionButton("CashBtn", root, "", {0, -60});
    panel->cashText = Caption(panel->cashBtn, "");
    panel->cashBtnPos =
        Picture("CashIcon", panel->cashBtn->gameObject(), "icon_cash", {-140, 0})->gameObject();

    // Labels fly above the board, over the whole canvas.
    SceneObject* flyLayer = Box(names::kFlyLayer, root, {0, 0});
    // The unnumbered field holds the cash label and the one ending in 2 the coin label; swapping
    // them would fly the wrong icon.
    panel->flyCloneEffect = FlyTemplate("FlyCash", flyLayer, "icon_cash");
    panel->flyCloneEffect2 = FlyTemplate("FlyCoin", flyLayer, "icon_coin");
    root->SetActive(true);
    return root;
}

} // namespace quokka::scenes
