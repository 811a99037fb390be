#include "scenes/PanelScenes.h"
#include "scenes/WidgetKit.h"
#include "wallet/NetErrorPanel.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

SceneObject* BuildNetErrorPanel(SceneObject* canvas) {
    // The holder stays active so the box can be opened from anywhere; the box is hidden.
    SceneObject* root = Box(names::kNetErrorPanel, canvas, {0, 0});
    root->SetActive(false);
    auto* panel = root->AddComponent<wallet::NetErrorPanel>();
    SceneObject* box = Box("NetErrorBox", root, {800, 500});
    // The shade over the screen behind the box takes the taps meant for what is under it.
    Box("Shade", box, {1080, 1920})->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
    Picture("BoxBackground", box, "system_box_bg");
    Label("NetErrorText", box, "No network connection or no video right now. Please try again later.",
          {0, 60});
    panel->closeBtn = CaptionButton(names::kCloseButton, box, "OK", {0, -160});
    panel->mainObj = box;
    box->SetActive(false);
    root->SetActive(true);
    return root;
}

} // namespace quokka::scenes
