/*
 * Connects the panel's buttons to game actions in Start. Each button may be unset, and the
 * handlers look up the shared game objects at the time of the click, so those need not exist when
 * Start runs.
 */
#include "board/TestUI.h"

#include "board/GameCtrl.h"
#include "core/LogicCtrl.h"
#include "ui/MainMenu.h"
#include "wallet/LocalWindfall.h"

namespace quokka::board {

using namespace engine;
using core::LogicCtrl;

void TestUI::Start() {
    if (switchBtn) switchBtn->onClick.AddListener([this] {
        if (LogicCtrl::sInstance) LogicCtrl::sInstance->AddDogAmount(1);
        if (SceneObject* root = btnRoot) root->SetActive(!root->activeSelf());
    });
    if (okBtn) okBtn->onClick.AddListener([] {
        if (!LogicCtrl::sInstance) return;
        // The count is raised one throw at a time, as the call takes no amount.
        for (int i = 0; i < 100; ++i) LogicCtrl::sInstance->AddThrowBallCount();
    });
    if (testBtn1) testBtn1->onClick.AddListener([] {
        if (LogicCtrl* logic = LogicCtrl::sInstance.get()) {
            // Resetting the owed cash first means the 30 is not added on top of an earlier
            // remainder before PopReward runs.
            logic->lhjPopCashAmount = 0;
            logic->AddLHJPopCashAmount(30);
        }
        if (GameCtrl::sInstance) GameCtrl::sInstance->PopReward();
    });
    if (addexp) addexp->onClick.AddListener([] {
        if (ui::MainMenu::sInstance) ui::MainMenu::sInstance->ShowFreeMovePanel();
    });
    if (addCash) addCash->onClick.AddListener([] {
        if (auto* wallet = wallet::LocalWindfall::Instance) {
            wallet->AddCash(10);
            wallet->AddCoin(5000);
        }
    });
}

} // namespace quokka::board
