#pragma once
// A fresh game environment per test: its own persistent data directory and
// preference store, the packaged data, test clocks, a fixed seed, a statistics
// client that posts nowhere, and every controller and engine state forgotten.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ads/AdCtrl.h"
#include "core/CRewardPool.h"
#include "core/DataMgr.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "core/PropCtrl.h"
#include "engine/base/Application.h"
#include "engine/base/Clock.h"
#include "engine/base/DateTime.h"
#include "engine/base/Debug.h"
#include "engine/base/ProcessState.h"
#include "engine/base/Random.h"
#include "engine/base/Resources.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/RecyclerFile.h"
#include "platform/AdNetwork.h"
#include "productreward/ProductRewardCtrl.h"
#include "support/StatsClient.h"
#include "ui/LanguageCtrl.h"
#include "wallet/LocalWindfall.h"
#include "wallet/WindfallHelper.h"

namespace quokka::test {

class GameFixture : public ::testing::Test {
protected:
    // Local and tamper-resistant clock of the test, moved by hand.
    static inline engine::DateTime sNow;

    std::filesystem::path dir;

    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        // Under the test program's own home, which goes when it ends: code run after a test (a
        // later suite's log line, say) can still write into the last data directory it was given.
        dir = std::filesystem::path(std::getenv("HOME")) / ("data-" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        UseStatisticsServer(dir);
        ResetAll();
        engine::Application::SetPersistentDataPath(dir.string());
        engine::Resources::SetRoot(QUOKKA_DATA_DIR);
        engine::PlayerPrefs::Open((dir / "prefs.sqlite").string());
        sNow = engine::DateTime::FromParts(2026, 3, 10, 9, 0, 0, engine::DateTime::Kind::Local);
        engine::Clock::SetLocalSource([] { return sNow; });
        engine::SecureClock::SetSource([] { return sNow; });
        engine::Random::InitState(20260310);
    }

    void TearDown() override {
        ResetAll();
        engine::Clock::SetLocalSource({});
        engine::SecureClock::SetSource({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The state a new process has, and the device of these tests.
    static void ResetAll() {
        engine::ProcessState::Reset();
        engine::Debug::SetEnabled(true);
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalArea);
        engine::Application::SetSystemLanguage(engine::SystemLanguage::English);
    }

    // Commits the store, closes it and opens the same file again, as a restart would.
    void ReopenPrefs() {
        engine::PlayerPrefs::Save();
        engine::PlayerPrefs::Close();
        ASSERT_TRUE(engine::PlayerPrefs::Open((dir / "prefs.sqlite").string()));
    }

    // A restart of the program on the same data: what it keeps in memory is forgotten, the
    // store and the tamper-resistant clock's last time are written first.
    void RestartProcess() {
        engine::SecureClock::Persist();
        engine::ProcessState::Reset();
        ASSERT_TRUE(engine::PlayerPrefs::Open((dir / "prefs.sqlite").string()));
    }

    static void AdvanceClock(double seconds) { sNow = sNow.AddSeconds(seconds); }
};

} // namespace quokka::test
