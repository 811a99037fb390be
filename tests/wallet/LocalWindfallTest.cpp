#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <optional>

#include "support/GameFixture.h"
#include "support/NetErrorBox.h"

using namespace quokka;
using core::PropCtrl;
using engine::PlayerPrefs;
using wallet::LocalWindfall;
using wallet::WindfallHelper;
using Result = WindfallHelper::WindfallGetResult;

namespace {

class LocalWindfallTest : public test::GameFixture {
protected:
    // Taken from Instance in SetUp. A test that calls Init again gets a new wallet and must go
    // through Instance from then on.
    LocalWindfall* wallet = nullptr;
    // Optional so that it can be built in SetUp, after the base fixture is ready, rather than
    // together with the test object.
    std::optional<test::NetErrorBox> netError;
    int refreshes = 0;

    void SetUp() override {
        GameFixture::SetUp();
        netError.emplace();
        LocalWindfall::Init();
        wallet = LocalWindfall::Instance;
        // Counts the refreshes and fails the test if one ever reports false. A refused payment
        // must not call it at all.
        wallet->SetUpdateUserStaticAction([this](bool ok) {
            EXPECT_TRUE(ok);
            ++refreshes;
        });
    }

    // The reward pools of the first login day.
    void LoadPools() {
        // Kept out of SetUp because some tests need to see what requests do before the pools
        // exist.
        core::DataMgr::InitRewardPool();
        PropCtrl::InitData();
    }

    static void Offline(bool offline) {
        engine::Application::SetInternetReachability(offline
                                                         ? engine::NetworkReachability::NotReachable
                                                         : engine::NetworkReachability::ReachableViaCarrier);
    }

    // Five failures put a pool into its error state, and requests then pass over it.
    static void FailTimes(int pool, int n) {
        for (int i = 0; i < n; ++i)
            PropCtrl::AddErrorRewardID(pool);
    }
};

} // namespace

TEST_F(LocalWindfallTest, FreshInstallIsEmpty) {
    EXPECT_EQ(wallet->GetCash(), 0.0f);
    EXPECT_EQ(wallet->GetCoin(), 0);
    EXPECT_EQ(WindfallHelper::GetCash(), 0.0f);
}

// Cash is held within 0 and 149.98 and coins within 0 and 99,999,999, so neither can reach the
// goals of 150 and 100,000,000 shown on the redeem screen.
TEST_F(LocalWindfallTest, BalancesStayInTheirRanges) {
    struct CashCase {
        float start, add, expected;
    } cash[] = {
        {149.90f, 0.50f, 149.98f}, {3, -5, 0}, {0, 12.5f, 12.5f}, {10, -2.25f, 7.75f}, {0, 1000, 149.98f}};
    for (const auto& c : cash) {
        // Written straight to the preferences, behind the wallet's back. This works because the
        // wallet reads the stored value for every payment and keeps no copy.
        PlayerPrefs::SetString(LocalWindfall::LocalCash, LocalWindfall::CashText(c.start));
        wallet->AddCash(c.add);
        EXPECT_FLOAT_EQ(wallet->GetCash(), c.expected) << c.start << " + " << c.add;
    }
    struct CoinCase {
        int start, add, expected;
    } coins[] = {
        {99999990, 20, 99999999}, {50, -100, 0}, {10, 5, 15}, {99999999, INT_MAX, 99999999}, {5, INT_MIN, 0}};
    // 99999999 + INT_MAX is 2247483646, more than an int can hold, so the limit has to be applied
    // without first forming that sum as an int.
    for (const auto& c : coins) {
        PlayerPrefs::SetInt(LocalWindfall::LocalCoin, c.start);
        wallet->AddCoin(c.add);
        EXPECT_EQ(wallet->GetCoin(), c.expected) << c.start << " + " << c.add;
    }
    // Five cash and five coin payments: one that was cut to the limit still counts as a refresh.
    EXPECT_EQ(refreshes, 10);
}

TEST_F(LocalWindfallTest, CashIsStoredAsShortDecimalText) {
    wallet->AddCash(12.5f);
    EXPECT_EQ(PlayerPrefs::GetString(LocalWindfall::LocalCash), "12.5");
    wallet->AddCash(137.48f);
    // 12.5 + 137.48 gives exactly the upper limit, and the text must show it without float noise
    // such as extra digits.
    EXPECT_EQ(PlayerPrefs::GetString(LocalWindfall::LocalCash), "149.98");
    wallet->AddCash(-149.98f);
    EXPECT_EQ(PlayerPrefs::GetString(LocalWindfall::LocalCash), "0");

    // A damaged stored value reads as 0 and the next payment repairs it.
    PlayerPrefs::SetString(LocalWindfall::LocalCash, "12,5x");
    // The whole text is rejected; its leading 12 is not used. The payment of 1 then starts from 0.
    EXPECT_EQ(wallet->GetCash(), 0.0f);
    wallet->AddCash(1);
    EXPECT_EQ(PlayerPrefs::GetString(LocalWindfall::LocalCash), "1");
}

TEST_F(LocalWindfallTest, BalancesSurviveAReopenedStore) {
    wallet->AddCash(4.75f);
    wallet->AddCoin(31337);
    ReopenPrefs();
    LocalWindfall::Init();
    EXPECT_FLOAT_EQ(LocalWindfall::Instance->GetCash(), 4.75f);
    EXPECT_EQ(LocalWindfall::Instance->GetCoin(), 31337);
}

TEST_F(LocalWindfallTest, OfflinePaymentsAreRefusedAndShowTheNetworkError) {
    wallet->AddCash(2);
    wallet->AddCoin(100);
    EXPECT_FALSE(netError->Opened());
    Offline(true);
    wallet->AddCash(1);
    EXPECT_TRUE(netError->Opened());
    wallet->AddCoin(50);
    EXPECT_TRUE(netError->Opened());
    EXPECT_EQ(wallet->GetCash(), 2.0f);
    EXPECT_EQ(wallet->GetCoin(), 100);
    // Only the two payments made online refreshed the screen.
    EXPECT_EQ(refreshes, 2);

    Offline(false);
    wallet->AddCoin(50);
    EXPECT_EQ(wallet->GetCoin(), 150);
    EXPECT_FALSE(netError->Opened());
}

TEST_F(LocalWindfallTest, MoneyHelpers) {
    wallet->AddCash(3.5f);
    EXPECT_EQ(WindfallHelper::GetLocalMoney(7.25f), 7.25f);
    EXPECT_EQ(WindfallHelper::GetMoneyFlag(), "$");
    EXPECT_EQ(WindfallHelper::GetMyMoneyUS(), 3.5f);
    EXPECT_EQ(WindfallHelper::GetMoneyK(), 1);
    EXPECT_EQ(WindfallHelper::GetCoin(), 0);

    std::vector<int> list = {4, 8, 15};
    std::vector<int> drawn;
    // Each draw also removes the number from the list, otherwise this loop would not end. The
    // order is random, hence the sort before comparing.
    while (!list.empty())
        drawn.push_back(WindfallHelper::GetRandomInList(list));
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<int>{4, 8, 15}));

    std::map<int, int> counts;
    for (int i = 0; i < 30000; ++i) {
        // Made anew each round because a draw shortens it. With 30000 draws a share strays by
        // about 0.003, so a tolerance of 0.015 leaves ample room for chance.
        std::vector<int> three = {0, 1, 2};
        ++counts[WindfallHelper::GetRandomInList(three)];
    }
    for (int v = 0; v < 3; ++v)
        EXPECT_NEAR(counts[v] / 30000.0, 1.0 / 3, 0.015);
}

TEST_F(LocalWindfallTest, CashRequestTakesTheFirstUsablePoolAndIsAnsweredOnce) {
    LoadPools();
    wallet->AskForCash();
    EXPECT_EQ(wallet->cashRewardID, 1);
    EXPECT_EQ(WindfallHelper::activityName, "ID_1");

    WindfallHelper::GetMoneyReward(Result::Success, 1, 0.5f, 0);
    // Pool numbers start at 1 and the counters at 0, so pool 1 is counted at index 0.
    EXPECT_EQ(PropCtrl::s_TodayRewardPoolCount[0], 1);
    EXPECT_EQ(PropCtrl::s_LifeRewardPoolCount[0], 1);
    // Answered: a second answer reaches nobody.
    WindfallHelper::GetMoneyReward(Result::Success, 1, 0.5f, 0);
    EXPECT_EQ(PropCtrl::s_TodayRewardPoolCount[0], 1);
    // The handlers count; they never pay.
    EXPECT_EQ(wallet->GetCash(), 0.0f);

    // Within 20 seconds nothing happens, even with pool 1 broken meanwhile.
    FailTimes(1, 5);
    ASSERT_TRUE(PropCtrl::IsRewardInErrorState(1));
    // At 19 seconds the request is ignored and the old pool number stays. At 20 it goes through
    // and skips the broken pool 1 for pool 2.
    AdvanceClock(19);
    wallet->AskForCash();
    EXPECT_EQ(wallet->cashRewardID, 1);
    AdvanceClock(1);
    wallet->AskForCash();
    EXPECT_EQ(wallet->cashRewardID, 2);

    WindfallHelper::GetMoneyReward(Result::Failed, 0, 0, 0);
    // The failure is charged to pool 2, the one last asked, and does not use up any of its
    // payments for the day.
    EXPECT_EQ(PlayerPrefs::GetInt("error_reward_pool_count_2", 0), 1);
    EXPECT_EQ(PropCtrl::s_TodayRewardPoolCount[1], 0);
}

TEST_F(LocalWindfallTest, CashRequestWithoutAPoolKeepsItsTime) {
    // Pools not loaded: none is found, and the next request may come at once.
    wallet->AskForCash();
    // Finding no pool sets no callback and does not start the wait, so the request after loading
    // succeeds with no time passed.
    EXPECT_EQ(wallet->cashRewardID, 0);
    EXPECT_FALSE(WindfallHelper::OnRewardGet);
    LoadPools();
    wallet->AskForCash();
    EXPECT_EQ(wallet->cashRewardID, 1);

    // An answer that arrives after the wallet was made anew reaches the new wallet, which asked nothing.
    LocalWindfall::Init();
    WindfallHelper::GetMoneyReward(Result::Success, 1, 0.5f, 0);
    EXPECT_EQ(PropCtrl::s_TodayRewardPoolCount[0], 0);
}

// Differs from cash: a coin request that finds no pool still starts the 20 seconds. The one at 10
// seconds is ignored although the pools are loaded by then.
TEST_F(LocalWindfallTest, CoinRequestsWaitTwentySecondsEvenAfterFindingNothing) {
    wallet->AskForCoin();
    EXPECT_EQ(wallet->coinRewardID, 0);
    LoadPools();
    AdvanceClock(10);
    wallet->AskForCoin();
    EXPECT_EQ(wallet->coinRewardID, 0);
    AdvanceClock(10);
    wallet->AskForCoin();
    EXPECT_EQ(wallet->coinRewardID, 10);
    EXPECT_EQ(WindfallHelper::activityName, "ID_10");
    WindfallHelper::GetMoneyReward(Result::Retry, 2, 50, 0);
    // Retry is counted as an error of the pool, just like Failed.
    EXPECT_EQ(PlayerPrefs::GetInt("error_reward_pool_count_10", 0), 1);
}

TEST_F(LocalWindfallTest, LastCoinRequestAsksPoolSixty) {
    LoadPools();
    // Breaks pools 10 to 18, so that the search runs through to its last step.
    for (int pool = 10; pool <= 18; ++pool)
        FailTimes(pool, 5);
    // Pool 19 is never asked: the last coin request uses pool 60 in its place.
    PropCtrl::s_ActiveRewardPool.push_back(60);
    wallet->AskForCoin();
    EXPECT_EQ(wallet->coinRewardID, 60);
    WindfallHelper::GetMoneyReward(Result::Success, 2, 5000, 0);
    EXPECT_EQ(PropCtrl::s_TodayRewardPoolCount[59], 1);
    EXPECT_EQ(PropCtrl::s_TodayRewardPoolCount[18], 0);
}

// The third argument is the type: 1 pays the value in the pool's row, cash for pool 1 and coins
// for pool 10.
TEST_F(LocalWindfallTest, LaunchEventPaysThePoolRow) {
    LoadPools();
    std::vector<bool> results;
    auto finish = [&](bool ok, const std::string& data) {
        EXPECT_TRUE(data.empty());
        results.push_back(ok);
    };
    wallet->LaunchEvent(1, finish, 1);
    wallet->LaunchEvent(10, finish, 1);
    EXPECT_FLOAT_EQ(wallet->GetCash(), core::DataMgr::s_RewardPoolList[0].m_Value);
    EXPECT_EQ(wallet->GetCoin(), static_cast<int>(core::DataMgr::s_RewardPoolList[9].m_Value));
    // Another type pays nothing but still finishes.
    wallet->LaunchEvent(10, finish, 2);
    EXPECT_EQ(wallet->GetCoin(), static_cast<int>(core::DataMgr::s_RewardPoolList[9].m_Value));
    // No such pool: nothing paid, reported as a failure.
    wallet->LaunchEvent(500, finish, 1);
    Offline(true);
    wallet->LaunchEvent(1, finish, 1);
    // Without a finish function the call must simply return. It adds no result, so six calls leave
    // five entries.
    wallet->LaunchEvent(1, nullptr, 1);
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, false, false}));
    // Being offline is reported through the finish function alone, unlike a direct payment, which
    // opens the network error.
    EXPECT_FALSE(netError->Opened());
}

TEST_F(LocalWindfallTest, PoolUsabilityAndWarning) {
    // With no pools loaded there is nothing left to pay, so the warning shows.
    EXPECT_TRUE(WindfallHelper::IsShowWarning());
    LoadPools();
    EXPECT_TRUE(WindfallHelper::IsRewardIDCanUse(1));
    // Active from login day 2 only.
    EXPECT_FALSE(WindfallHelper::IsRewardIDCanUse(4));
    // Numbers outside 1 to 60 are answered with false and must not be used as an index.
    EXPECT_FALSE(WindfallHelper::IsRewardIDCanUse(0));
    EXPECT_FALSE(WindfallHelper::IsRewardIDCanUse(61));
    EXPECT_FALSE(WindfallHelper::IsShowWarning());

    // Use up today's payments of the active pools among the first five.
    for (int pool = 1; pool <= 5; ++pool) {
        // Each GetRewardID call uses up one payment, so calling it as often as the day limit
        // allows leaves nothing in the row.
        const auto& row = core::DataMgr::s_RewardPoolList[pool - 1];
        for (int i = 0; i < row.m_DayLimit; ++i)
            PropCtrl::GetRewardID(pool);
    }
    EXPECT_FALSE(WindfallHelper::IsRewardIDCanUse(1));
    EXPECT_TRUE(WindfallHelper::IsShowWarning());
}

TEST_F(LocalWindfallTest, TheWarningWeighsTheFirstFivePoolsAndNoOther) {
    LoadPools();
    const auto& pools = core::DataMgr::s_RewardPoolList;
    ASSERT_GE(pools.size(), 6u);
    PropCtrl::s_ActiveRewardPool = {1, 2, 3, 4, 5, 6};
    // Pools 1 to 4 used up today.
    for (int pool = 1; pool <= 4; ++pool)
        PropCtrl::s_TodayRewardPoolCount[pool - 1] = pools[pool - 1].m_DayLimit;
    ASSERT_GT(pools[4].GetTodayUseAmount(), 0);
    ASSERT_GT(pools[5].GetTodayUseAmount(), 0);
    EXPECT_FALSE(WindfallHelper::IsShowWarning()) << "the fifth pool alone still pays today";
    PropCtrl::s_TodayRewardPoolCount[4] = pools[4].m_DayLimit;
    EXPECT_TRUE(WindfallHelper::IsShowWarning()) << "the sixth pool's payments do not count";
}

TEST_F(LocalWindfallTest, ACountAboveItsLimitWeighsInTheWarning) {
    LoadPools();
    // Day limits of the active pools 1, 2, 3: 10, 10, 5. Pool 1 counts 13 (its limit was cut between runs).
    PropCtrl::s_TodayRewardPoolCount[0] = 13;
    PropCtrl::s_TodayRewardPoolCount[1] = 10;
    PropCtrl::s_TodayRewardPoolCount[2] = 3;
    // 10 - 13 is left negative rather than raised to 0, and so it cancels what pool 3 still has.
    EXPECT_EQ(core::DataMgr::s_RewardPoolList[0].GetTodayUseAmount(), -3);
    EXPECT_EQ(core::DataMgr::s_RewardPoolList[2].GetTodayUseAmount(), 2);
    EXPECT_TRUE(WindfallHelper::IsShowWarning()) << "-3 + 0 + 2 is below 1";
    wallet->AskForCash();
    // The choice looks at each pool by itself: 1 and 2 are used up, while 3 has two payments left.
    // A request can thus succeed while the warning shows.
    EXPECT_EQ(wallet->cashRewardID, 3);
}

TEST_F(LocalWindfallTest, AnAnswerIsGivenThenTheSlotCleared) {
    std::vector<std::string> seen;
    WindfallHelper::SetCallBack([&](Result, int, float, float) {
        // The slot is still filled while the answer runs and is emptied afterwards. That order is
        // what discards the callback set inside, so a follow-up request has to wait until the
        // answer has returned.
        seen.push_back(WindfallHelper::OnRewardGet ? "set during the call" : "cleared before the call");
        // A request started from the answer is cleared with it.
        WindfallHelper::SetCallBack([&](Result, int, float, float) { seen.push_back("second"); });
    });
    WindfallHelper::GetMoneyReward(Result::Success, 1, 0.5f, 0);
    EXPECT_FALSE(WindfallHelper::OnRewardGet);
    WindfallHelper::GetMoneyReward(Result::Success, 1, 0.5f, 0);
    EXPECT_EQ(seen, std::vector<std::string>{"set during the call"});
}
