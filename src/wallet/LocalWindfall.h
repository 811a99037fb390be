#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/base/DateTime.h"
#include "wallet/WindfallHelper.h"

namespace quokka::wallet {

// The player's wallet on the device: cash in dollars and coins, in the preference
// store. Every payment needs the network; offline it is refused and the
// network-error box opens.
class LocalWindfall {
public:
    static constexpr const char* LocalCash = "LocalWindfall_LocalCash";
    static constexpr const char* LocalCoin = "LocalWindfall_LocalCoin";
    static constexpr float maxCash = 149.98f;
    static constexpr int maxCoin = 99999999;
    static constexpr double ASK_TIME_DELTA = 20;
    static constexpr const char* TAG = "LOCAL_WINDFALL";
    static constexpr int CASH_ID_START = 1, CASH_ID_END = 9;
    static constexpr int COIN_ID_START = 10, COIN_ID_END = 19;
    // The last coin request id asks pool 60 in place of pool 19.
    static constexpr int kLastCoinPool = 60;

    static inline LocalWindfall* Instance = nullptr;

    int cashRewardID = 0;
    int coinRewardID = 0;
    engine::DateTime lastAskCashTime;
    engine::DateTime lastAskCoinTime;
    std::function<void(bool)> OnUpdateUserStaticAction;

    static void Init();
    // Drops the instance (tests, restart).
    static void Reset();

    float GetCash() const;
    int GetCoin() const;
    // Both refuse (and open the network-error box) without network; balances stay in range.
    void AddCash(float money);
    void AddCoin(int coin);
    void UpdateUserStaticAction();
    void SetUpdateUserStaticAction(std::function<void(bool)> action) {
        OnUpdateUserStaticAction = std::move(action);
    }

    void AskForCash();
    void AskForCoin();
    void OnAskCashCallBack(WindfallHelper::WindfallGetResult result, int type, float value, float originCash);
    void OnAskCoinCallBack(WindfallHelper::WindfallGetResult result, int type, float value, float originCash);

    // eventData is always empty here; the pool-reward service would fill it.
    using LaunchEventFinish = std::function<void(bool success, const std::string& eventData)>;
    // Type 1 pays pool rewardID (1-based) into the wallet; reports false without network.
    void LaunchEvent(int rewardID, const LaunchEventFinish& onLaunchEventFinishAction, int type);

    // The text a cash balance is stored as: the float's shortest round-trip form.
    static std::string CashText(float cash);

private:
    static std::unique_ptr<LocalWindfall>& Holder();
    static bool IsReachable();
    int FindPool(int idStart, int idEnd) const;
};

} // namespace quokka::wallet
