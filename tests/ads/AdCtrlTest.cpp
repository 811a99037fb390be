/*
 * Drives the ad policy frame by frame against the simulated network and checks when an
 * interstitial may be tried, what a rewarded video grants and when the network-error box opens.
 * Two clocks matter: AdvanceClock moves the wall clock that the cooldowns are measured on, while
 * Run and RunUntil step frames and the network's clock, on which loads and shows progress. A test
 * that wants a real interstitial needs both, first frames until the unit is loaded and then a
 * wall-clock jump past the cooldown.
 */
#include "ads/AdCtrl.h"

#include <gtest/gtest.h>

#include <optional>

#include "AdsFixture.h"
#include "ads/AdsHelper.h"
#include "core/GameMain.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"
#include "remote/GameFirebaseRemoteConfig.h"
#include "support/NetErrorBox.h"

namespace quokka::test {
namespace {

using ads::AdCtrl;
using ads::AdsHelper;
using ads::AdsManager;

class AdCtrlTest : public AdsFixture {
protected:
    std::optional<NetErrorBox> netError;

    void SetUp() override {
        AdsFixture::SetUp();
        // The base set-up resets the process state first, so the box is made in the state that the
        // test runs in.
        netError.emplace();
    }

    // The ad policy on its own object, as start-up makes it, started by one frame.
    AdCtrl* MakeAdCtrl() {
        // The settings have to reach the network before the frame below, in which the new
        // component starts.
        Network();
        auto* ctrl = engine::SceneObject::Create("adctrl")->AddComponent<AdCtrl>();
        Step();
        return ctrl;
    }
    // Moves the wall clock alone: no frame runs and the network's clock stands still, so a pending
    // load does not finish meanwhile. Negative seconds set the clock back.
    static void AdvanceClock(double seconds) { sNow = sNow.AddSeconds(seconds); }
};

// The wall clock stands still between jumps, so 179 + 1 lands exactly on 180 seconds and shows
// that the limit itself is enough. The try made there starts a new wait of 80 seconds, probed the
// same way with 79 + 1.
TEST_F(AdCtrlTest, AFreshInstallWaits180SecondsThenTheRemoteCooldown) {
    AdCtrl* ctrl = MakeAdCtrl();
    ASSERT_EQ(remote::GameFirebaseRemoteConfig::insertAdCD, 80);
    AdvanceClock(179);
    EXPECT_FALSE(ctrl->IsCanShowInsertAd());
    EXPECT_FALSE(ctrl->TryShowInsertAd());
    AdvanceClock(1);
    EXPECT_TRUE(ctrl->IsCanShowInsertAd());
    EXPECT_TRUE(ctrl->IsCanShowInsertAd()) << "asking has no side effect";
    // Nothing is loaded yet: the attempt still counts and restarts the cooldown.
    EXPECT_FALSE(AdsManager::Instance()->IsIADValid(AdsHelper::INTERSTITIAL_ID));
    EXPECT_TRUE(ctrl->TryShowInsertAd());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("first_watch_ad", 0), 1);
    EXPECT_FALSE(ctrl->TryShowInsertAd());
    AdvanceClock(79);
    EXPECT_FALSE(ctrl->TryShowInsertAd());
    AdvanceClock(1);
    EXPECT_TRUE(ctrl->TryShowInsertAd());
}

TEST_F(AdCtrlTest, ALaterLaunchUsesTheRemoteCooldownFromItsStart) {
    engine::PlayerPrefs::SetInt("first_watch_ad", 1);
    AdCtrl* ctrl = MakeAdCtrl();
    AdvanceClock(79);
    EXPECT_FALSE(ctrl->TryShowInsertAd());
    AdvanceClock(1);
    int done = 0;
    // True means that the attempt was counted, not that an ad is on screen.
    EXPECT_TRUE(ctrl->TryShowInsertAd2([&] { ++done; }, [&] { ++done; }));
    EXPECT_EQ(done, 0) << "nothing was ready to show, so nothing calls back";
}

// The try is made at +200 s and the clock then goes back to -3400 s, so the time since the try is
// negative. The jump of 3680 s leads to +280 s, exactly 80 after the try.
TEST_F(AdCtrlTest, AClockMovedBackBlocksInterstitialsUntilItCatchesUp) {
    AdCtrl* ctrl = MakeAdCtrl();
    AdvanceClock(200);
    ASSERT_TRUE(ctrl->TryShowInsertAd());
    AdvanceClock(-3600);
    EXPECT_FALSE(ctrl->TryShowInsertAd());
    AdvanceClock(3600 + 80);
    EXPECT_TRUE(ctrl->TryShowInsertAd());
}

TEST_F(AdCtrlTest, AnInterstitialShownAfterTheCooldownCompletes) {
    AdCtrl* ctrl = MakeAdCtrl();
    RunUntil([] { return AdsManager::Instance()->IsIADValid(AdsHelper::INTERSTITIAL_ID); });
    AdvanceClock(180);
    int finished = 0, failed = 0;
    EXPECT_TRUE(ctrl->TryShowInsertAd2([&] { ++finished; }, [&] { ++failed; }));
    Run(6);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 0);
}

TEST_F(AdCtrlTest, NoVideoReadyOpensTheNetworkErrorBoxAndGrantsNothing) {
    // Has to be set before MakeAdCtrl, which hands the settings to the network.
    settings.fillRate = 0;
    AdCtrl* ctrl = MakeAdCtrl();
    Run(5);
    EXPECT_FALSE(ctrl->IsLoadedContinueAd());
    bool granted = false;
    ctrl->ShowContinueAds([&] { granted = true; });
    // Longer than the 10-second video, so a reward would have shown up by now.
    Run(20);
    EXPECT_TRUE(netError->Opened());
    EXPECT_FALSE(granted);
}

TEST_F(AdCtrlTest, AWatchedVideoGrantsItsRewardOnTheMainThread) {
    AdCtrl* ctrl = MakeAdCtrl();
    RunUntil([&] { return ctrl->IsLoadedContinueAd(); });
    ASSERT_TRUE(ctrl->IsLoadedContinueAd());
    int granted = 0;
    ctrl->ShowContinueAds([&] { ++granted; });
    Run(11);
    EXPECT_EQ(granted, 1);
    EXPECT_FALSE(netError->Opened());
    // Closed early: nothing, and no message either.
    platform::AdNetwork::Instance().Configure([&] {
        // The changed copy goes to the network alone; the fixture's own settings keep their reward
        // chance.
        auto s = settings;
        s.rewardChance = 0;
        return s;
    }());
    RunUntil([&] { return ctrl->IsLoadedContinueAd(); });
    ctrl->ShowContinueAds([&] { ++granted; });
    Run(11);
    EXPECT_EQ(granted, 1);
    EXPECT_FALSE(netError->Opened());
}

// Ten seconds are enough for a second set of loads to begin, yet the reward unit has seen a single
// request.
TEST_F(AdCtrlTest, TheWrapperStartsOncePerProcessAndTheBannerStaysHidden) {
    AdCtrl* first = MakeAdCtrl();
    auto* second = engine::SceneObject::Create("adctrl")->AddComponent<AdCtrl>();
    Step();
    EXPECT_EQ(AdCtrl::instance.get(), first);
    EXPECT_NE(AdCtrl::instance.get(), second);
    Run(10);
    EXPECT_EQ(platform::AdNetwork::Instance().LoadRequests(AdsHelper::REWARDVIDEO_ID), 1);
    EXPECT_TRUE(AdsManager::Instance()->IsBADValid());
    EXPECT_FALSE(platform::AdNetwork::Instance().IsBannerVisible(AdsHelper::BANNER_ID));
}

TEST_F(AdCtrlTest, TheEditorSwitchCompletesRewardsAtOnce) {
    AdCtrl* ctrl = MakeAdCtrl();
    ctrl->bEditor = true;
    int done = 0;
    ctrl->ShowContinueAds([&] { ++done; });
    ctrl->ShowLuckyDrawAds([&] { ++done; });
    // The four callbacks passed in these three calls add up to 2 before another frame runs.
    ctrl->ShowDynamicAd([&] { ++done; }, [&] { ++done; });
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(netError->Opened());
}

} // namespace
} // namespace quokka::test
