/*
 * Builds the message box under the canvas and hands its label, button and box to the component
 * that drives it.
 */
#include "app/PanelKit.h"
#include "app/PanelScenes.h"
#include "wallet/MessageBox.h"

namespace quokka::app {

using namespace engine;
using namespace kit;

SceneObject* BuildMessageBox(SceneObject* canvas) {
    SceneObject* root = Box("MessageBox", canvas, {}, {0, 0});
    // Kept inactive while it is put together, so the component does not become active before its
    // fields are set.
    root->SetActive(false);
    auto* messageBox = root->AddComponent<wallet::MessageBox>();
    SceneObject* box = Box("MessageBoxBox", root, {}, {800, 500});
    Picture("BoxBackground", box, {}, "system_box_bg");
    messageBox->contentText = Label("ContentText", box, {0, 60, 0});
    messageBox->closeBtn = CaptionedButton("CloseBtn", box, {0, -160, 0}, "OK");
    messageBox->mainObj = box;
    // Only the inner box starts hidden; the root is activated so the component can work.
    box->SetActive(false);
    root->SetActive(true);
    return root;
}

} // namespace quokka::app
