#pragma once
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace quokka::core {
class CHoleReward;
}

namespace quokka::board {

class RewardCollect;

// Turns the disc every physics step, gives the eighteen holes their ratios from
// the current hole plan, shows them around the ring, and moves to the next plan
// after updateAngle degrees of turning.
class MotorCtrl : public engine::Component {
public:
    static constexpr int kHoleCount = 18;

    std::vector<engine::Ref<RewardCollect>> rewardCollectList;
    engine::Ref<engine::SceneObject> digitObj;
    engine::Ref<engine::SceneObject> digitRoot;
    float angle = 0;
    float digitRadius = 2.355f;
    float beginSita = -60.5f;
    std::vector<engine::Ref<engine::SceneObject>> textList;
    float speed = 1;
    float updateAngle = 3600;

    void InitDigit();
    void UpdateRewardCollectList();
    // The ratios of the eighteen positions under a plan: 0 at positions 0 and 9,
    // -1 where no row reaches.
    static std::vector<int> HoleRatios(const std::vector<core::CHoleReward>& rows, int plan);

protected:
    void Start() override;
    void FixedUpdate() override;
};

} // namespace quokka::board
