#pragma once
#include <functional>
#include <string>

#include "engine/Math.h"

namespace quokka::ui {

// The one place where the board, the slot machine and the menu call screens and
// services whose classes are not in the program yet (audio, money panel, the
// later panels). Each link has a safe default; the component that provides the
// behaviour installs its function when it is created, and Reset() restores the
// defaults between tests.
class PendingLinks {
public:
    // Audio (AudioMgr): PlaySoundStatic, PlayOtherSoundStatic and the two button clicks.
    static inline std::function<void(const std::string&)> PlaySound;
    static inline std::function<void(const std::string&)> PlayOtherSound;
    static inline std::function<void()> NormalButtonClick;
    static inline std::function<void()> CloseButtonClick;

    // Money panel: a flying "+value" label from a screen point to the cash (1) or coin (2) counter.
    static inline std::function<void(int type, engine::Vec3 screenPos, const std::string& value)> FlyEffect;

    // Panels opened by the main menu.
    static inline std::function<void()> FreeStepPanelUpdateUI;
    static inline std::function<void()> LhjRewardPanelShow;
    static inline std::function<void(int rewardID)> ShowRewardPanelUpdateReward;
    static inline std::function<void(int amount)> ShowRewardPanelUpdateReward4;
    static inline std::function<void()> RedeemPanelUpdateUI;
    static inline std::function<void(int showPart)> CashOutPanelUpdateUI;
    static inline std::function<void()> TaskPanelUpdateUI;
    static inline std::function<bool()> TaskPanelIsHasRedPoint;
    static inline std::function<bool()> TaskPanelIsHasUnFinishTask;
    static inline std::function<bool()> RatingPanelIsShouldShowPanel;

    // Safe answers when nothing is installed: no sound, no label, no panel content,
    // no finished or open tasks, no repeated rating prompt.
    static void DoPlaySound(const std::string& name) { Call(PlaySound, name); }
    static void DoPlayOtherSound(const std::string& name) { Call(PlayOtherSound, name); }
    static void DoNormalButtonClick() { Call(NormalButtonClick); }
    static void DoCloseButtonClick() { Call(CloseButtonClick); }
    static void DoFlyEffect(int type, engine::Vec3 screenPos, const std::string& value) {
        Call(FlyEffect, type, screenPos, value);
    }
    static bool Ask(const std::function<bool()>& f) { return f ? f() : false; }

    static void Reset() {
        PlaySound = nullptr;
        PlayOtherSound = nullptr;
        NormalButtonClick = nullptr;
        CloseButtonClick = nullptr;
        FlyEffect = nullptr;
        FreeStepPanelUpdateUI = nullptr;
        LhjRewardPanelShow = nullptr;
        ShowRewardPanelUpdateReward = nullptr;
        ShowRewardPanelUpdateReward4 = nullptr;
        RedeemPanelUpdateUI = nullptr;
        CashOutPanelUpdateUI = nullptr;
        TaskPanelUpdateUI = nullptr;
        TaskPanelIsHasRedPoint = nullptr;
        TaskPanelIsHasUnFinishTask = nullptr;
        RatingPanelIsShouldShowPanel = nullptr;
    }

    template <class F, class... A> static void Call(const F& f, A&&... a) {
        if (f) f(std::forward<A>(a)...);
    }
};

} // namespace quokka::ui
