#include "wallet/LocalWindfall.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/CRewardPool.h"
#include "core/DataMgr.h"
#include "core/PropCtrl.h"
#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/ParseNumber.h"
#include "engine/base/ProcessState.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/Log.h"
#include "wallet/NetErrorPanel.h"

namespace quokka::wallet {

using core::DataMgr;
using core::PropCtrl;
using engine::PlayerPrefs;
using engine::SecureClock;
using foundation::Log;
using Result = WindfallHelper::WindfallGetResult;

std::unique_ptr<LocalWindfall>& LocalWindfall::Holder() {
    static std::unique_ptr<LocalWindfall> holder;
    return holder;
}

void LocalWindfall::Init() {
    Holder() = std::make_unique<LocalWindfall>();
    Instance = Holder().get();
    // Twenty seconds back, so a request may be made at once.
    engine::DateTime now = SecureClock::Now();
    Instance->lastAskCashTime = now.AddSeconds(-ASK_TIME_DELTA);
    Instance->lastAskCoinTime = now.AddSeconds(-ASK_TIME_DELTA);
    Log::printc("LocalWindfall Init");
}

void LocalWindfall::Reset() {
    // Cleared first, so Instance does not point at a destroyed wallet.
    Instance = nullptr;
    Holder().reset();
}

std::string LocalWindfall::CashText(float cash) {
    // fmt writes the shortest text that reads back as the same float, so 0.1f is stored as "0.1"
    // and repeated saves do not drift.
    return fmt::format("{}", cash);
}

float LocalWindfall::GetCash() const {
    std::string text = PlayerPrefs::GetString(LocalCash, "0");
    // As CashText wrote it: "12.5", "0".
    std::optional<float> parsed = engine::ParseNumber<float>(text);
    float cash = parsed.value_or(0.0f);
    if (!parsed || !std::isfinite(cash)) {
        Log::E(TAG, "stored cash balance is not a number; read as 0:", text);
        return 0;
    }
    return std::clamp(cash, 0.0f, maxCash);
}

int LocalWindfall::GetCoin() const {
    return std::clamp(PlayerPrefs::GetInt(LocalCoin, 0), 0, maxCoin);
}

bool LocalWindfall::IsReachable() {
    return engine::Application::InternetReachability() != engine::NetworkReachability::NotReachable;
}

void LocalWindfall::AddCash(float money) {
    if (!IsReachable()) {
        NetErrorPanel::ShowPanel();
        return;
    }
    if (!std::isfinite(money)) {
        Log::E(TAG, "AddCash refused an amount that is not a number");
        return;
    }
    // A negative amount lowers the balance, though not below 0.
    float cash = std::clamp(GetCash() + money, 0.0f, maxCash);
    PlayerPrefs::SetString(LocalCash, CashText(cash));
    // The notice follows the store, so a listener reads the new balance.
    UpdateUserStaticAction();
}

void LocalWindfall::AddCoin(int coin) {
    if (!IsReachable()) {
        NetErrorPanel::ShowPanel();
        return;
    }
    // In 64 bits, so a large payment cannot wrap around before the clamp.
    int64_t coins = std::clamp<int64_t>(static_cast<int64_t>(GetCoin()) + coin, 0, maxCoin);
    PlayerPrefs::SetInt(LocalCoin, static_cast<int>(coins));
    UpdateUserStaticAction();
}

void LocalWindfall::UpdateUserStaticAction() {
    if (OnUpdateUserStaticAction) OnUpdateUserStaticAction(true);
}

int LocalWindfall::FindPool(int idStart, int idEnd) const {
    const auto& pools = DataMgr::s_RewardPoolList;
    for (int id = idStart; id <= idEnd; ++id) {
        // Pool ids start at 1, so pool 3 sits at index 2. COIN_ID_END is swapped for kLastCoinPool
        // before the tests, and an id past the list is skipped rather than ending the search.
        int pool = id == COIN_ID_END ? kLastCoinPool : id;
        if (pool > static_cast<int>(pools.size())) continue;
        if (pools[pool - 1].GetTodayUseAmount() > 0 && !PropCtrl::IsRewardInErrorState(pool)) return pool;
    }
    return -1;
}

void LocalWindfall::AskForCash() {
    engine::DateTime now = SecureClock::Now();
    if ((now - lastAskCashTime).TotalSeconds() < ASK_TIME_DELTA) return;
    int id = FindPool(CASH_ID_START, CASH_ID_END);
    Log::printc(TAG, "ask cash", id);
    if (id <= 0) return;
    cashRewardID = id;
    // The wait starts only once a pool is found, so a fruitless cash search can be repeated at
    // once.
    lastAskCashTime = now;
    WindfallHelper::activityName = "ID_" + std::to_string(id);
    // Through Instance: the answer may come after the wallet was made anew.
    WindfallHelper::OnRewardGet = [](Result r, int type, float value, float originCash) {
        if (Instance) Instance->OnAskCashCallBack(r, type, value, originCash);
    };
}

void LocalWindfall::AskForCoin() {
    engine::DateTime now = SecureClock::Now();
    if ((now - lastAskCoinTime).TotalSeconds() < ASK_TIME_DELTA) return;
    // Set before the search, so an unsuccessful coin request also waits.
    lastAskCoinTime = now;
    int id = FindPool(COIN_ID_START, COIN_ID_END);
    Log::printc(TAG, "ask coin", id);
    if (id <= 0) return;
    coinRewardID = id;
    WindfallHelper::activityName = "ID_" + std::to_string(id);
    // Through Instance: the answer may come after the wallet was made anew.
    WindfallHelper::OnRewardGet = [](Result r, int type, float value, float originCash) {
        if (Instance) Instance->OnAskCoinCallBack(r, type, value, originCash);
    };
}

void LocalWindfall::OnAskCashCallBack(Result result, int, float, float) {
    Log::printc(TAG, "OnAskCashCallBack", cashRewardID, result == Result::Success);
    if (cashRewardID <= 0) return;
    if (result != Result::Success)
        PropCtrl::AddErrorRewardID(cashRewardID);
    else
        PropCtrl::GetRewardID(cashRewardID);
}

void LocalWindfall::OnAskCoinCallBack(Result result, int, float, float) {
    Log::printc(TAG, "OnAskCoinCallBack", coinRewardID, result == Result::Success);
    if (coinRewardID <= 0) return;
    if (result != Result::Success)
        PropCtrl::AddErrorRewardID(coinRewardID);
    else
        PropCtrl::GetRewardID(coinRewardID);
}

void LocalWindfall::LaunchEvent(int rewardID, const LaunchEventFinish& onLaunchEventFinishAction, int type) {
    // Tested here as well as in AddCash and AddCoin, which return without telling the caller that
    // nothing was paid.
    if (!IsReachable()) {
        if (onLaunchEventFinishAction) onLaunchEventFinishAction(false, "");
        return;
    }
    // Other types skip the pool and the payment and still report true.
    if (type == 1) {
        const auto& pools = DataMgr::s_RewardPoolList;
        if (rewardID < 1 || rewardID > static_cast<int>(pools.size())) {
            // Nothing was paid, so success would be a lie.
            Log::E(TAG, "LaunchEvent: no reward pool", rewardID);
            if (onLaunchEventFinishAction) onLaunchEventFinishAction(false, "");
            return;
        }
        const core::CRewardPool& pool = pools[rewardID - 1];
        // Type 1 pays cash and any other type pays coins, where a value of 12.9 is cut to 12.
        if (pool.m_RewardType == 1)
            AddCash(pool.m_Value);
        else
            AddCoin(static_cast<int>(pool.m_Value));
    }
    // The callback runs after the payment, so it can read the new balance.
    if (onLaunchEventFinishAction) onLaunchEventFinishAction(true, "");
}

namespace {
const engine::ProcessState::Registration kProcessState{engine::ProcessState::Stage::Game,
                                                       &LocalWindfall::Reset};
} // namespace

} // namespace quokka::wallet
