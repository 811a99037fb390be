/*
 * Exercises the layer between the game and the ad network: unit set-up, loading and retrying,
 * showing, and the queue that brings callbacks to the main thread. A test starts the units, lets
 * simulated seconds pass, and then reads its callbacks, the validity flags, the network's load
 * counts and the captured records. Upper time limits leave room for a few frames of 0.05 s,
 * because a network event delivered after one frame is acted on in a later one.
 */
#include "ads/AdsManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "AdsFixture.h"
#include "engine/scene/Time.h"
#include "engine/store/PlayerPrefs.h"

namespace quokka::test {
namespace {

using ads::Action;
using ads::AdsManager;
using engine::Time;

constexpr const char* kRad = "rad-unit";
constexpr const char* kIad = "iad-unit";
constexpr const char* kBad = "bad-unit";

// Gives Action::Bind an object and a method to hold, since two bindings of the same pair count as
// equal.
struct Counter {
    int hits = 0;
    void Hit() { ++hits; }
};

class AdsManagerTest : public AdsFixture {
protected:
    // The wrapper started and its units set up, with the rewarded video loaded.
    AdsManager* StartAds() {
        // Changes a test made to the settings take effect here, before Init.
        Network();
        AdsManager* ads = AdsManager::Instance();
        ads->Init("sdk-key");
        ads->InitRAD(kRad);
        ads->InitIAD(kIad);
        ads->InitBAD(kBad);
        // The banner is not waited for. With a fill rate of 0 the wait runs to its 60-second limit
        // and the units come back unloaded, which the test of unready units builds on.
        RunUntil([&] { return ads->IsRADValid(kRad) && ads->IsIADValid(kIad); });
        return ads;
    }
};

// A reward counts if it has arrived when the after-close task looks, 0.25 s after the close: an
// offset of 0.1 s is in time, one of 0.5 s is not.
TEST_F(AdsManagerTest, TheRewardRuleDecidesBetweenFinishAndFailure) {
    struct Case {
        const char* name;
        // The offset is in seconds from the close of the video, negative when the reward comes
        // before it.
        double rewardChance, rewardOffset, displayFailureRate;
        bool finished;
    };
    const Case cases[] = {
        {"reward before close", 1, -0.5, 0, true},
        {"reward 0.1 s after close", 1, 0.1, 0, true},
        {"reward 0.5 s after close comes too late", 1, 0.5, 0, false},
        {"no reward", 0, -0.5, 0, false},
        {"display failure", 1, -0.5, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new process state and an empty record list, so loads and shows
        // of the case before do not enter its counts. StartAds then configures the network with
        // the case's values.
        ResetAll();
        settings.rewardChance = c.rewardChance;
        settings.rewardOffset = c.rewardOffset;
        settings.displayFailureRate = c.displayFailureRate;
        // 0.4 of the 10-second video gives the 4 s at which a case without a reward closes.
        settings.earlyCloseFraction = 0.4;
        CaptureRecords();
        AdsManager* ads = StartAds();
        ASSERT_TRUE(ads->IsRADValid(kRad));

        int finished = 0, failed = 0;
        std::thread::id finishThread;
        double shownAt = Time::UnscaledSinceStart(), doneAt = -1;
        ads->ShowRAD(
            kRad,
            [&] {
                ++finished;
                finishThread = std::this_thread::get_id();
                doneAt = Time::UnscaledSinceStart();
            },
            [&] {
                ++failed;
                doneAt = Time::UnscaledSinceStart();
            });
        if (c.displayFailureRate == 0) {
            EXPECT_TRUE(ads->ShowingRAD);
        }
        // Covers the longest case, 10 s of video and 0.25 s until the look, plus the 2 s that the
        // reload takes.
        Run(15);

        EXPECT_EQ(finished, c.finished ? 1 : 0);
        EXPECT_EQ(failed, c.finished ? 0 : 1);
        if (c.finished) {
            EXPECT_EQ(finishThread, std::this_thread::get_id()) << "callbacks run on the main thread";
        }
        EXPECT_FALSE(ads->ShowingRAD);
        // The video closes after 10 s (4 s when not watched through, at once on a display
        // failure); the after-close task looks 0.25 s later.
        double closedAt = shownAt + (c.displayFailureRate > 0 ? 0 : c.rewardChance > 0 ? 10 : 4);
        EXPECT_GE(doneAt, closedAt + 0.25);
        // The extra 0.2 s is four frames. A video watched through is therefore answered between
        // 10.25 and 10.45 s after the show.
        EXPECT_LE(doneAt, closedAt + 0.25 + 0.2);
        // Either way the unit is loaded again.
        EXPECT_TRUE(ads->IsRADValid(kRad));
        EXPECT_EQ(Count("f_ad_d", kRad), 1);
        // A display failure still leaves its one f_ad_d record, but no f_ad_q.
        EXPECT_EQ(Count("f_ad_q", kRad), c.displayFailureRate > 0 ? 0 : 1);
    }
}

// Showing a unit that is not loaded leaves no trace: neither callback runs, nothing is recorded
// and the play count stays. A caller that waits for a callback must therefore ask for validity
// first.
TEST_F(AdsManagerTest, AShowOnAnUnreadyUnitCallsNothingBack) {
    settings.fillRate = 0;
    AdsManager* ads = StartAds();
    bool called = false;
    ads->ShowRAD(
        kRad, [&] { called = true; }, [&] { called = true; });
    ads->ShowIAD(kIad, [&] { called = true; });
    Run(5);
    EXPECT_FALSE(called);
    EXPECT_EQ(Count("f_ad_d", kRad), 0);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("ad_play_counts", 0), 0);
}

TEST_F(AdsManagerTest, ShownAdsAreCountedAndReported) {
    AdsManager* ads = StartAds();
    // Callbacks may be null; counting and reporting do not depend on them.
    ads->ShowRAD(kRad, nullptr, nullptr);
    Run(11);
    ads->ShowIAD(kIad, nullptr);
    Run(6);
    // Videos and interstitials share this counter: one of each makes 2.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("ad_play_counts", 0), 2);
    for (auto& r : records) {
        const char* expected = r.unit == kRad ? "reward" : r.unit == kIad ? "inter" : "banner";
        EXPECT_EQ(r.position, expected) << r.event << " " << r.unit;
    }
    // The video closes at 10 s and the reload takes 2 s, so it is complete well within the 17
    // seconds run here.
    EXPECT_EQ(Count("f_ad_r", kRad), 2) << "first load and the reload after the show";
    EXPECT_EQ(Count("f_ad_f", kRad), 2);
    EXPECT_EQ(Count("f_ad_q", kIad), 1);
    EXPECT_GE(Count("f_ad_f", kBad), 1);
}

// Without a failure callback the completion takes its place, so a flow that waits for the
// interstitial goes on even when it could not be displayed.
TEST_F(AdsManagerTest, AnInterstitialWithoutFailureCallbackRunsItsCompletionOnDisplayFailure) {
    settings.displayFailureRate = 1;
    AdsManager* ads = StartAds();
    int finished = 0;
    ads->ShowIAD(kIad, [&] { ++finished; });
    Run(1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(ads->ShowingIAD);
}

// Probes the 5-second interstitial on both sides of its end: at 4.9 s nothing has run, at 5.2 s
// the completion has, once.
TEST_F(AdsManagerTest, AnInterstitialCompletesWhenItIsClosed) {
    AdsManager* ads = StartAds();
    int finished = 0, failed = 0;
    ads->ShowIAD(
        kIad, [&] { ++finished; }, [&] { ++failed; });
    Run(4.9);
    EXPECT_EQ(finished, 0);
    Run(0.3);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 0);
}

// InitIAD is called before Init and is held back until the SDK is ready after 1 s. At 0.9 s there
// is neither a unit id nor a load request, at 1.1 s there are both.
TEST_F(AdsManagerTest, UnitSetUpWaitsForTheSdk) {
    Network();
    AdsManager* ads = AdsManager::Instance();
    ads->InitIAD(kIad);
    ads->Init("sdk-key");
    Run(0.9);
    EXPECT_TRUE(ads->IADID.empty());
    EXPECT_EQ(platform::AdNetwork::Instance().LoadRequests(kIad), 0);
    Run(0.2);
    EXPECT_EQ(ads->IADID, kIad);
    EXPECT_EQ(platform::AdNetwork::Instance().LoadRequests(kIad), 1);
}

TEST_F(AdsManagerTest, AFailingLoadIsRetriedEverySixSecondsNeverMoreOften) {
    settings.fillRate = 0;
    settings.loadSeconds = 0.5;
    Network();
    AdsManager* ads = AdsManager::Instance();
    ads->Init("sdk-key");
    ads->InitRAD(kRad);
    // Counting begins at the first request, so the second that the SDK needs to start is not part
    // of the 60.
    RunUntil([&] { return Count("f_ad_r", kRad) >= 1; });
    Run(60);
    std::vector<double> loads;
    for (auto& r : records)
        if (r.event == "f_ad_r" && r.unit == kRad) loads.push_back(r.at);
    // Each round: the load takes 0.5 s, the failure is handed to the main thread, then 6 s pass.
    ASSERT_GE(loads.size(), 9u);
    // 60 / 6.5 is 9.2, so at most nine loads follow the first, ten in all. With 0.2 s lost in each
    // round 60 / 6.7 is 8.9, which still gives nine.
    EXPECT_LE(loads.size(), 10u);
    for (size_t i = 1; i < loads.size(); ++i) {
        EXPECT_GE(loads[i] - loads[i - 1], 6.5 - 1e-6);
        EXPECT_LE(loads[i] - loads[i - 1], 6.5 + 0.2);
    }
    EXPECT_FALSE(ads->IsRADValid(kRad));
}

TEST_F(AdsManagerTest, EqualQueuedCallbacksRunOnce) {
    AdsManager* ads = AdsManager::Instance();
    Counter bound;
    int same = 0, distinct = 0;
    // One Action queued twice is equal to itself and runs once, while two lambdas written
    // separately stay distinct even with the same body.
    Action once([&] { ++same; });
    std::thread other([&] {
        ads->RunOnMainThread(Action::Bind(&bound, &Counter::Hit));
        ads->RunOnMainThread(Action::Bind(&bound, &Counter::Hit));
        ads->RunOnMainThread(once);
        ads->RunOnMainThread(once);
        ads->RunOnMainThread([&] { ++distinct; });
        ads->RunOnMainThread([&] { ++distinct; });
    });
    // Joining before the frame makes sure that all six calls are in the queue when it is run.
    other.join();
    Step();
    EXPECT_EQ(bound.hits, 1);
    EXPECT_EQ(same, 1);
    EXPECT_EQ(distinct, 2);

    // Once run, the same callback may be queued again.
    ads->RunOnMainThread(Action::Bind(&bound, &Counter::Hit));
    Step();
    EXPECT_EQ(bound.hits, 2);
}

// Both queues get a throwing action first and a counting one second, so the total reaches 2 when
// each queue goes on after the exception. The 1.5 s outlast the SDK's start of 1 s, which releases
// the second queue.
TEST_F(AdsManagerTest, AThrowingQueuedActionDoesNotStopTheOthers) {
    AdsManager* ads = AdsManager::Instance();
    int ran = 0;
    ads->RunOnMainThread([] { throw std::runtime_error("boom"); });
    ads->RunOnMainThread([&] { ++ran; });
    ads->RunOnSdkInitFinish([] { throw std::runtime_error("boom"); });
    ads->RunOnSdkInitFinish([&] { ++ran; });
    Network();
    ads->Init("sdk-key");
    Run(1.5);
    EXPECT_EQ(ran, 2);
}

// Makes the same call before and after the first load. The early one is dropped and leaves
// BADVisiable false; the later one shows the banner at once, without a frame in between.
TEST_F(AdsManagerTest, TheBannerIgnoresVisibilityBeforeItsFirstLoad) {
    Network();
    AdsManager* ads = AdsManager::Instance();
    ads->Init("sdk-key");
    ads->InitBAD(kBad);
    ads->SetBADVisiable(true);
    RunUntil([&] { return ads->IsBADValid(); });
    EXPECT_FALSE(platform::AdNetwork::Instance().IsBannerVisible(kBad))
        << "the early request is not remembered";
    EXPECT_FALSE(ads->BADVisiable);
    ads->SetBADVisiable(true);
    EXPECT_TRUE(platform::AdNetwork::Instance().IsBannerVisible(kBad));
}

} // namespace
} // namespace quokka::test
