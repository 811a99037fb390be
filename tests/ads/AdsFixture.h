/*
 * SetUp wipes the test's directory, resets the process state, opens the store and pins the local
 * time; the network settings stay open to changes until the test calls Network. After that Step
 * carries everything: one engine frame, then the network's clock by the same amount, with Run and
 * RunUntil repeating it. Frames do not move sNow, so a test that needs wall-clock time to pass has
 * to change it.
 */
#pragma once
// A fresh ad environment per test: its own data directory and preference store,
// the simulated ad network on a manual clock that moves with the frames, and the
// protocol 105 records captured.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ads/AdCtrl.h"
#include "ads/AdsManager.h"
#include "core/PropCtrl.h"
#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/ProcessState.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Time.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/RecyclerFile.h"
#include "platform/AdNetwork.h"
#include "support/StatsClient.h"

namespace quokka::test {

class AdsFixture : public ::testing::Test {
protected:
    struct Record {
        std::string event, position, unit;
        // Engine time in seconds when the record arrived, from which the gaps between loads are
        // measured.
        double at;
    };

    std::filesystem::path dir;
    platform::AdNetwork::Settings settings;
    std::vector<Record> records;
    // Static, so the clock source can read it without a capture and static helpers can move it.
    static inline engine::DateTime sNow;

    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // The name of a parameterized test contains slashes, which would split the directory name
        // into levels.
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id and the full test name keep parallel runs out of each other's directory.
        dir = std::filesystem::temp_directory_path() /
              ("quokka-ads-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ResetAll();
        engine::Application::SetPersistentDataPath(dir.string());
        UseStatisticsServer(dir);
        engine::PlayerPrefs::Open((dir / "prefs.sqlite").string());
        sNow = engine::DateTime::FromParts(2026, 3, 10, 9, 0, 0, engine::DateTime::Kind::Local);
        engine::Clock::SetLocalSource([] { return sNow; });

        // Network time passes in Step alone, so simulated seconds cost no real waiting. With these
        // values a unit is loaded about 1 + 2 = 3 simulated seconds after the start.
        settings.manualClock = true;
        settings.seed = 11;
        settings.initSeconds = 1;
        settings.loadSeconds = 2;
        settings.fillRate = 1;
        settings.rewardedSeconds = 10;
        settings.interstitialSeconds = 5;
        CaptureRecords();
    }

    // May be called again in mid-test to begin with an empty list. Fields that must be the same in
    // each record are checked on arrival, the varying ones are kept.
    void CaptureRecords() {
        records.clear();
        ads::AdsManager::sProtocol105Sink = [this](const gamesdk::Protocol105Params& p) {
            EXPECT_EQ(p.AdIdFor105Protocol, "10");
            EXPECT_EQ(p.AdId2For105Protocol, "1");
            EXPECT_EQ(p.EventResult, "1");
            EXPECT_EQ(p.AdSource, 5);
            records.push_back(
                {p.StatisticsEvent, p.Position, p.ThirdPartyId, engine::Time::UnscaledSinceStart()});
        };
    }

    void TearDown() override {
        ResetAll();
        engine::Clock::SetLocalSource({});
        std::error_code ec;
        // With an error code the removal does not throw, so a file that cannot be deleted does not
        // fail the test.
        std::filesystem::remove_all(dir, ec);
    }

    static void ResetAll() { engine::ProcessState::Reset(); }

    // Applies the settings; call before the network's first use.
    platform::AdNetwork& Network() {
        auto& net = platform::AdNetwork::Instance();
        net.Configure(settings);
        return net;
    }

    // One frame, then the network's clock moves as far and its due events are delivered.
    static void Step(float dt = 0.05f) {
        // The frame comes first, so whatever a network event hands to the main thread waits for
        // the next frame.
        engine::Engine::Frame(dt);
        platform::AdNetwork::Instance().AdvanceTime(dt);
    }
    static void Run(double seconds, float dt = 0.05f) {
        // The small margin absorbs rounding: twenty frames of 0.05 s may add up to slightly less
        // than 1 and would otherwise cost one more.
        double end = engine::Time::UnscaledSinceStart() + seconds - 1e-9;
        while (engine::Time::UnscaledSinceStart() < end)
            Step(dt);
    }
    // Returns silently at the limit, so a caller that depends on the condition asks again. A
    // condition that already holds runs no frame.
    static void RunUntil(const std::function<bool()>& done, double limit = 60) {
        double end = engine::Time::UnscaledSinceStart() + limit;
        while (!done() && engine::Time::UnscaledSinceStart() < end)
            Step();
    }

    int Count(const std::string& event, const std::string& unit) const {
        int n = 0;
        for (auto& r : records)
            if (r.event == event && r.unit == unit) ++n;
        return n;
    }
};

} // namespace quokka::test
