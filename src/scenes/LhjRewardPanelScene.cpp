#include "scenes/PanelKit.h"
#include "scenes/PanelScenes.h"
#include "slots/LhjRewardPanel.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

SceneObject* BuildLhjRewardPanel(SceneObject* canvas) {
    SceneObject* root = Box("LhjRewardPanel", canvas, {}, {1080, 1920});
    root->SetActive(false);
    auto* panel = root->AddComponent<slots::LhjRewardPanel>();
    Picture("Background", root, {}, "slot_chance_panel_bg");

    panel->Mask = Child("Mask", root, {0, 150, 0});
    Label("MaskText", panel->Mask, {}, "?");
    panel->ChancePart = Child("ChancePart", root, {0, 150, 0});
    panel->ChanceText = Label("ChanceText", panel->ChancePart, {0, 60, 0});
    panel->ChanceTipText = Label("ChanceTipText", panel->ChancePart, {0, -40, 0});
    panel->videoBtn =
        CaptionedButton("VideoBtn", panel->ChancePart, {0, -220, 0}, "Watch a video for more spins");
    panel->video2Btn = CaptionedButton("Video2Btn", panel->ChancePart, {0, -360, 0}, "More spins");
    panel->ChancePart->SetActive(false);

    panel->noBtn = CaptionedButton("NoBtn", root, {0, -600, 0}, "No, thanks");
    panel->closeBtn = CaptionedButton("CloseBtn", root, {430, 820, 0}, "Close");
    return root;
}

} // namespace quokka::scenes
