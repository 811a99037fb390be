#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "engine/PlayerPrefs.h"
#include "support/GameFixture.h"
#include "wallet/LocalWindfall.h"

using quokka::core::CLHJWeight;
using quokka::core::DataMgr;
using quokka::core::GameMain;
using quokka::core::LogicCtrl;
using quokka::engine::PlayerPrefs;

namespace {

class LogicCtrlTest : public quokka::test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        auto& links = LogicCtrl::GetLinks();
        links.popReward = [this] { calls.push_back("pop"); };
        links.showLhjChance = [this] { calls.push_back("chance"); };
        links.updateProgress = [this] { calls.push_back("progress"); };
        links.playFeverBGM = [this] { calls.push_back("feverOn"); };
        links.closeFeverBGM = [this] { calls.push_back("feverOff"); };
        links.resetTaskReward = [this] { calls.push_back("tasks"); };
        links.updateUser = [this] { calls.push_back("user"); };
        LogicCtrl::Init();
    }
    LogicCtrl& logic() { return *LogicCtrl::sInstance; }
    void SetCash(const char* text) {
        if (!quokka::wallet::LocalWindfall::Instance) quokka::wallet::LocalWindfall::Init();
        PlayerPrefs::SetString(quokka::wallet::LocalWindfall::LocalCash, text);
    }
    std::set<int> Draws(int n) {
        std::set<int> ids;
        for (int i = 0; i < n; ++i)
            ids.insert(logic().GetLHJRewardID());
        return ids;
    }
    void Restart() {
        ReopenPrefs();
        LogicCtrl::sInstance.reset();
        LogicCtrl::Init();
    }
    std::vector<std::string> calls;
};

TEST_F(LogicCtrlTest, FreshInstallDefaults) {
    EXPECT_EQ(logic().curStepCount, 100);
    EXPECT_EQ(logic().lhjCanPlayCount, 0);
    EXPECT_EQ(logic().GetMyCashBall(), 200);
    EXPECT_EQ(logic().GetFreeAdStepAmount(), 50);
    EXPECT_EQ(logic().gameLevel, 1);
    EXPECT_EQ(logic().userLevel, 1);
    EXPECT_EQ(logic().GetHolePlanID(), 0);
    EXPECT_EQ(logic().GetItemUseAmount(7), 3);
    EXPECT_EQ(logic().GetPassiveItemID(), 1);
    EXPECT_FALSE(logic().IsFreeMode());
}

TEST_F(LogicCtrlTest, CountersClampAtZero) {
    logic().curStepCount = 0;
    logic().UseStepCount();
    EXPECT_EQ(logic().curStepCount, 0);
    EXPECT_EQ(logic().shootBoxCount, 1) << "a paid drop counts even with no balls left";

    logic().UseLHJPlayChance();
    EXPECT_EQ(logic().lhjCanPlayCount, 0);
    logic().RemoveLHJPopCashAmount();
    logic().RemoveLHJPopCoinAmount();
    EXPECT_EQ(logic().lhjPopCashAmount, 0);
    EXPECT_EQ(logic().lhjPopCoinAmount, 0);

    logic().AddMyCashBall(-200);
    logic().UseMyCashBall();
    EXPECT_EQ(logic().GetMyCashBall(), 0);
    for (int i = 0; i < 51; ++i)
        logic().UseFreeAdStepAmount();
    EXPECT_EQ(logic().GetFreeAdStepAmount(), 0);
    logic().UseFreeTime(5);
    EXPECT_EQ(logic().freeModeTime, 0);
}

TEST_F(LogicCtrlTest, SlotDrawMasksOutcomeOneAndCashOutcomes) {
    // Organic players never draw 1 to 4.
    GameMain::IsMoneyUser = false;
    for (int id : Draws(2000))
        EXPECT_GE(id, 5);

    GameMain::IsMoneyUser = true;
    SetCash("149.58");
    std::set<int> ids = Draws(2000);
    EXPECT_EQ(ids.count(1), 0u);
    EXPECT_TRUE(ids.count(2) && ids.count(3) && ids.count(4)) << "money user at 149.58 can still win cash";

    SetCash("149.59");
    for (int id : Draws(2000))
        EXPECT_GE(id, 5);
}

TEST_F(LogicCtrlTest, AllZeroWeightsFallBackToOutcomeOne) {
    GameMain::IsMoneyUser = false;
    logic().lhjWeightList.clear();
    for (int id = 1; id <= 5; ++id)
        logic().lhjWeightList.emplace_back(DataMgr::Json{{"id", id}, {"weight", id <= 4 ? 50 : 0}});
    EXPECT_EQ(logic().GetLHJRewardID(), 1);
}

TEST_F(LogicCtrlTest, DrawsFollowTheWeights) {
    GameMain::IsMoneyUser = true;
    SetCash("10");
    logic().lhjWeightList.clear();
    int weights[] = {9, 0, 3, 1, 0};
    for (int i = 0; i < 5; ++i)
        logic().lhjWeightList.emplace_back(DataMgr::Json{{"id", i + 1}, {"weight", weights[i]}});
    std::map<int, int> seen;
    for (int i = 0; i < 4000; ++i)
        ++seen[logic().GetLHJRewardID()];
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NEAR(static_cast<double>(seen[3]) / seen[4], 3.0, 0.5);

    std::map<int, int> steps;
    for (int i = 0; i < 2000; ++i)
        ++steps[logic().GetStepRewardID()];
    for (auto [id, n] : steps) {
        EXPECT_GE(id, 1);
        EXPECT_LE(id, static_cast<int>(logic().freeWeightList.size()));
    }
    EXPECT_GT(steps[1], steps[6]) << "the shipped table makes small grants common";
}

TEST_F(LogicCtrlTest, SlotPayouts) {
    struct Case {
        int id, cash, coin, dog;
        std::vector<std::string> calls;
    } cases[] = {
        {2, 30, 0, 0, {"pop"}},
        {3, 20, 0, 0, {"pop"}},
        {4, 10, 0, 0, {"pop"}},
        {5, 0, 50, 0, {"pop"}},
        {6, 0, 30, 0, {"pop"}},
        {7, 0, 20, 0, {"pop"}},
        {8, 0, 0, 3, {"progress", "pop"}},
        {9, 0, 0, 0, {"chance"}},
        {1, 0, 0, 0, {}},
        {10, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        logic().lhjPopCashAmount = logic().lhjPopCoinAmount = 0;
        PlayerPrefs::SetInt(LogicCtrl::LHJ_POP_CASH_AMOUNT, 0);
        PlayerPrefs::SetInt(LogicCtrl::LHJ_POP_COIN_AMOUNT, 0);
        logic().ClearDogAmount();
        calls.clear();
        logic().GetLHJReward(c.id);
        EXPECT_EQ(logic().lhjPopCashAmount, c.cash) << c.id;
        EXPECT_EQ(logic().lhjPopCoinAmount, c.coin) << c.id;
        EXPECT_EQ(PlayerPrefs::GetInt(LogicCtrl::LHJ_POP_CASH_AMOUNT, 0), c.cash) << c.id;
        EXPECT_EQ(PlayerPrefs::GetInt(LogicCtrl::LHJ_POP_COIN_AMOUNT, 0), c.coin) << c.id;
        EXPECT_EQ(logic().GetDogAmount(), c.dog) << c.id;
        EXPECT_EQ(calls, c.calls) << c.id;
    }
    // During fever mode outcome 8 fills nothing but still pops.
    logic().OpenFreeMode();
    calls.clear();
    logic().GetLHJReward(8);
    EXPECT_EQ(logic().GetDogAmount(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"pop"}));
}

TEST_F(LogicCtrlTest, WindfallGaugeOpensFeverModeAtTen) {
    PlayerPrefs::SetInt("windfall_amount", 8);
    logic().AddDogAmount(1);
    EXPECT_EQ(logic().GetDogAmount(), 9);
    EXPECT_FALSE(logic().IsFreeMode());
    EXPECT_EQ(calls, (std::vector<std::string>{"progress"}));

    PlayerPrefs::SetInt("windfall_amount", 8);
    calls.clear();
    logic().freeBallCount = 7;
    logic().AddDogAmount(2);
    EXPECT_EQ(logic().GetDogAmount(), 0);
    EXPECT_TRUE(logic().IsFreeMode());
    EXPECT_EQ(logic().freeModeTime, 20);
    EXPECT_EQ(logic().GetFreeBall(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"feverOn", "progress"}));

    logic().UseFreeTime(5.5f);
    EXPECT_FLOAT_EQ(logic().freeModeTime, 14.5f);
    calls.clear();
    logic().CloseFreeMode();
    EXPECT_FALSE(logic().IsFreeMode());
    EXPECT_EQ(logic().freeModeTime, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"feverOff"}));

    // Points beyond ten are lost.
    PlayerPrefs::SetInt("windfall_amount", 9);
    logic().AddDogAmount(3);
    EXPECT_EQ(logic().GetDogAmount(), 0);
}

TEST_F(LogicCtrlTest, HolePlanCyclesThroughSix) {
    std::vector<int> plans;
    for (int i = 0; i < 7; ++i) {
        plans.push_back(logic().GetHolePlanID());
        logic().NextHoldReward();
    }
    EXPECT_EQ(plans, (std::vector<int>{0, 1, 2, 3, 4, 5, 0}));
}

TEST_F(LogicCtrlTest, CashBallTypeFromTheCashTable) {
    // Shipped thresholds: 20, 50, 80, 100, 120, 140, 148.
    struct Case {
        const char* cash;
        int type;
    } cases[] = {{"0", 1}, {"20", 1}, {"20.01", 2}, {"99.5", 4}, {"148", 7}, {"148.5", 0}};
    for (const auto& c : cases) {
        SetCash(c.cash);
        EXPECT_EQ(logic().GetRewardCashBallType(), c.type) << c.cash;
    }
}

TEST_F(LogicCtrlTest, ScoresLevelsCashBoxAndItems) {
    logic().AddCurScore(40);
    logic().AddCurScore(2);
    EXPECT_EQ(logic().GetBestScore(), 42);
    logic().SaveCurScore(10);
    EXPECT_EQ(logic().GetCurScore(), 10);
    EXPECT_EQ(logic().GetBestScore(), 42);

    logic().NextLevel();
    EXPECT_EQ(logic().gameLevel, 2);
    logic().ClearGameLevel();
    EXPECT_EQ(PlayerPrefs::GetInt("game_level", 0), 1);

    int need = logic().GetNeedExp();
    ASSERT_GT(need, 0);
    for (int i = 0; i < need - 1; ++i)
        logic().AddExp();
    EXPECT_FALSE(logic().TryUpdateUser());
    logic().AddExp();
    EXPECT_TRUE(logic().TryUpdateUser());
    EXPECT_EQ(logic().userLevel, 2);
    EXPECT_EQ(logic().curExp, 0);
    logic().userLevel = 999;
    EXPECT_EQ(logic().GetNeedExp(), logic().levelDataList.back().exp) << "beyond the table: the last row";

    logic().userLevel = 1;
    SetCash("50");
    EXPECT_FALSE(logic().IsHasCashBox(10));
    for (int i = 0; i < logic().GetNeedCashStep(); ++i)
        logic().AddCashStep();
    EXPECT_TRUE(logic().IsHasCashBox(10));
    SetCash("99.75");
    EXPECT_FALSE(logic().IsHasCashReward(5)) << "99.75 + 0.05 reaches 99.8";
    EXPECT_TRUE(logic().IsHasCashReward(4));

    logic().UseItemUseAmount(2);
    EXPECT_EQ(logic().GetItemUseAmount(2), 2);
    std::vector<int> passive;
    for (int i = 0; i < 4; ++i) {
        logic().UpdatePassiveItemID();
        passive.push_back(logic().GetPassiveItemID());
    }
    EXPECT_EQ(passive, (std::vector<int>{2, 3, 1, 2}));
}

TEST_F(LogicCtrlTest, RefreshDayRestoresVideoGrantsAndResetsTasks) {
    logic().UseFreeAdStepAmount();
    logic().RefreshDay();
    EXPECT_EQ(logic().GetFreeAdStepAmount(), 50);
    EXPECT_EQ(calls, (std::vector<std::string>{"tasks"}));
}

TEST_F(LogicCtrlTest, StoredCountersSurviveARestartButPendingPopsDoNot) {
    logic().AddStepCount(5);
    logic().AddLHJPlayChance(3);
    logic().AddLHJPlayChance();
    logic().AddThrowBallCount();
    logic().AddThrowBallCount();
    logic().UseMyCashBall();
    logic().UseFreeAdStepAmount();
    logic().AddCashStep();
    logic().SaveCurScore(77);
    logic().NextLevel();
    logic().AddExp();
    logic().AddDogAmount(4);
    logic().NextHoldReward();
    logic().UseItemUseAmount(1);
    logic().UpdatePassiveItemID();
    logic().AddLHJPopCashAmount(30);
    logic().AddLHJPopCoinAmount(20);
    logic().AddStepCount(0);

    Restart();
    EXPECT_EQ(logic().curStepCount, 105);
    EXPECT_EQ(logic().lhjCanPlayCount, 4);
    EXPECT_EQ(logic().GetThrowBallCount(), 2);
    EXPECT_EQ(logic().GetMyCashBall(), 199);
    EXPECT_EQ(logic().GetFreeAdStepAmount(), 49);
    EXPECT_EQ(logic().GetCashStep(), 1);
    EXPECT_EQ(logic().curScore, 77);
    EXPECT_EQ(logic().GetBestScore(), 77);
    EXPECT_EQ(logic().gameLevel, 2);
    EXPECT_EQ(logic().curExp, 1);
    EXPECT_EQ(logic().GetDogAmount(), 4);
    EXPECT_EQ(logic().GetHolePlanID(), 1);
    EXPECT_EQ(logic().GetItemUseAmount(1), 2);
    EXPECT_EQ(logic().GetPassiveItemID(), 2);
    EXPECT_EQ(logic().lhjPopCashAmount, 0);
    EXPECT_EQ(logic().lhjPopCoinAmount, 0);
    EXPECT_FALSE(logic().IsLHJInWork());

    logic().ClearThrowBallCount();
    EXPECT_EQ(logic().GetThrowBallCount(), 0);
}

TEST_F(LogicCtrlTest, UnconnectedLinksAreReportedNotFaked) {
    LogicCtrl::GetLinks() = LogicCtrl::Links{};
    logic().AddLHJPopCoinAmount(1);
    EXPECT_TRUE(logic().IsLHJInWork());
    logic().RemoveLHJPopCoinAmount();
    EXPECT_FALSE(logic().IsLHJInWork()) << "no board: not paused";
    LogicCtrl::GetLinks().isPauseGame = [] { return true; };
    EXPECT_TRUE(logic().IsLHJInWork());
}

} // namespace
