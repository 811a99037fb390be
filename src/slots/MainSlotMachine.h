#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Media.h"
#include "engine/scene/Task.h"
#include "engine/scene/UI.h"

namespace quokka::slots {

class MainColumn;

// The three-column slot machine of the main screen: shows the reward the menu has
// already drawn and then asks the menu to open the reward panel.
class MainSlotMachine : public engine::Component {
public:
    static inline MainSlotMachine* instance = nullptr;

    std::vector<engine::Ref<MainColumn>> columns;
    // Sprite names of the icons; indexes 0 to 7 belong to rewards.
    std::vector<std::string> itemSprs;
    bool canSpin = true;
    engine::Ref<engine::Animator> lhjAni;
    engine::Ref<engine::CanvasScaler> canvasScaler;
    std::vector<int> resultIconList;
    int rewardID = 0;

    // The reward of the spin in progress or shown in its panel, kept until it is paid (or
    // its panel closed), so a quit or a crash in between shows it again at the next launch.
    static constexpr const char* kPendingRewardKey = "lhj_pending_reward";
    static void ClearPendingReward();

    static constexpr const char* kIdle = "slot machines_idle";
    static constexpr const char* kPrize = "slot machines_prize";
    static constexpr const char* kJackpot = "slot machines_jackpot";

    // Ignored while a spin or its result is pending.
    void Spin(int rewardID);
    bool IsSpin() const { return !canSpin; }
    void CheckResult();
    static std::vector<int> GetRewardIconList(int rewardID);
    void ShowRewardEffect();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool mRestoring = false;
    engine::Task IResult();
    void PlayAnimation(const char* state);
    void PlayIdle() { PlayAnimation(kIdle); }
};

} // namespace quokka::slots
