#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/DateTime.h"

namespace quokka::core {

// The state that changes once per game day (22 hours on the tamper-resistant
// clock): login days, reward-pool counters and error words, rating prompts, ad counts.
class PropCtrl {
public:
    static constexpr int REWARD_MAX_AMOUNT = 110;
    static constexpr double kGameDaySeconds = 79200;
    static constexpr const char* todayStr = "today_reward_pool_count_";
    static constexpr const char* lifeStr = "life_reward_pool_count_";
    static constexpr const char* errorStr = "error_reward_pool_count_";

    static int s_LoginDays;
    static int s_RatingShowCount;
    static engine::DateTime s_LastRewardTime;
    static int64_t s_LoginTime;
    static bool s_SecondDay;
    static std::vector<int> s_ActiveRewardPool;
    static std::vector<int> s_TodayRewardPoolCount;
    static std::vector<int> s_LifeRewardPoolCount;
    static int s_Version;

    // Start-up: fixes the game version, loads the pool counters and runs the day check.
    static void InitData();
    static void InitLogin();
    static void InitRewardData();
    // The day check: on a new game day resets the daily counters here and in progress and products.
    static void CheckRefreshDay();
    // True (and the new day begun) when 22 hours have passed since the current day began.
    static bool IsNewDay();
    // Seconds until the next game day may begin; 0 when that moment has passed.
    static int GetRewardLeftTime();
    static bool IsVersion1();
    static void OnShowRatingPanel();
    static void AddPlayAdCounts();

    static void ActiveRewardPool();
    static void ClearTodayRewardPool();
    static void ClearRewardErrorAmount(int rewardID);
    // A payment from the pool succeeded.
    static void GetRewardID(int rewardID);
    // A payment from the pool failed.
    static void AddErrorRewardID(int rewardID);
    static bool IsRewardInErrorState(int rewardID);

    // Lists stored as decimal ids each followed by ";".
    static std::vector<int> GetList(const std::string& key);
    static void SaveList(const std::string& key, const std::vector<int>& list);

    // Forgets the loaded state (tests).
    static void Reset();

private:
    static bool ValidID(int rewardID) { return rewardID >= 1 && rewardID <= REWARD_MAX_AMOUNT; }
};

} // namespace quokka::core
