/*
 * Runs two sessions in one process and checks that the second opens with clean process-wide state.
 * The first plays briefly, then has statics, listeners and host registrations overwritten by hand
 * before it closes. The second is opened but not started, so the checks see what opening leaves,
 * before play can fill anything in again. Both use the same options, hence the same data directory
 * and start time.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ads/AdCtrl.h"
#include "core/DataMgr.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "core/PropCtrl.h"
#include "engine/base/Clock.h"
#include "engine/base/Debug.h"
#include "engine/scene/Engine.h"
#include "foundation/EventDispatcher.h"
#include "host/AppUtils.h"
#include "platform/HostBridge.h"
#include "session/Session.h"
#include "ui/LanguageCtrl.h"
#include "ui/MainMenu.h"
#include "wallet/LocalWindfall.h"

using namespace quokka;

namespace {

// Launches in one process, as `run --sessions` makes them: what one launch leaves in the
// singletons is gone when the next opens.
class ProcessStateSession : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME must be set, as a path cannot be built from a null pointer. Process id and test
        // name keep parallel runs out of each other's directory.
        dir = std::filesystem::path(std::getenv("HOME")) /
              ("quokka-launches-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        engine::Debug::SetSink([](engine::Debug::Level, std::string_view) {});
        options.dataDir = dir.string();
        options.startTicks = engine::DateTime::FromParts(2027, 1, 5, 9, 0, 0).Ticks();
    }
    void TearDown() override {
        engine::Debug::SetSink({});
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    session::SessionOptions options;
};

TEST_F(ProcessStateSession, ALaunchStartsWithNothingTheLastOneLeft) {
    std::string error;
    {
        session::Session session(options);
        ASSERT_TRUE(session.Open(error)) << error;
        session.Start();
        while (session.Elapsed() < 2)
            session.Frame();
        ASSERT_TRUE(core::LogicCtrl::sInstance) << "the game started";
        // What play and a host could leave behind.
        core::DataMgr::InitRewardPool();
        // Guards the later check: a pool that was empty all along would pass it without proving a
        // reset.
        ASSERT_FALSE(core::DataMgr::s_RewardPoolList.empty());
        core::GameMain::IsMoneyUser = true;
        // This and the values below differ from what the second launch must show (true, -1, 0), so
        // a static that is not reset fails its check.
        ui::MainMenu::isAutoShow = false;
        ads::AdCtrl::lastAdsShowTime = 1234;
        core::PropCtrl::s_LoginDays = 9;
        foundation::EventDispatcher<>::Add("left_behind", nullptr, [] {});
        // Each template instantiation has its own statics, so clearing the dispatcher without
        // arguments does not clear the one for int; both get a listener under the same name.
        foundation::EventDispatcher<int>::Add("left_behind", nullptr, [](int) {});
        platform::HostBridge::RegisterStaticField("left.Behind", "field", platform::HostValue{});
        host::AppUtils::sHasHost = 1;
        session.Close();
    }
    // Built only after the first session has been closed and destroyed at the end of its block, as
    // in successive launches.
    session::Session session(options);
    ASSERT_TRUE(session.Open(error)) << error;
    EXPECT_TRUE(engine::Engine::AllObjects().empty());
    EXPECT_FALSE(core::LogicCtrl::sInstance);
    EXPECT_EQ(ui::LanguageCtrl::sInstance, nullptr);
    EXPECT_EQ(wallet::LocalWindfall::Instance, nullptr);
    EXPECT_TRUE(core::DataMgr::s_RewardPoolList.empty());
    EXPECT_FALSE(core::GameMain::IsMoneyUser);
    EXPECT_TRUE(ui::MainMenu::isAutoShow);
    // The starting value is -1, not 0, unlike the login days and the host flag below.
    EXPECT_EQ(ads::AdCtrl::lastAdsShowTime, -1);
    EXPECT_EQ(core::PropCtrl::s_LoginDays, 0);
    EXPECT_EQ(foundation::EventDispatcher<>::ListenerCount("left_behind"), 0u);
    EXPECT_EQ(foundation::EventDispatcher<int>::ListenerCount("left_behind"), 0u);
    EXPECT_FALSE(platform::HostBridge::HasClass("left.Behind"));
    EXPECT_EQ(host::AppUtils::sHasHost, 0);
    session.Close();
}

} // namespace
