/*
 * Builds the cash-out panel under the canvas and passes its widgets to the CashOutPanel component
 * through that component's fields. The cash and coin sections share one layout and one position,
 * and both start switched off. Activating the returned root alone therefore shows just the
 * background and the close button.
 */
#include "scenes/PanelScenes.h"
#include "scenes/WidgetKit.h"
#include "wallet/CashOutPanel.h"

namespace quokka::scenes {

using namespace engine;
using namespace kit;

namespace {
Image* ProgressBar(const std::string& name, SceneObject* parent, Vec2 at) {
    Image* bar = Picture(name, parent, "progress_bar_fill", at);
    // A Filled image draws the fillAmount share of its sprite, so 0 starts the bar empty and 0.5
    // would show half.
    bar->type = Image::Type::Filled;
    bar->fillAmount = 0;
    return bar;
}
} // namespace

SceneObject* BuildCashOutPanel(SceneObject* canvas) {
    SceneObject* root = Box(names::kCashOutPanel, canvas, {1080, 1920});
    // Goes inactive before the component is added and stays so, which means the fields below are
    // filled while the panel is off.
    root->SetActive(false);
    auto* panel = root->AddComponent<wallet::CashOutPanel>();
    Picture("Background", root, "cash_out_panel_bg");

    panel->cashPart = Object("CashPart", root);
    panel->cashMaxText = Label("CashMaxText", panel->cashPart, "", {0, 400});
    panel->cashDescText = Label("CashDescText", panel->cashPart, "", {0, 300});
    panel->curCashText = Label("CurCashText", panel->cashPart, "", {0, 100});
    panel->cashProgress = ProgressBar("CashProgress", panel->cashPart, {0, 0});
    panel->cashPart->SetActive(false);

    panel->coinPart = Object("CoinPart", root);
    panel->coinMaxText = Label("CoinMaxText", panel->coinPart, "", {0, 400});
    panel->coinDescText = Label("CoinDescText", panel->coinPart, "", {0, 300});
    panel->curCoinText = Label("CurCoinText", panel->coinPart, "", {0, 100});
    panel->coinProgress = ProgressBar("CoinProgress", panel->coinPart, {0, 0});
    panel->coinPart->SetActive(false);

    panel->closeBtn = CaptionButton(names::kCloseButton, root, "Close", {430, 820});
    return root;
}

} // namespace quokka::scenes
