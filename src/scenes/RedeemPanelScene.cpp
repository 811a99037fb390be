#include "scenes/PanelKit.h"
#include "scenes/PanelScenes.h"
#include "wallet/RedeemPanel.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

SceneObject* BuildRedeemPanel(SceneObject* canvas) {
    SceneObject* root = Box("RedeemPanel", canvas, {}, {1080, 1920});
    root->SetActive(false);
    auto* panel = root->AddComponent<wallet::RedeemPanel>();
    Picture("Background", root, {}, "redeem_panel_bg");
    Label("Title", root, {0, 700, 0}, "Redeem");
    panel->coinProgressText = Label("CoinProgressText", root, {0, 300, 0});
    panel->coinBtn = CaptionedButton("CoinBtn", root, {0, 160, 0}, "Redeem coins");
    panel->cashProgressText = Label("CashProgressText", root, {0, -150, 0});
    panel->cashBtn = CaptionedButton("CashBtn", root, {0, -290, 0}, "Cash out");
    panel->closeBtn = CaptionedButton("CloseBtn", root, {430, 820, 0}, "Close");
    return root;
}

} // namespace quokka::scenes
