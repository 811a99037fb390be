/*
 * Plays out a reward that was chosen before Spin is called. Spin stores the reward, hands icons to
 * the columns and locks canSpin; the last column calls CheckResult, and IResult then opens the
 * reward panel and unlocks. A stored reward found in Awake takes a shorter path: Start goes
 * straight to IResult without rolling the columns.
 */
#include "slots/MainSlotMachine.h"
#include "ui/AudioMgr.h"

#include <numeric>
#include <utility>

#include "board/CameraAdapt.h"
#include "engine/base/Random.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "slots/MainColumn.h"
#include "ui/MainMenu.h"

namespace quokka::slots {

using namespace engine;
using ui::MainMenu;

void MainSlotMachine::Awake() {
    instance = this;
    // Before anything can start a new spin: the last one's reward is still owed.
    if (int pending = PlayerPrefs::GetInt(kPendingRewardKey, 0); pending > 0) {
        rewardID = pending;
        // Keeps Spin from overwriting the owed reward until IResult has shown it.
        canSpin = false;
        mRestoring = true;
    }
}

void MainSlotMachine::ClearPendingReward() {
    PlayerPrefs::DeleteKey(kPendingRewardKey);
}

void MainSlotMachine::OnDestroy() {
    // A newer machine may already have registered itself, and its pointer must survive.
    if (instance == this) instance = nullptr;
}

void MainSlotMachine::Start() {
    for (auto& c : columns)
        if (c) c->StartGame();
    PlayIdle();
    if (canvasScaler) canvasScaler->matchWidthOrHeight = board::CameraAdapt::IsPad() ? 0.8f : 0.5f;
    if (mRestoring) {
        mRestoring = false;
        foundation::Log::I("MainSlotMachine: the reward " + std::to_string(rewardID) +
                           " of the last run was not paid; it is shown again");
        StartTask(IResult());
    }
}

std::vector<int> MainSlotMachine::GetRewardIconList(int rewardID) {
    // Rewards up to 8 show three equal icons, so reward 5 gives 4, 4, 4. Higher ones take the
    // first three of a shuffled 0 to 7, which are never equal.
    if (rewardID <= 8) return {rewardID - 1, rewardID - 1, rewardID - 1};
    std::vector<int> icons(8);
    std::iota(icons.begin(), icons.end(), 0);
    for (int p = static_cast<int>(icons.size()) - 1; p >= 1; --p)
        std::swap(icons[p], icons[Random::Range(0, p + 1)]);
    return {icons[0], icons[1], icons[2]};
}

void MainSlotMachine::Spin(int id) {
    if (!canSpin) return;
    rewardID = id;
    // Stored in the same commit as the spent chance.
    PlayerPrefs::SetInt(kPendingRewardKey, id);
    resultIconList = GetRewardIconList(id);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i]) continue;
        // ResetGame reads the column's old result index to keep its icon on show, so it must run
        // before SetResult replaces that index.
        columns[i]->ResetGame();
        columns[i]->SetResult(resultIconList[i % resultIconList.size()]);
    }
    canSpin = false;
    ui::AudioMgr::PlayOtherSoundStatic("slotMachine");
    for (auto& c : columns)
        if (c) c->Spin();
}

void MainSlotMachine::CheckResult() {
    StartTask(IResult());
}

Task MainSlotMachine::IResult() {
    co_await WaitSeconds(1);
    // Another panel may be open when the columns stop; the reward waits for it, checking every 0.2
    // seconds.
    while (MainMenu::sInstance && MainMenu::sInstance->IsUIPanelShowed())
        co_await WaitSeconds(0.2);
    if (MainMenu::sInstance) MainMenu::sInstance->ShowRewardPanel(rewardID);
    canSpin = true;
}

void MainSlotMachine::PlayAnimation(const char* state) {
    if (!lhjAni) return;
    lhjAni->Rebind();
    lhjAni->Play(state);
}

void MainSlotMachine::ShowRewardEffect() {
    ui::AudioMgr::PlayOtherSoundStatic("reward_" + std::to_string(rewardID));
    // Reward 10 stays idle, reward 2 gets the longer jackpot animation, and the others get the
    // prize one.
    if (rewardID == 10) {
        PlayIdle();
    } else if (rewardID == 2) {
        PlayAnimation(kJackpot);
        Invoke("PlayIdle", 9, &MainSlotMachine::PlayIdle);
    } else {
        PlayAnimation(kPrize);
        Invoke("PlayIdle", 6, &MainSlotMachine::PlayIdle);
    }
}

} // namespace quokka::slots
