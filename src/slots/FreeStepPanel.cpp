/*
 * Runs the panel that trades a rewarded video for extra steps. UpdateUI resets the state for an
 * opening and, while no video is loaded, leaves a polling task running. OnWatchAd plays the video,
 * and its callback leads to OnWatchAdSuccess, which draws a row, credits its steps and spins the
 * small machine to it. GetReward only displays the amount, finding the row through the rewardID
 * that the draw left behind.
 */
#include "slots/FreeStepPanel.h"

#include "ads/AdCtrl.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "foundation/Log.h"
#include "slots/NewSlotMachine.h"
#include "ui/AudioMgr.h"
#include "ui/LanguageCtrl.h"
#include "ui/MainMenu.h"
#include "wallet/NetErrorPanel.h"

namespace quokka::slots {

using namespace engine;
using foundation::Log;

namespace {
bool IsVideoLoaded() {
    ads::AdCtrl* ads = ads::AdCtrl::instance.get();
    return ads && ads->IsLoadedContinueAd();
}

// Reward IDs count from 1: with five rows, ID 1 gives element 0 and ID 5 element 4, while -1, 0
// and 6 give null. The pointer reaches into the list itself, so don't hold it across a change to
// that list.
const core::CFreeStepWeight* Row(int rewardID) {
    core::LogicCtrl* logic = core::LogicCtrl::sInstance.get();
    if (!logic || rewardID < 1 || rewardID > static_cast<int>(logic->freeWeightList.size())) return nullptr;
    return &logic->freeWeightList[static_cast<size_t>(rewardID - 1)];
}
} // namespace

void FreeStepPanel::Start() {
    if (closeBtn) {
        closeBtn->onClick.AddListener([this] { OnClosePanel(); });
        closeBtn->onClick.AddListener([] { ui::AudioMgr::CloseButtonClick(); });
    }
    if (closeBtn2) closeBtn2->onClick.AddListener([this] { OnClosePanel2(); });
    if (adBtn) {
        adBtn->onClick.AddListener([this] { OnWatchAd(); });
        adBtn->onClick.AddListener([] { ui::AudioMgr::NormalButtonClick(); });
    }
    if (adBtn2) adBtn2->onClick.AddListener([this] { OnWatchAd(); });
}

void FreeStepPanel::SetVideoButtons(bool usable) {
    if (adBtn) adBtn->interactable = usable;
    if (adBtn2) adBtn2->interactable = usable;
}

void FreeStepPanel::ShowReady(bool ready) {
    if (finishObj) finishObj->SetActive(ready);
    if (loadingObj) loadingObj->SetActive(!ready);
}

void FreeStepPanel::UpdateUI() {
    bClick = false;
    rewardID = -1;
    core::LogicCtrl* logic = core::LogicCtrl::sInstance.get();
    int remaining = logic ? logic->GetFreeAdStepAmount() : 0;
    if (remainText)
        remainText->text = ui::LanguageCtrl::GetWordByKey(kRemainWordKey) + std::to_string(remaining);
    if (closeBtn) closeBtn->interactable = true;
    // Ends the poll of an earlier opening, so that two never run side by side.
    mPoll.Stop();
    // With no draws left there is nothing to wait for: the video buttons go dead, but the finished
    // state shows instead of the loading one.
    if (remaining <= 0) {
        SetVideoButtons(false);
        ShowReady(true);
        return;
    }
    SetVideoButtons(true);
    if (IsVideoLoaded()) {
        ShowReady(true);
    } else {
        ShowReady(false);
        mPoll = StartTask(IWaitForVideo());
    }
}

Task FreeStepPanel::IWaitForVideo() {
    // Runs until a video is there; hiding the panel stops it.
    while (!IsVideoLoaded())
        co_await WaitSeconds(kPollSeconds);
    ShowReady(true);
}

void FreeStepPanel::OnWatchAd() {
    ads::AdCtrl* ads = ads::AdCtrl::instance.get();
    if (!ads) {
        Log::W("FreeStepPanel: no ad policy for the video");
        wallet::NetErrorPanel::ShowPanel();
        return;
    }
    // The panel may be gone by the time the video ends, so the callback tests its reference before
    // using it.
    ads->ShowContinueAds([self = Ref<FreeStepPanel>(this)] {
        if (self) self->OnWatchAdSuccess();
    });
}

void FreeStepPanel::OnWatchAdSuccess() {
    // Allows one payout per opening; UpdateUI clears the flag. It is set only once the progress
    // object is found, so a call that fails there does not use up the payout.
    if (bClick) return;
    core::LogicCtrl* logic = core::LogicCtrl::sInstance.get();
    if (!logic) {
        Log::E("FreeStepPanel: no progress to credit the steps to");
        return;
    }
    bClick = true;
    SetVideoButtons(false);
    if (closeBtn) closeBtn->interactable = false;
    if (spinGame) spinGame->ResetGame();
    // Drawn once, so the spin and the credit share the same row. Crediting here rather than in
    // GetReward means the steps don't depend on the roll being watched to its end.
    rewardID = logic->GetStepRewardID();
    if (spinGame) spinGame->Spin(rewardID);
    if (const auto* row = Row(rewardID))
        logic->AddStepCount(row->stepAmount);
    else
        Log::E("FreeStepPanel: no free-step row", rewardID);
    core::GameMain::Upload103("shooter_move_get", "", "", "");
    logic->UseFreeAdStepAmount();
}

void FreeStepPanel::GetReward() {
    Log::printc("rewardID", rewardID);
    if (rewardID > 0) {
        ui::AudioMgr::PlaySoundStatic("moveGet");
        if (ui::MainMenu::sInstance) ui::MainMenu::sInstance->UpdateStepText();
        const auto* row = Row(rewardID);
        if (stepText) stepText->text = "\u00d7" + std::to_string(row ? row->stepAmount : 0);
        Invoke("ShowRewardObj", 0.5f, [this] {
            if (getRewardObj) getRewardObj->SetActive(true);
        });
    }
    // Makes a repeated call show nothing until the next draw.
    rewardID = -1;
}

void FreeStepPanel::OnClosePanel() {
    gameObject()->SetActive(false);
    if (ui::MainMenu::sInstance) ui::MainMenu::sInstance->OnCloseUIPanel();
}

void FreeStepPanel::OnClosePanel2() {
    if (getRewardObj) getRewardObj->SetActive(false);
    OnClosePanel();
}

} // namespace quokka::slots
