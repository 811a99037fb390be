#pragma once
#include <string>
#include <vector>

#include "core/GameObjContainer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/UI.h"

namespace quokka::ui {

// The five daily tasks of money users: a free starter and four throw goals, each
// claimed once a day for extra cash balls.
class TaskPanel : public engine::Component {
public:
    static constexpr int kTaskCount = 5;
    static constexpr int kResetCount = 7;
    static constexpr float kBarWidth = 380;
    static constexpr float kBarHeight = 42;

    // Item n shows task n + 1.
    std::vector<engine::Ref<core::GameObjContainer>> taskItemObjList;
    engine::Ref<engine::Button> closeBtn;
    std::vector<int> rewardAmountList{10, 30, 50, 50, 50, 0, 0};
    int rewardAmount = 0;

    static bool IsHasRedPoint();
    static bool IsHasUnFinishTask();
    static bool IsGetTaskReward(int taskID);
    static void GetTaskReward(int taskID);
    static bool IsFinishTask(int taskID);
    static int GetCurAmount(int taskID);
    static int GetMaxAmount(int taskID);
    // The daily reset: every claim and the day's throw count.
    static void ResetTaskReward();

    void UpdateUI();
    void UpdateItem(core::GameObjContainer* itemObj, int taskID);
    std::string GetTaskDesc(int taskID) const;
    void OnClickOK(int taskID);
    void ShowResult();
    void HideSelf();
    void OnClosePanel();

protected:
    void Awake() override;

private:
    void ResetItems();
    static int ThrowCount();
    int RewardOf(int taskID) const;
};

} // namespace quokka::ui
