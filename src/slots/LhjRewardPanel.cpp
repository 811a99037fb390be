/*
 * Shows a drawn number of extra chances and credits it once the player has watched a video. Show
 * resets the panel and schedules ShowResult, which draws the amount, and ShowNoBtn, which reveals
 * the refusal button. The video callback sets bWatchAd and then calls OnClosePanel, as the closing
 * buttons do, and there that flag decides whether the amount is credited.
 */
#include "slots/LhjRewardPanel.h"

#include "ads/AdCtrl.h"
#include "core/LogicCtrl.h"
#include "engine/base/Random.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "slots/MainSlotMachine.h"
#include "ui/AudioMgr.h"
#include "ui/LanguageCtrl.h"
#include "ui/MainMenu.h"
#include "wallet/NetErrorPanel.h"

namespace quokka::slots {

using namespace engine;
using foundation::Log;

void LhjRewardPanel::Start() {
    // The buttons are tested one by one, so a layout may lack some of them.
    if (closeBtn) {
        closeBtn->onClick.AddListener([this] { OnClosePanel(); });
        closeBtn->onClick.AddListener([] { ui::AudioMgr::CloseButtonClick(); });
    }
    if (videoBtn) {
        videoBtn->onClick.AddListener([this] { OnVideoShow(); });
        videoBtn->onClick.AddListener([] { ui::AudioMgr::NormalButtonClick(); });
    }
    if (video2Btn) video2Btn->onClick.AddListener([this] { OnVideoShow(); });
    if (noBtn) {
        noBtn->onClick.AddListener([this] { OnClosePanel(); });
        noBtn->onClick.AddListener([] { ui::AudioMgr::NormalButtonClick(); });
    }
}

int LhjRewardPanel::TipKey(int amount) {
    switch (amount) {
    case 1:
        return 205;
    case 2:
        return 206;
    default:
        return 202;
    }
}

void LhjRewardPanel::Show() {
    if (Mask) Mask->SetActive(true);
    if (ChancePart) ChancePart->SetActive(false);
    // Cleared at each opening, so that only a video watched in this one can pay.
    bWatchAd = false;
    gameObject()->SetActive(true);
    if (noBtn) noBtn->gameObject()->SetActive(false);
    // A draw left over from an opening closed early must not land in this one.
    CancelInvoke();
    Invoke("ShowResult", kResultDelay, &LhjRewardPanel::ShowResult);
    Invoke("ShowNoBtn", kNoButtonDelay, &LhjRewardPanel::ShowNoBtn);
}

void LhjRewardPanel::ShowResult() {
    rewardAmount = Random::Range(1, 4);
    if (ChanceText) ChanceText->text = "X" + std::to_string(rewardAmount);
    if (ChanceTipText) ChanceTipText->text = ui::LanguageCtrl::GetWordByKey(TipKey(rewardAmount));
    if (ChancePart) ChancePart->SetActive(true);
    if (Mask) Mask->SetActive(false);
}

void LhjRewardPanel::ShowNoBtn() {
    if (noBtn) noBtn->gameObject()->SetActive(true);
}

void LhjRewardPanel::OnVideoShow() {
    ads::AdCtrl* ads = ads::AdCtrl::instance.get();
    if (!ads) {
        Log::W("LhjRewardPanel: no ad policy for the video");
        wallet::NetErrorPanel::ShowPanel();
        return;
    }
    // The panel may be gone when the video ends, so the callback tests its Ref first. The flag
    // must be set before OnClosePanel, which reads it.
    ads->ShowContinueAds([self = Ref<LhjRewardPanel>(this)] {
        if (!self) return;
        self->bWatchAd = true;
        self->OnClosePanel();
    });
}

void LhjRewardPanel::OnClosePanel() {
    gameObject()->SetActive(false);
    if (PlayerPrefs::GetInt(MainSlotMachine::kPendingRewardKey, 0) == 9)
        MainSlotMachine::ClearPendingReward();
    ui::MainMenu* menu = ui::MainMenu::sInstance;
    // Without a menu the chances go straight to LogicCtrl.
    if (bWatchAd) {
        if (menu)
            menu->AddLhjCount(rewardAmount);
        else if (core::LogicCtrl::sInstance)
            core::LogicCtrl::sInstance->AddLHJPlayChance(rewardAmount);
    }
    // Cleared after the credit, so a second close pays nothing.
    bWatchAd = false;
    if (menu) menu->OnCloseUIPanel();
}

} // namespace quokka::slots
