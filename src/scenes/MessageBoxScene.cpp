#include "scenes/PanelScenes.h"
#include "scenes/WidgetKit.h"
#include "wallet/MessageBox.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

SceneObject* BuildMessageBox(SceneObject* canvas) {
    SceneObject* root = Box(names::kMessageBox, canvas, {0, 0});
    root->SetActive(false);
    auto* messageBox = root->AddComponent<wallet::MessageBox>();
    SceneObject* box = Box("MessageBoxBox", root, {800, 500});
    // The shade over the screen behind the box takes the taps meant for what is under it.
    Box("Shade", box, {1080, 1920})->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
    Picture("BoxBackground", box, "system_box_bg");
    messageBox->contentText = Label("ContentText", box, "", {0, 60});
    messageBox->closeBtn = CaptionButton(names::kCloseButton, box, "OK", {0, -160});
    messageBox->mainObj = box;
    box->SetActive(false);
    root->SetActive(true);
    return root;
}

} // namespace quokka::scenes
