#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"

namespace quokka::wallet {

// The cash-out screen: the cash part or the coin part, each with its progress
// towards the target.
class CashOutPanel : public engine::Component {
public:
    static constexpr int kCashPart = 1, kCoinPart = 2;

    engine::Ref<engine::Button> closeBtn;
    engine::Ref<engine::SceneObject> cashPart, coinPart;
    engine::Ref<engine::Text> cashMaxText, cashDescText, curCashText;
    engine::Ref<engine::Image> cashProgress;
    engine::Ref<engine::Text> coinMaxText, coinDescText, curCoinText;
    engine::Ref<engine::Image> coinProgress;

    // 1 shows the cash part, 2 the coin part; anything else neither.
    void UpdateUI(int showPart);
    void OnClosePanel();

protected:
    void Start() override;

private:
    void FillCash();
    void FillCoin();
};

} // namespace quokka::wallet
