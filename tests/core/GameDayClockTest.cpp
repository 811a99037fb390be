#include <gtest/gtest.h>

#include "core/DataMgr.h"
#include "core/LogicCtrl.h"
#include "core/PropCtrl.h"
#include "engine/base/Clock.h"
#include "engine/store/PlayerPrefs.h"
#include "productreward/ProductRewardCtrl.h"
#include "support/GameFixture.h"

using namespace quokka;
using engine::Clock;
using engine::DateTime;
using engine::PlayerPrefs;
using engine::SecureClock;
using engine::TimeSpan;

namespace {

// The game day on the real tamper-resistant clock, over an injected device and boot-time clock.
class GameDayClockTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        SecureClock::SetSource({});
        Clock::SetBootSource([this] { return boot; }, [] { return std::string("boot-a"); });
    }
    void TearDown() override {
        Clock::SetBootSource({}, {});
        GameFixture::TearDown();
    }
    void Launch() {
        core::LogicCtrl::Init();
        productreward::ProductRewardCtrl::Init();
        core::DataMgr::InitRewardPool();
        core::PropCtrl::InitData();
    }
    void Relaunch() {
        RestartProcess();
        Launch();
    }
    int64_t boot = TimeSpan::FromHours(2).ticks;
};

TEST_F(GameDayClockTest, SettingTheDeviceClockAheadBringsNoNewDayTheTimeThatPassesDoes) {
    Launch();
    ASSERT_EQ(PlayerPrefs::GetInt("login_days", 0), 1);
    PlayerPrefs::SetInt("watch_ad_add_step", 0); // the day's videos used up

    // The player sets the phone 22 hours ahead a minute later and relaunches.
    AdvanceClock(22 * 3600 + 60);
    boot += TimeSpan::FromMinutes(1).ticks;
    Relaunch();
    EXPECT_EQ(PlayerPrefs::GetInt("login_days", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("watch_ad_add_step", -1), 0) << "no new videos";

    // ... and back again: the game day does not go backwards either.
    AdvanceClock(-3 * 86400.0);
    boot += TimeSpan::FromMinutes(1).ticks;
    Relaunch();
    EXPECT_EQ(PlayerPrefs::GetInt("login_days", 0), 1);

    // 22 hours really pass.
    boot += TimeSpan::FromHours(22).ticks;
    Relaunch();
    EXPECT_EQ(PlayerPrefs::GetInt("login_days", 0), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("watch_ad_add_step", -1), 50);
}

} // namespace
