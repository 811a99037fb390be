/*
 * Builds the hidden reward panel: four stacked reward pictures, two effect objects, an amount text
 * and a collect button, all handed to the ShowRewardPanel on its root. Pictures and effects are
 * also switched off one by one, so showing the root alone reveals none of them.
 */
#include "scenes/PanelScenes.h"
#include "scenes/WidgetKit.h"
#include "slots/ShowRewardPanel.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

SceneObject* BuildShowRewardPanel(SceneObject* canvas) {
    SceneObject* root = Box(names::kShowRewardPanel, canvas, {1080, 1920});
    root->SetActive(false);
    auto* panel = root->AddComponent<slots::ShowRewardPanel>();
    Picture("Background", root, "reward_panel_bg");
    const char* pictures[] = {"reward_cash", "reward_coins", "reward_other", "reward_cash_balls"};
    // The order of the array fixes the index in rewardPartList: 0 cash, 1 coins, 2 other, 3 cash
    // balls. The count of 4 must follow the array's length.
    for (int i = 0; i < 4; ++i) {
        Image* picture = Picture("RewardPart" + std::to_string(i), root, pictures[i], {0, 200});
        picture->gameObject()->SetActive(false);
        panel->rewardPartList.emplace_back(picture->gameObject());
    }
    panel->startEffect = Object("StartEffect", root, {0, 200, 0});
    panel->dogEffect = Object("DogEffect", root, {0, 200, 0});
    panel->startEffect->SetActive(false);
    panel->dogEffect->SetActive(false);
    panel->rewardText = Label("RewardText", root, "", {0, -40});
    // Tapping anywhere collects: the whole panel is the button.
    panel->clickBtn = CaptionButton(names::kCloseButton, root, "Collect", {0, -300});
    return root;
}

} // namespace quokka::scenes
