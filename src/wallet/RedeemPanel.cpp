#include "wallet/RedeemPanel.h"

#include <fmt/format.h>

#include "core/GameMain.h"
#include "core/Tuning.h"
#include "engine/scene/SceneObject.h"
#include "ui/AudioMgr.h"
#include "ui/LanguageCtrl.h"
#include "ui/MainMenu.h"
#include "wallet/LocalWindfall.h"
#include "wallet/MoneyPanel.h"
#include "wallet/NumberFormat.h"
#include "wallet/WindfallHelper.h"

namespace quokka::wallet {

using namespace engine;

void RedeemPanel::Start() {
    if (closeBtn) {
        closeBtn->onClick.AddListener([this] { OnClosePanel(); });
        closeBtn->onClick.AddListener([] { ui::AudioMgr::CloseButtonClick(); });
    }
    if (coinBtn) {
        coinBtn->onClick.AddListener([this] { OnCoinBtn(); });
        coinBtn->onClick.AddListener([] { ui::AudioMgr::NormalButtonClick(); });
    }
    if (cashBtn) {
        cashBtn->onClick.AddListener([this] { OnCashBtn(); });
        cashBtn->onClick.AddListener([] { ui::AudioMgr::NormalButtonClick(); });
    }
}

void RedeemPanel::UpdateUI() {
    LocalWindfall* wallet = LocalWindfall::Instance;
    int coin = wallet ? wallet->GetCoin() : 0;
    float cash = WindfallHelper::GetLocalMoney(wallet ? wallet->GetCash() : 0.0f);
    if (coinProgressText)
        coinProgressText->text =
            NumberFormat::Grouped(coin) + "/" + NumberFormat::Grouped(core::Tuning::Get().coinTarget);
    if (cashProgressText) {
        bool reais = ui::LanguageCtrl::GetCurLanguage() == ui::Portuguese;
        const float target = core::Tuning::Get().cashTarget;
        cashProgressText->text = reais ? NumberFormat::Fixed2(cash * MoneyPanel::kReaisPerDollar) +
                                             fmt::format("/{:g}", target * MoneyPanel::kReaisPerDollar)
                                       : NumberFormat::Fixed2(cash) + fmt::format("/{:g}", target);
    }
}

void RedeemPanel::OnClosePanel() {
    gameObject()->SetActive(false);
    if (ui::MainMenu::sInstance) ui::MainMenu::sInstance->OnCloseUIPanel();
}

// The statistics value and the panel type run opposite ways: coins report "1" but open type 2,
// cash reports "2" but opens type 1.
void RedeemPanel::OnCoinBtn() {
    core::GameMain::Upload103("push_cashout_click", "1", "", "");
    if (ui::MainMenu::sInstance) ui::MainMenu::sInstance->ShowCashOutPanel(2);
}

void RedeemPanel::OnCashBtn() {
    core::GameMain::Upload103("push_cashout_click", "2", "", "");
    if (ui::MainMenu::sInstance) ui::MainMenu::sInstance->ShowCashOutPanel(1);
}

void RedeemPanel::OnFakeOpenWindfall() {
    core::GameMain::Upload103("push_cashout_click", "3", "", "");
}

} // namespace quokka::wallet
