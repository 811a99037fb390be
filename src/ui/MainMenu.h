/*
 * Holds the widgets of the game screen and the small state that decides when its timers,
 * animations and panels run. Other screens reach the menu through sInstance, open panels with the
 * Show methods and report a closed one to OnCloseUIPanel. The Update methods redraw from the game
 * state, but UpdateStepText and UpdateProgress also start and stop the two timer tasks, whose
 * handles are kept here so that each runs once.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/DateTime.h"
#include "engine/Media.h"
#include "engine/SceneObject.h"
#include "engine/Task.h"
#include "engine/UI.h"

namespace quokka::slots {
class MainSlotMachine;
}

namespace quokka::ui {

// The overlay of the game screen: the counters, ball regeneration, fever mode,
// the buttons, and which panel opens when the screen becomes free.
class MainMenu : public engine::Component {
public:
    // Set in Awake and cleared in OnDestroy, so callers have to test it for null.
    static inline MainMenu* sInstance = nullptr;
    // The automatic task panel opens at most once per launch.
    static inline bool isAutoShow = true;

    // Timed balls stop at this count, and at or above it the ball timer is stopped too.
    static constexpr int kBallCap = 50;
    // Holds, as text, the clock ticks at which the current wait for a ball began. An empty value
    // means there is nothing to catch up.
    static constexpr const char* kRefreshTimeKey = "free_step_refresh_time";
    static constexpr const char* kFirstRatingKey = "first_show_rating";

    std::vector<engine::Ref<engine::SceneObject>> panelList;
    engine::DateTime nextFreeCoinTime;
    // Makes the catch-up for time away run once per menu object.
    bool firstTryAdd = false;
    engine::TaskHandle freeCoinTimer;
    engine::TaskHandle freeModelTimer;
    // Tells the fever countdown that a ball was dropped since its last pass.
    bool isClickFreeDropBall = false;
    // Whether the last refresh found chances left; it lets the badge animations play on a change
    // only.
    bool showLhjCount = true;
    bool initLhj = false;
    // Rewards with an id up to 4 shown since the last rating prompt.
    int cashRewardCount = 0;

    // Panels.
    engine::Ref<engine::SceneObject> freeStepPanel, settingPanel, ratingPanel, lhjRewardPanel, CashOutPanel_,
        redeemPanel, showRewardPanel, taskPanel, langPanel;
    engine::Ref<slots::MainSlotMachine> slotMachine;
    // Counters and bars.
    engine::Ref<engine::Text> lhjCountText, stepText, nextStepTimeText, freeModeTimeText;
    engine::Ref<engine::SceneObject> freeModeIcon;
    engine::Ref<engine::Animator> stepAni;
    engine::Ref<engine::SceneObject> stepAniObj1, stepAniObj2;
    engine::Ref<engine::RectTransform> topObj, yantong;
    engine::Ref<engine::Image> freeModeTimeProgress, dogProgress;
    engine::Ref<engine::Text> dogProgressText;
    engine::Ref<engine::Animator> dogAni;
    engine::Ref<engine::SceneObject> dogAniObj1, dogAniObj2;
    // Buttons.
    engine::Ref<engine::Button> settingBtn, cashOutBtn, dropBtn, taskBtn, rrBtn;
    engine::Ref<engine::SceneObject> taskRedPoint;
    engine::Ref<engine::Animator> taskRedAni;

    void UpdateUI();
    void UpdateStepText();
    void UpdateProgress();
    void UpdateBtns();
    void UpdateTask();
    void UpdateUser() {}
    void DoUpdateUser() {}
    void UpdateLHJCount();
    void AddLhjCount(int x);
    bool StartLHJGame();
    bool IsUIPanelShowed() const;
    void OnCloseUIPanel();

    void ShowRewardPanel(int rewardID);
    void ShowLhjChance();
    void ShowReward4Panel(int amount);
    void ShowCashOutPanel(int showPart);
    void ShowLanguagePanel();
    void ShowFreeMovePanel();
    void OnOpenTask();
    void OnOpenSetting();
    void OnShowRedeemPanel();
    void OnOpenProductReward();
    void OnDropBall();

    void TryAddFreeStep();
    void ClearTimer();
    void TryShowRating();
    void TryShowTaskPanel();
    void AdaptUI();

    static std::string GetLeftTimeStr(int restSecond);
    // Forgets the per-launch state (tests, restart).
    static void ResetStatics() { isAutoShow = true; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Task StarFreeCoin();
    engine::Task IFreeTimeModeTimer();
    void RefreshFreeModeTime();
    static void Show(engine::SceneObject* obj, bool shown);
};

} // namespace quokka::ui
