#include "platform/AdNetwork.h"
#include "engine/base/ProcessState.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

using quokka::platform::AdNetwork;

namespace {

// Records every rewarded and interstitial event with the network time and thread it came on.
struct Recorder {
    struct Entry {
        std::string what;
        double at;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<Entry> entries;

    void Add(const std::string& what) {
        // The callbacks run on the network's thread while the test reads from its own, so writes
        // to the entries go through the mutex.
        std::lock_guard lock(mutex);
        entries.push_back({what, AdNetwork::Instance().Now(), std::this_thread::get_id()});
    }
    std::vector<std::string> Names() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (auto& e : entries)
            out.push_back(e.what);
        return out;
    }
    // The callbacks capture this recorder by pointer, so it must outlive its registration. The
    // fixture resets the network in TearDown, before its recorder member is destroyed.
    void Listen(AdNetwork& net) {
        AdNetwork::RewardedListener r;
        r.loaded = [this](const std::string&) { Add("loaded"); };
        r.loadFailed = [this](const std::string&, int code) { Add("loadFailed " + std::to_string(code)); };
        r.displayed = [this](const std::string&) { Add("displayed"); };
        r.failedToDisplay = [this](const std::string&, int code) {
            Add("failedToDisplay " + std::to_string(code));
        };
        r.clicked = [this](const std::string&) { Add("clicked"); };
        r.hidden = [this](const std::string&) { Add("hidden"); };
        r.rewardReceived = [this](const std::string&, const std::string&, int) { Add("reward"); };
        net.AddRewardedListener(r);
        AdNetwork::BannerListener b;
        b.loaded = [this](const std::string&) { Add("bannerLoaded"); };
        b.loadFailed = [this](const std::string&, int) { Add("bannerFailed"); };
        net.AddBannerListener(b);
    }
};

class AdNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        quokka::engine::ProcessState::Reset();
        settings.manualClock = true;
        settings.seed = 7;
        settings.initSeconds = 1;
        settings.loadSeconds = 2;
        settings.fillRate = 1;
        settings.rewardedSeconds = 10;
    }
    void TearDown() override { quokka::engine::ProcessState::Reset(); }

    // Changes to the settings must come before this call, because they are handed over here. The
    // final advance equals initSeconds, so the network returns initialized with its clock at 1.
    AdNetwork& Start() {
        AdNetwork& net = AdNetwork::Instance();
        net.Configure(settings);
        recorder.Listen(net);
        net.SetSdkKey("key");
        net.Initialize();
        net.AdvanceTime(1);
        return net;
    }

    AdNetwork::Settings settings;
    Recorder recorder;
};

TEST_F(AdNetworkTest, InitialisesAfterItsDelayAndNeedsAKey) {
    AdNetwork& net = AdNetwork::Instance();
    net.Configure(settings);
    net.Initialize();
    net.AdvanceTime(5);
    EXPECT_FALSE(net.IsInitialized()) << "no key set";

    AdNetwork::Reset();
    AdNetwork& fresh = AdNetwork::Instance();
    fresh.Configure(settings);
    fresh.SetSdkKey("key");
    fresh.Initialize();
    fresh.AdvanceTime(0.9);
    EXPECT_FALSE(fresh.IsInitialized());
    // 0.9 + 0.1 reaches the one-second delay exactly, so an event due at the current time counts
    // as due.
    fresh.AdvanceTime(0.1);
    EXPECT_TRUE(fresh.IsInitialized());
}

TEST_F(AdNetworkTest, LoadTakesTimeAndEventsComeFromTheNetworkThread) {
    AdNetwork& net = Start();
    net.LoadRewardedAd("r");
    net.AdvanceTime(1.9);
    EXPECT_FALSE(net.IsRewardedAdReady("r"));
    EXPECT_TRUE(recorder.Names().empty());
    net.AdvanceTime(0.1);
    EXPECT_TRUE(net.IsRewardedAdReady("r"));
    // This must stop the test on a mismatch, since the next checks index the first entry.
    ASSERT_EQ(recorder.Names(), std::vector<std::string>{"loaded"});
    EXPECT_NE(recorder.entries[0].thread, std::this_thread::get_id());
    // One second of initialization plus two of loading gives 3.
    EXPECT_DOUBLE_EQ(recorder.entries[0].at, 3.0);
}

TEST_F(AdNetworkTest, WithNoFillEveryLoadFails) {
    settings.fillRate = 0;
    AdNetwork& net = Start();
    net.LoadRewardedAd("r");
    net.AdvanceTime(2);
    net.LoadRewardedAd("r");
    net.AdvanceTime(2);
    EXPECT_FALSE(net.IsRewardedAdReady("r"));
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"loadFailed 204", "loadFailed 204"}));
    // Failed loads count as requests too, and the count of two shows that a failure sets off no
    // further request by itself.
    EXPECT_EQ(net.LoadRequests("r"), 2);
}

TEST_F(AdNetworkTest, ARewardedVideoFollowsItsSettings) {
    struct Case {
        const char* name;
        double rewardChance, rewardOffset, displayFailureRate;
        std::vector<std::string> events;
        // Showing starts at 3, so a full ten-second video closes at 13, and one closed at 0.4 of
        // its length at 3 + 4 = 7. The -1 of the display failure is not compared, because that
        // case has no hidden event.
        double hiddenAt;
    };
    const Case cases[] = {
        {"reward before close", 1, -0.5, 0, {"displayed", "reward", "hidden"}, 13},
        {"reward after close", 1, 0.1, 0, {"displayed", "hidden", "reward"}, 13},
        {"closed early", 0, -0.5, 0, {"displayed", "hidden"}, 7},
        {"display failure", 1, -0.5, 1, {"failedToDisplay -23"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each begins with a fresh network. Start registers the
        // recorder again, and a registration left from the previous case would double the events.
        AdNetwork::Reset();
        recorder.entries.clear();
        settings.rewardChance = c.rewardChance;
        settings.rewardOffset = c.rewardOffset;
        settings.displayFailureRate = c.displayFailureRate;
        settings.earlyCloseFraction = 0.4;
        AdNetwork& net = Start();
        net.LoadRewardedAd("r");
        net.AdvanceTime(2);
        // Drops the "loaded" event, so the expected lists begin with the show.
        recorder.entries.clear();
        net.ShowRewardedAd("r");
        // Twenty seconds reach 23, past the latest expected event, the reward at 13.1.
        net.AdvanceTime(20);
        EXPECT_EQ(recorder.Names(), c.events);
        for (auto& e : recorder.entries) {
            if (e.what == "hidden") {
                EXPECT_DOUBLE_EQ(e.at, c.hiddenAt);
            }
        }
        EXPECT_FALSE(net.IsRewardedAdReady("r")) << "a shown ad is used up";
    }
}

// Advances of a frame's length mostly have nothing due; the events still come on
// time and from the network's thread.
TEST_F(AdNetworkTest, FrameSizedAdvancesDeliverEachEventOnTime) {
    // A step of 1/64 is exact in binary, so the sums carry no rounding error: 128 steps are the
    // two-second load, and 64 * 11 steps run from 3 to 14, past the close at 13.
    AdNetwork& net = Start();
    net.LoadRewardedAd("r");
    for (int i = 0; i < 128; ++i)
        net.AdvanceTime(1.0 / 64);
    net.ShowRewardedAd("r");
    for (int i = 0; i < 64 * 11; ++i)
        net.AdvanceTime(1.0 / 64);
    ASSERT_EQ(recorder.Names(), (std::vector<std::string>{"loaded", "displayed", "reward", "hidden"}));
    const double at[] = {3, 3, 12.5, 13};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(recorder.entries[i].at, at[i]) << recorder.entries[i].what;
        EXPECT_NE(recorder.entries[i].thread, std::this_thread::get_id());
    }
    EXPECT_DOUBLE_EQ(net.Now(), 14);
}

TEST_F(AdNetworkTest, ShowingAnUnloadedAdFailsToDisplay) {
    AdNetwork& net = Start();
    net.ShowRewardedAd("r");
    // An advance of zero leaves the clock alone but still delivers what is already due, here the
    // failed display.
    net.AdvanceTime(0);
    EXPECT_EQ(recorder.Names(), std::vector<std::string>{"failedToDisplay -24"});
}

TEST_F(AdNetworkTest, ABannerStartsHiddenAndRefreshes) {
    settings.bannerRefreshSeconds = 30;
    AdNetwork& net = Start();
    net.CreateBanner("b", AdNetwork::BannerPosition::BottomCenter);
    net.AdvanceTime(2);
    EXPECT_FALSE(net.IsBannerVisible("b"));
    // Loading brings the first bannerLoaded, and the refresh interval brings the second, although
    // the banner is still hidden.
    net.AdvanceTime(30);
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"bannerLoaded", "bannerLoaded"}));
    net.ShowBanner("b");
    EXPECT_TRUE(net.IsBannerVisible("b"));
}

TEST_F(AdNetworkTest, ARemovedListenerHearsNothingMore) {
    AdNetwork& net = Start();
    int calls = 0;
    AdNetwork::RewardedListener l;
    // The callback holds a reference to the local counter, so it must be removed or the network
    // reset before any event arrives after this test.
    l.loaded = [&](const std::string&) { ++calls; };
    int id = net.AddRewardedListener(l);
    net.LoadRewardedAd("a");
    net.AdvanceTime(2);
    net.RemoveListener(id);
    net.LoadRewardedAd("b");
    net.AdvanceTime(2);
    EXPECT_EQ(calls, 1);
}

} // namespace
