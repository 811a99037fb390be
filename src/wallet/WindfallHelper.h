#pragma once
#include <functional>
#include <string>
#include <vector>

namespace quokka::wallet {

// Small money operations of the money screens, and the one-shot answer slot of
// the pool-reward requests.
class WindfallHelper {
public:
    enum class WindfallGetResult { Success = 0, Failed = 1, Retry = 2 };
    using RewardCallback =
        std::function<void(WindfallGetResult result, int type, float value, float originCash)>;

    static RewardCallback OnRewardGet;
    // The current request: "ID_" followed by the pool id.
    static std::string activityName;

    // Amounts are shown in dollars.
    static float GetLocalMoney(float x) { return x; }
    static std::string GetMoneyFlag() { return "$"; }
    static float GetCash();
    static float GetMyMoneyUS() { return GetCash(); }
    static int GetMoneyK() { return 1; }
    static int GetCoin() { return 0; }

    // Answers the pending request once: the callback is cleared as it is called.
    static void GetMoneyReward(WindfallGetResult result, int type, float value, float originCash);
    static void SetCallBack(RewardCallback callback) { OnRewardGet = std::move(callback); }
    static void GetWindfallLevelRewardDollar(const std::string& name) { activityName = name; }

    // Pool idx (1-based) is active and below its daily and lifetime limits.
    static bool IsRewardIDCanUse(int idx);
    // The first five pools have nothing left today.
    static bool IsShowWarning();
    // Removes and returns a uniformly chosen element; 0 (and an error logged) for an empty list.
    static int GetRandomInList(std::vector<int>& rList);

    static void Reset();
};

} // namespace quokka::wallet
