/*
 * Turns the disc and keeps the holes' ratios and their labels in step with the current plan. Start
 * builds the labels first, because the update that follows writes the ratios into them through
 * textList. After that FixedUpdate adds up the degrees turned and, past the limit, has LogicCtrl
 * move on before it runs the same update again.
 */
#include "board/MotorCtrl.h"

#include <cmath>

#include "board/RewardCollect.h"
#include "core/LogicCtrl.h"
#include "engine/base/Debug.h"
#include "engine/scene/Engine.h"
#include "engine/scene/UI.h"
#include "foundation/Log.h"

namespace quokka::board {

using namespace engine;
using core::LogicCtrl;

namespace {
// Odd positions come first, then even ones, so the early rows are spread round the ring; 0 and 9
// are left out because their ratio stays 0.
constexpr int kFillOrder[] = {1, 3, 5, 7, 11, 13, 15, 17, 2, 4, 6, 8, 10, 12, 14, 16};
}

void MotorCtrl::Start() {
    angle = 0;
    InitDigit();
    UpdateRewardCollectList();
}

void MotorCtrl::FixedUpdate() {
    angle += speed;
    transform().Rotate({0, speed, 0});
    // With the defaults of 1 degree a step and a limit of 3600, the 3601st step is the first to
    // pass it.
    if (angle > updateAngle) {
        angle = 0;
        Debug::LogError("NextHoldReward");
        if (LogicCtrl* logic = LogicCtrl::sInstance.get()) logic->NextHoldReward();
        UpdateRewardCollectList();
    }
}

void MotorCtrl::InitDigit() {
    SceneObject* tpl = digitObj;
    if (tpl) tpl->SetActive(false);
    textList.assign(kHoleCount, nullptr);
    if (!tpl) return;
    for (int i = 0; i < kHoleCount; ++i) {
        if (i == 0 || i == 9) continue;
        // Eighteen positions 20 degrees apart: with the defaults, position 1 sits at -40.5
        // degrees, about x -1.53 and z 1.79.
        float theta = beginSita + 20.0f * static_cast<float>(i);
        SceneObject* digit = Engine::Instantiate(tpl, digitRoot.get());
        digit->SetActive(true);
        digit->transform().SetLocalPosition(
            {digitRadius * std::sin(theta * kDeg2Rad), 0.454f, digitRadius * std::cos(theta * kDeg2Rad)});
        digit->transform().SetLocalScale(tpl->transform().localScale());
        digit->transform().SetLocalEulerAngles({90, theta, 0});
        if (auto* text = digit->GetComponent<TextMesh>()) text->text = std::to_string(i);
        textList[i] = digit;
    }
}

std::vector<int> MotorCtrl::HoleRatios(const std::vector<core::CHoleReward>& rows, int plan) {
    std::vector<int> ratios(kHoleCount, -1);
    ratios[0] = 0;
    ratios[9] = 0;
    // Runs on across the rows: two holes of ratio 5 and then one of ratio 10 fill positions 1, 3
    // and 5, and the rest, apart from 0 and 9, keep -1.
    size_t next = 0;
    for (const auto& row : rows) {
        int count = plan >= 0 && plan < static_cast<int>(row.amountPlan.size()) ? row.amountPlan[plan] : 0;
        for (int n = 0; n < count; ++n) {
            if (next >= std::size(kFillOrder)) {
                foundation::Log::W("MotorCtrl", "hole plan", plan,
                                   "takes more than sixteen holes; the rest is left out");
                return ratios;
            }
            ratios[kFillOrder[next++]] = row.ratio;
        }
    }
    return ratios;
}

void MotorCtrl::UpdateRewardCollectList() {
    LogicCtrl* logic = LogicCtrl::sInstance.get();
    if (!logic) return;
    std::vector<int> ratios = HoleRatios(logic->holeRewardList, logic->GetHolePlanID());
    for (size_t j = 0; j < rewardCollectList.size() && j < ratios.size(); ++j) {
        RewardCollect* hole = rewardCollectList[j];
        if (!hole) continue;
        hole->SetRatio(ratios[j]);
        foundation::Log::printc("rewardCollectList", ratios[j]);
        if (j == 0 || j == 9 || j >= textList.size() || !textList[j]) continue;
        if (auto* text = textList[j]->GetComponent<TextMesh>()) {
            text->text = std::to_string(ratios[j]);
            // Three digits get the smaller size: 100 is set at 60, 99 at 90.
            text->fontSize = ratios[j] >= 100 ? 60 : 90;
        }
    }
}

} // namespace quokka::board
