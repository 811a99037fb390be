#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/UI.h"

namespace quokka::slots {

// Shows what the main slot machine won (paid when the panel is tapped away), or
// the cash balls a finished daily task has paid (shown only).
class ShowRewardPanel : public engine::Component {
public:
    static constexpr int kCashPicture = 0, kCoinPicture = 1, kOtherPicture = 2, kTaskPicture = 3;

    // Pictures: cash, coins, other slot rewards, cash balls of a task.
    std::vector<engine::Ref<engine::SceneObject>> rewardPartList;
    engine::Ref<engine::SceneObject> startEffect, dogEffect;
    engine::Ref<engine::Text> rewardText;
    engine::Ref<engine::Button> clickBtn;
    // The slot reward shown; -1 for a task reward (nothing to pay).
    int rewardID = -1;

    void UpdateReward(int rewardID);
    void UpdateReward4(int amount);
    // "×" and the amount of a slot reward, or empty when it pays no amount.
    static std::string GetLHJReward(int lhjRewardID);
    static int PictureOf(int lhjRewardID);
    void OnClickBtn();

protected:
    void Start() override;

private:
    void ShowPicture(int index);
};

} // namespace quokka::slots
