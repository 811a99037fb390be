#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/UI.h"

namespace quokka::wallet {

// Progress of both balances towards their cash-out targets, with the buttons
// that open the cash-out screen.
class RedeemPanel : public engine::Component {
public:
    engine::Ref<engine::Button> closeBtn, coinBtn, cashBtn;
    engine::Ref<engine::Text> coinProgressText, cashProgressText;

    // Fills the panel; called each time it opens.
    void UpdateUI();
    void OnClosePanel();
    void OnCoinBtn();
    void OnCashBtn();
    // A statistics-only entry kept for a windfall button the scene does not have.
    void OnFakeOpenWindfall();

protected:
    void Start() override;
};

} // namespace quokka::wallet
