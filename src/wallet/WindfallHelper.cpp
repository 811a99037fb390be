/*
 * Keeps one pending reward request in static members, a callback slot and an activity name, and
 * answers questions about the reward pools. A caller fills the slot, GetMoneyReward later spends
 * it on one answer, and Reset empties both members. The pool checks read lists shared with the
 * rest of the game.
 */
#include "wallet/WindfallHelper.h"

#include <algorithm>

#include "core/CRewardPool.h"
#include "core/DataMgr.h"
#include "core/PropCtrl.h"
#include "engine/base/ProcessState.h"
#include "engine/base/Random.h"
#include "foundation/Log.h"
#include "wallet/LocalWindfall.h"

namespace quokka::wallet {

WindfallHelper::RewardCallback WindfallHelper::OnRewardGet;
std::string WindfallHelper::activityName;

using core::DataMgr;

float WindfallHelper::GetCash() {
    return LocalWindfall::Instance ? LocalWindfall::Instance->GetCash() : 0.0f;
}

void WindfallHelper::GetMoneyReward(WindfallGetResult result, int type, float value, float originCash) {
    if (!OnRewardGet) return;
    // Called from a copy: the callback may replace the slot while it runs. A request it
    // starts is cleared with the answered one.
    RewardCallback callback = OnRewardGet;
    callback(result, type, value, originCash);
    OnRewardGet = nullptr;
}

bool WindfallHelper::IsRewardIDCanUse(int idx) {
    const auto& pools = DataMgr::s_RewardPoolList;
    // Ids start at 1, so with five pools id 5 reads pools[4], while 0 and 6 are refused before the
    // index is used.
    if (idx < 1 || idx > static_cast<int>(pools.size())) return false;
    const auto& active = core::PropCtrl::s_ActiveRewardPool;
    return std::find(active.begin(), active.end(), idx) != active.end() && pools[idx - 1].IsCanUse();
}

bool WindfallHelper::IsShowWarning() {
    const auto& pools = DataMgr::s_RewardPoolList;
    int sum = 0;
    // With fewer than five pools it sums those there are; an empty list leaves 0 and so gives
    // true.
    for (size_t i = 0; i < pools.size() && i < 5; ++i)
        sum += pools[i].GetTodayUseAmount();
    return sum <= 0;
}

int WindfallHelper::GetRandomInList(std::vector<int>& rList) {
    if (rList.empty()) {
        foundation::Log::E("WindfallHelper.GetRandomInList on an empty list");
        return 0;
    }
    // For three elements i must come out as 0, 1 or 2, since both the read and the erase need a
    // valid position.
    int i = engine::Random::Range(0, static_cast<int>(rList.size()));
    int value = rList[i];
    rList.erase(rList.begin() + i);
    return value;
}

void WindfallHelper::Reset() {
    OnRewardGet = nullptr;
    activityName.clear();
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                       &WindfallHelper::Reset};
} // namespace

} // namespace quokka::wallet
