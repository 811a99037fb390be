#pragma once
#include <string>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace quokka::board {

// One hole of the disc: pays its ratio of coins or cash for a ball, or fills the
// windfall gauge when it has no ratio.
class RewardCollect : public engine::Component {
public:
    int ratio = 0;
    engine::Vec3 worldPos;

    void SetRatio(int r) { ratio = r; }
    void CollectReward(int ballType);
    // The hole on screen, in pixels (also kept in worldPos).
    engine::Vec3 GetScreenPos();
    static bool IsHasCashEffect(float cashValue);
    static std::string GetCashStr(float cashValue);
    // The cash a ball of the type is worth before the ratio; the row clamped to the table.
    static float CashValueOf(int ballType);
    // "#0.00": two decimals, halves rounded away from zero.
    static std::string Money(float value);

protected:
    void OnTriggerEnter(engine::Collider* other) override;
};

} // namespace quokka::board
