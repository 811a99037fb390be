/*
 * Checks the daily state that PropCtrl keeps across launches: login days, per-reward failure
 * words, reward pool counts and the number of ads played. Each test launches the controllers on a
 * clock it moves by hand, restarts at a chosen hour, then compares the static state with what is
 * stored under the PlayerPrefs keys. A game day lasts 22 hours from the stored last_reward_Time,
 * so most tests hinge on whether a restart falls before or after that limit. Controllers and the
 * pool table have to be set up before PropCtrl::InitData, since the day change it may start
 * reaches into them.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/CRewardPool.h"
#include "core/DataMgr.h"
#include "core/LogicCtrl.h"
#include "core/PropCtrl.h"
#include "engine/store/PlayerPrefs.h"
#include "productreward/ProductRewardCtrl.h"
#include "support/GameFixture.h"

using quokka::core::DataMgr;
using quokka::core::LogicCtrl;
using quokka::core::PropCtrl;
using quokka::engine::PlayerPrefs;

namespace {

class PropCtrlTest : public quokka::test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Taken after the base SetUp so that it holds the fixture's opening time; RestartAt
        // measures from here.
        start = sNow;
    }
    // A launch: the controllers the day check resets, then the daily state.
    void Launch(bool withPools = true) {
        LogicCtrl::Init();
        quokka::productreward::ProductRewardCtrl::Init();
        // InitData opens the pools due on the current login day from this table, so the table has
        // to be loaded first.
        if (withPools) DataMgr::InitRewardPool();
        PropCtrl::InitData();
    }
    void Restart(bool withPools = true) {
        RestartProcess();
        Launch(withPools);
    }
    // The hours count from the start of the test, not from the last restart, so days two, three
    // and four begin at 22, 44 and 66. A smaller value than before turns the clock back.
    void RestartAt(double hoursAfterStart) {
        sNow = start.AddHours(hoursAfterStart);
        Restart();
    }
    // The operation codes of the event records the statistics client queued.
    static std::vector<std::string> Sent() {
        std::vector<std::string> codes;
        for (auto& e : quokka::test::QueuedEvents103())
            codes.push_back(e.opCode);
        return codes;
    }
    int Error(int id) { return PlayerPrefs::GetInt(PropCtrl::errorStr + std::to_string(id), 0); }

    quokka::engine::DateTime start;
};

// With nothing stored, the player gets version 2 and the first launch itself opens login day 1.
// The whole day is still ahead, so the time left is 22 * 3600 = 79200 seconds.
TEST_F(PropCtrlTest, FirstStartBeginsLoginDayOne) {
    Launch();
    EXPECT_EQ(PlayerPrefs::GetInt("game_version", 0), 2);
    EXPECT_FALSE(PropCtrl::IsVersion1());
    EXPECT_EQ(PropCtrl::s_LoginDays, 1);
    EXPECT_EQ(PlayerPrefs::GetInt("login_days", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetString("last_reward_Time", ""), std::to_string(sNow.Ticks()));
    EXPECT_EQ(PlayerPrefs::GetString("last_loginTime", ""), std::to_string(sNow.Ticks()));
    EXPECT_EQ(PlayerPrefs::GetInt("first_dayofyear", 0), sNow.DayOfYear());
    // This key is first written by a change of day, so it is absent throughout the first one.
    EXPECT_FALSE(PlayerPrefs::HasKey("auto_show_task"));
    for (int id = 1; id <= PropCtrl::REWARD_MAX_AMOUNT; ++id) {
        ASSERT_TRUE(PlayerPrefs::HasKey(PropCtrl::todayStr + std::to_string(id))) << id;
        ASSERT_TRUE(PlayerPrefs::HasKey(PropCtrl::errorStr + std::to_string(id))) << id;
    }
    EXPECT_EQ(PropCtrl::s_TodayRewardPoolCount.size(), 110u);
    EXPECT_EQ(PropCtrl::s_LifeRewardPoolCount.size(), 110u);
    EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 79200);
}

// A stored login_days without game_version marks a player from before the version key, who gets 1
// instead of 2.
TEST_F(PropCtrlTest, PlayerWithLoginDaysBeforeTheVersionKeyIsVersionOne) {
    PlayerPrefs::SetInt("login_days", 3);
    Launch();
    EXPECT_EQ(PlayerPrefs::GetInt("game_version", 0), 1);
    EXPECT_TRUE(PropCtrl::IsVersion1());
    Restart();
    EXPECT_EQ(PlayerPrefs::GetInt("game_version", 0), 1) << "written once";
}

TEST_F(PropCtrlTest, GameDayIsTwentyTwoHours) {
    Launch();
    PropCtrl::OnShowRatingPanel();
    PropCtrl::OnShowRatingPanel();
    LogicCtrl::sInstance->UseFreeAdStepAmount();
    PlayerPrefs::SetInt("product_reward_spin_count", 3);

    // One minute short of the limit: 79200 - 79140 leaves 60 seconds, and one used step of 50
    // still shows as 49.
    RestartAt(21 + 59.0 / 60);
    EXPECT_EQ(PropCtrl::s_LoginDays, 1);
    EXPECT_EQ(PropCtrl::s_RatingShowCount, 2) << "same day: the stored count stands";
    EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 60);
    EXPECT_EQ(LogicCtrl::sInstance->GetFreeAdStepAmount(), 49);

    // Exactly 22 hours already counts as a new day, so the limit is inclusive.
    RestartAt(22);
    EXPECT_EQ(PropCtrl::s_LoginDays, 2);
    EXPECT_EQ(PropCtrl::s_RatingShowCount, 0);
    EXPECT_EQ(PlayerPrefs::GetInt("rating_show_count", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("auto_show_task", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("today_win_count", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetString("last_reward_Time", ""), std::to_string(sNow.Ticks()));
    EXPECT_EQ(LogicCtrl::sInstance->GetFreeAdStepAmount(), 50) << "progress reset its daily counter";
    EXPECT_EQ(PlayerPrefs::GetInt("product_reward_spin_count", 0), 7) << "products reset theirs";
    EXPECT_TRUE(PropCtrl::s_SecondDay) << "22 hours after 09:00 is the next calendar day";
    EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 79200);

    // A clock that runs backwards starts no day.
    RestartAt(10);
    EXPECT_EQ(PropCtrl::s_LoginDays, 2);
    // The login time is rewritten on every launch, even one that starts no day, unlike
    // last_reward_Time, which marks where the day began.
    EXPECT_EQ(PlayerPrefs::GetString("last_loginTime", ""), std::to_string(sNow.Ticks()));
}

// The first call moves the start of the day to the current time, so the second finds no time
// elapsed and the count stops at 2.
TEST_F(PropCtrlTest, CheckRefreshDayDuringARunStartsTheDayOnce) {
    Launch();
    AdvanceClock(22 * 3600);
    PropCtrl::CheckRefreshDay();
    PropCtrl::CheckRefreshDay();
    EXPECT_EQ(PropCtrl::s_LoginDays, 2);
}

// One number holds two counts: bad days times 10000 plus today's failures. The fifth failure of a
// day marks it bad, so 4 becomes 10005 and the reward is blocked. A new day clears only the low
// part, leaving 10000 and unblocking the reward until three bad days have gathered.
TEST_F(PropCtrlTest, ErrorWordsCountFailuresAndBadDays) {
    Launch();
    for (int i = 0; i < 4; ++i)
        PropCtrl::AddErrorRewardID(3);
    EXPECT_EQ(Error(3), 4);
    EXPECT_FALSE(PropCtrl::IsRewardInErrorState(3));
    PropCtrl::AddErrorRewardID(3);
    EXPECT_EQ(Error(3), 10005);
    EXPECT_TRUE(PropCtrl::IsRewardInErrorState(3));

    RestartAt(22);
    EXPECT_EQ(Error(3), 10000);
    EXPECT_FALSE(PropCtrl::IsRewardInErrorState(3));

    // The word goes 10000, 20005, 20000, 30005, 30000 over these two rounds.
    for (int day = 2; day <= 3; ++day) {
        for (int i = 0; i < 5; ++i)
            PropCtrl::AddErrorRewardID(3);
        RestartAt(22.0 * day);
    }
    EXPECT_EQ(Error(3), 30000);
    EXPECT_TRUE(PropCtrl::IsRewardInErrorState(3)) << "three bad days: lasting";
    EXPECT_FALSE(PropCtrl::IsRewardInErrorState(4));
}

TEST_F(PropCtrlTest, PoolActivationAndPaymentCounts) {
    Launch();
    // Shipped table: pools 1, 2, 3, 10 and 11 open on login day 1.
    EXPECT_EQ(PropCtrl::s_ActiveRewardPool, (std::vector<int>{1, 2, 3, 10, 11}));
    EXPECT_EQ(PlayerPrefs::GetString("s_ActiveRewardPool", ""), "1;2;3;10;11;");

    const auto& pool1 = DataMgr::s_RewardPoolList[0]; // 10 a day, 200 a life
    const auto& pool4 = DataMgr::s_RewardPoolList[3]; // opens on day 2
    EXPECT_TRUE(pool1.IsActivePool());
    EXPECT_FALSE(pool4.IsActivePool());
    EXPECT_EQ(pool4.GetTodayUseAmount(), 0);
    EXPECT_EQ(pool1.GetTodayUseAmount(), 10);
    // Ten payments use up the daily limit of 10, although 190 of the 200 for life remain.
    for (int i = 0; i < 10; ++i)
        PropCtrl::GetRewardID(1);
    EXPECT_FALSE(pool1.IsCanUse());
    EXPECT_EQ(pool1.GetCanUseAmount(), 0);

    RestartAt(22);
    // Newly opened pools are appended in the order they open, so the list is not sorted by id.
    EXPECT_EQ(PropCtrl::s_ActiveRewardPool, (std::vector<int>{1, 2, 3, 10, 11, 4, 5, 12, 13}));
    // The restart loaded the table again, so the pool is looked up anew instead of through pool1.
    const auto& again = DataMgr::s_RewardPoolList[0];
    EXPECT_EQ(PropCtrl::s_TodayRewardPoolCount[0], 0);
    EXPECT_EQ(PropCtrl::s_LifeRewardPoolCount[0], 10)
        << "the lifetime count survives the day and the restart";
    EXPECT_TRUE(again.IsCanUse());
    EXPECT_EQ(again.GetTodayUseAmount(), 10);

    // Without the table nothing is added and the stored list is kept.
    RestartAt(44);
    ReopenPrefs();
    PropCtrl::Reset();
    DataMgr::s_RewardPoolList.clear();
    PropCtrl::InitData();
    EXPECT_EQ(PlayerPrefs::GetString("s_ActiveRewardPool", ""), "1;2;3;10;11;4;5;12;13;6;14;");
}

// Saved lists end with a separator, so the empty last piece must not be read as an id.
TEST_F(PropCtrlTest, ListFormatSkipsEmptyPieces) {
    PlayerPrefs::SetString("ids", "3;;7;");
    EXPECT_EQ(PropCtrl::GetList("ids"), (std::vector<int>{3, 7}));
    EXPECT_TRUE(PropCtrl::GetList("absent").empty());
    PlayerPrefs::SetString("ids", "4;x;9");
    EXPECT_EQ(PropCtrl::GetList("ids"), (std::vector<int>{4, 9})) << "a damaged piece is skipped";
    PropCtrl::SaveList("ids", {1, 2, 5});
    EXPECT_EQ(PlayerPrefs::GetString("ids", ""), "1;2;5;");
}

TEST_F(PropCtrlTest, AdCountsReportThe45thAndTheFirstDays15th) {
    Launch();
    // Each record goes with exactly its ad: not one before, not one after.
    std::map<int, std::vector<std::string>> sentBy;
    for (int ad = 1; ad <= 46; ++ad) {
        PropCtrl::AddPlayAdCounts();
        // The queue is copied after every ad and keeps earlier records, so each entry holds all
        // codes sent so far.
        sentBy[ad] = Sent();
    }
    using Names = std::vector<std::string>;
    EXPECT_EQ(sentBy[14], Names{});
    EXPECT_EQ(sentBy[15], Names{"knife_ad_15"});
    EXPECT_EQ(sentBy[44], Names{"knife_ad_15"});
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(sentBy[45], (Names{"knife_ad_15", "knife_ad_45"}));
    EXPECT_EQ(sentBy[46], (Names{"knife_ad_15", "knife_ad_45"}));
    ReopenPrefs();
    EXPECT_EQ(PlayerPrefs::GetInt("ad_play_counts", 0), 46);
}

// All fifteen ads play on login day 2, so the count reaches 15 but the first-day condition fails.
TEST_F(PropCtrlTest, FifteenthAdAfterTheFirstDayIsNotReported) {
    Launch();
    RestartAt(22);
    for (int i = 0; i < 15; ++i)
        PropCtrl::AddPlayAdCounts();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PropCtrlTest, UnreadableStoredTimeCountsAsANewDay) {
    Launch();
    // Not a number, beyond 64 bits, before the year 1, past the year 9999.
    int day = 1;
    for (const char* bad : {"garbage", "99999999999999999999", "-5", "9223372036854775807"}) {
        PlayerPrefs::SetString("last_reward_Time", bad);
        // One hour is far below the 22-hour limit, so only the unreadable value can start the day.
        // The launch stores a good time again, which lets each round begin from a sound state.
        AdvanceClock(3600);
        Restart();
        EXPECT_EQ(PropCtrl::s_LoginDays, ++day) << bad;
        EXPECT_EQ(PlayerPrefs::GetString("last_reward_Time", ""), std::to_string(sNow.Ticks())) << bad;
        EXPECT_EQ(PropCtrl::GetRewardLeftTime(), 79200) << bad;
    }
}

} // namespace
