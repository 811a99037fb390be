/*
 * Builds the redeem panel, hidden from the start, with a progress text and a button each for coins
 * and cash, and hands these widgets to the RedeemPanel on its root.
 */
#include "scenes/PanelScenes.h"
#include "scenes/WidgetKit.h"
#include "wallet/RedeemPanel.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

SceneObject* BuildRedeemPanel(SceneObject* canvas) {
    SceneObject* root = Box(names::kRedeemPanel, canvas, {1080, 1920});
    root->SetActive(false);
    auto* panel = root->AddComponent<wallet::RedeemPanel>();
    Picture("Background", root, "redeem_panel_bg");
    Label("Title", root, "Redeem", {0, 700});
    // Starts empty, and an empty text matches no caption key, so no LanguageText is attached to
    // it.
    panel->coinProgressText = Label("CoinProgressText", root, "", {0, 300});
    panel->coinBtn = CaptionButton("CoinBtn", root, "Redeem coins", {0, 160});
    panel->cashProgressText = Label("CashProgressText", root, "", {0, -150});
    panel->cashBtn = CaptionButton("CashBtn", root, "Cash out", {0, -290});
    panel->closeBtn = CaptionButton(names::kCloseButton, root, "Close", {430, 820});
    return root;
}

} // namespace quokka::scenes
