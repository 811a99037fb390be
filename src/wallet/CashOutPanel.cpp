#include "wallet/CashOutPanel.h"

#include <algorithm>

#include "core/Tuning.h"
#include "ui/AudioMgr.h"
#include "ui/LanguageCtrl.h"
#include "wallet/LocalWindfall.h"
#include "wallet/MoneyPanel.h"
#include "wallet/NumberFormat.h"

namespace quokka::wallet {

using namespace engine;

void CashOutPanel::Start() {
    if (closeBtn) {
        closeBtn->onClick.AddListener([this] { OnClosePanel(); });
        closeBtn->onClick.AddListener([] { ui::AudioMgr::CloseButtonClick(); });
    }
}

void CashOutPanel::UpdateUI(int showPart) {
    if (cashPart) cashPart->SetActive(false);
    if (coinPart) coinPart->SetActive(false);
    if (showPart == kCoinPart) {
        if (coinPart) coinPart->SetActive(true);
        FillCoin();
    } else if (showPart == kCashPart) {
        if (cashPart) cashPart->SetActive(true);
        FillCash();
    }
}

void CashOutPanel::FillCash() {
    float cash = LocalWindfall::Instance ? LocalWindfall::Instance->GetCash() : 0.0f;
    if (cashMaxText) cashMaxText->text = ui::LanguageCtrl::GetWordByKey(505);
    if (cashDescText) cashDescText->text = ui::LanguageCtrl::GetWordByKey(509);
    if (curCashText) {
        bool reais = ui::LanguageCtrl::GetCurLanguage() == ui::Portuguese;
        curCashText->text = reais ? "R$" + NumberFormat::Fixed2(cash * MoneyPanel::kReaisPerDollar)
                                  : "$" + NumberFormat::Fixed2(cash);
    }
    if (cashProgress)
        cashProgress->fillAmount = std::clamp(cash / core::Tuning::Get().cashTarget, 0.0f, 1.0f);
}

void CashOutPanel::FillCoin() {
    int coin = LocalWindfall::Instance ? LocalWindfall::Instance->GetCoin() : 0;
    if (coinMaxText) coinMaxText->text = ui::LanguageCtrl::GetWordByKey(506);
    if (coinDescText) coinDescText->text = ui::LanguageCtrl::GetWordByKey(507);
    if (curCoinText) curCoinText->text = NumberFormat::Grouped(coin);
    if (coinProgress)
        coinProgress->fillAmount = std::clamp(
            static_cast<float>(coin) / static_cast<float>(core::Tuning::Get().coinTarget), 0.0f, 1.0f);
}

void CashOutPanel::OnClosePanel() {
    gameObject()->SetActive(false);
}

} // namespace quokka::wallet
