/*
 * Builds the hidden slot reward panel, whose middle shows either a "?" cover or the chance
 * section. Both stand at the same spot; the cover starts active and the chance section off, so the
 * panel first appears with the chance concealed.
 */
#include "scenes/PanelScenes.h"
#include "scenes/WidgetKit.h"
#include "slots/LhjRewardPanel.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

SceneObject* BuildLhjRewardPanel(SceneObject* canvas) {
    SceneObject* root = Box(names::kLhjRewardPanel, canvas, {1080, 1920});
    root->SetActive(false);
    auto* panel = root->AddComponent<slots::LhjRewardPanel>();
    Picture("Background", root, "slot_chance_panel_bg");

    panel->Mask = Object("Mask", root, {0, 150, 0});
    Label("MaskText", panel->Mask, "?");
    panel->ChancePart = Object("ChancePart", root, {0, 150, 0});
    panel->ChanceText = Label("ChanceText", panel->ChancePart, "", {0, 60});
    panel->ChanceTipText = Label("ChanceTipText", panel->ChancePart, "", {0, -40});
    // Positions are relative to ChancePart, which stands at y 150: this button ends up at -70 on
    // the panel and the next at -210.
    panel->videoBtn =
        CaptionButton(names::kVideoButton, panel->ChancePart, "Watch a video for more spins", {0, -220});
    panel->video2Btn = CaptionButton("Video2Btn", panel->ChancePart, "More spins", {0, -360});
    panel->ChancePart->SetActive(false);

    // Both exits hang on the root, so they stay available whichever middle part is showing.
    panel->noBtn = CaptionButton(names::kNoButton, root, "No, thanks", {0, -600});
    panel->closeBtn = CaptionButton(names::kCloseButton, root, "Close", {430, 820});
    return root;
}

} // namespace quokka::scenes
