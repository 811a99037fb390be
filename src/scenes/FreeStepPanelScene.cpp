/*
 * Builds the hidden free-step panel: a three-column card machine, a loading notice, the ad buttons
 * and a result box. The card sprite names go into the machine first, then each column is built and
 * added to it, and the finished machine is handed to the panel. Columns and reward effects are
 * matched by position, so both lists have to grow in the same order.
 */
#include <string>

#include "scenes/PanelScenes.h"
#include "scenes/WidgetKit.h"
#include "slots/FreeStepPanel.h"
#include "slots/NewColumn.h"
#include "slots/NewSlotMachine.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

namespace {
// Serves as both the column window's height and the column's spaceWidth. Changing one use without
// the other would break the match between the window and the card spacing.
constexpr float kCardSpace = 150;
constexpr int kCards = 6;

// The index is appended without padding: "pt" and 3 give "free_step_card_pt_3".
std::string CardSprite(const char* language, int index) {
    return std::string("free_step_card_") + language + "_" + std::to_string(index);
}
} // namespace

SceneObject* BuildFreeStepPanel(SceneObject* canvas) {
    SceneObject* root = Box(names::kFreeStepPanel, canvas, {1080, 1920});
    root->SetActive(false);
    auto* panel = root->AddComponent<slots::FreeStepPanel>();
    Picture("Background", root, "free_step_panel_bg");
    panel->remainText = Label("RemainText", root, "", {0, 420});

    SceneObject* machineObj = Box("FreeStepMachine", root, {660, 300}, {0, 120});
    auto* machine = machineObj->AddComponent<slots::NewSlotMachine>();
    for (int i = 0; i < kCards; ++i) {
        for (const char* language : {"en", "pt"})
            Image::RegisterSpriteSize(CardSprite(language, i), {180, 140});
        // Both lists grow together, so entry i carries the same card number in either language.
        machine->itemSprsEnglish.push_back(CardSprite("en", i));
        machine->itemSprsPortuguese.push_back(CardSprite("pt", i));
    }
    for (int id = 0; id < 3; ++id) {
        // The column's box is its mask: one card high, the strip rolls through it.
        SceneObject* colObj =
            Box("Column" + std::to_string(id), machineObj, {200, kCardSpace}, {-220.0f + 220.0f * id, 0});
        // With 220 between centres, the columns stand at x -220, 0 and 220; at 200 wide they leave
        // gaps of 20 and fit the 660 wide machine.
        auto* column = colObj->AddComponent<slots::NewColumn>();
        column->id = id;
        column->spaceWidth = kCardSpace;
        column->startX = 0;
        column->cardRoot = Object("CardRoot", colObj);
        // The template is a sibling of CardRoot, not one of its children.
        column->cardImage = Picture("CardTemplate", colObj, CardSprite("en", 0));
        machine->columns.emplace_back(column);
        SceneObject* effect = Object("RewardEffect" + std::to_string(id), colObj);
        effect->SetActive(false);
        machine->rewardItemEffect.emplace_back(effect);
    }
    panel->spinGame = machine;

    panel->loadingObj = Object("Loading", root, {0, -250, 0});
    Label("LoadingText", panel->loadingObj, "Loading video...");
    // Stands at the same spot as Loading, so the two overlap when both are active. The two ad
    // buttons hang under it and are shown or hidden with it.
    panel->finishObj = Object("Ready", root, {0, -250, 0});
    panel->adBtn = CaptionButton(names::kAdButton, panel->finishObj, "Watch a video for free balls", {0, 0});
    panel->adBtn2 = CaptionButton("AdBtn2", panel->finishObj, "Free balls", {0, -140});
    panel->closeBtn = CaptionButton(names::kCloseButton, root, "Close", {430, 820});

    // Added after the other widgets so it sits over them, with its own switch separate from the
    // root's.
    SceneObject* result = Box("GetReward", root, {700, 600});
    panel->getRewardObj = result;
    Picture("GetRewardBox", result, "free_step_result_bg");
    panel->stepText = Label(names::kStepText, result, "", {0, 60});
    panel->closeBtn2 = CaptionButton("CloseBtn2", result, "Collect", {0, -200});
    result->SetActive(false);
    return root;
}

} // namespace quokka::scenes
