/*
 * Checks that the main object reports focus loss and return as pause and resume events, and that
 * ending the run saves record files and the latest clock time. The fixture creates the main object
 * and runs one frame so that it is live before focus changes. The second test ends the engine
 * itself, reopens the preferences and reads the saved values back, then creates a new main object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/AsyncTaskScheduler.h"
#include "foundation/EventDispatcher.h"
#include "records/IntIdRecordItem.h"
#include "records/RecordFile.h"
#include "remote/DateTimeManager.h"
#include "remote/RemoteTestBase.h"
#include "uiframework/FrameworkMain.h"

using namespace quokka;
using engine::Engine;
using foundation::EventDispatcher;
using uiframework::FrameworkMain;

namespace {
class FrameworkMainTest : public quokka::testing::RemoteTest {
protected:
    void SetUp() override {
        RemoteTest::SetUp();
        engine::SceneObject::Create("FrameworkMain")->AddComponent<FrameworkMain>();
        Engine::Frame(0.02f);
    }
    void TearDown() override {
        // The flag is static and the quitting test turns it off, so it is restored for the tests
        // that follow.
        remote::DateTimeManager::SERVER_ENABLE = true;
        RemoteTest::TearDown();
    }
    void SetUtc(int64_t unixSeconds) {
        auto t =
            remote::DateTimeManager::UTC_START.AddSeconds(static_cast<double>(unixSeconds)).ToLocalTime();
        // The source expects local time, hence the conversion. It returns a fixed copy, so the
        // clock stands still until the next call.
        engine::Clock::SetLocalSource([t] { return t; });
    }
};
} // namespace

TEST_F(FrameworkMainTest, FocusLossPausesAndFocusResumesWithThePauseLength) {
    std::vector<std::string> seen;
    EventDispatcher<>::Add(FrameworkMain::kAppPause, nullptr, [&] { seen.push_back("pause"); });
    EventDispatcher<float>::Add(FrameworkMain::kAppResume, nullptr,
                                [&](float seconds) { seen.push_back("resume " + std::to_string(seconds)); });
    Engine::SetApplicationFocus(true); // not paused: nothing to resume
    Engine::SetApplicationFocus(false);
    // A second loss while already paused must not add an event, which the count of 2 below
    // confirms.
    Engine::SetApplicationFocus(false);
    Engine::Advance(2.5, 0.05f);
    Engine::SetApplicationFocus(true);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "pause");
    // The first 7 characters are the word resume and a space. The tolerance is a little more than
    // one 0.05 s step.
    EXPECT_NEAR(std::stof(seen[1].substr(7)), 2.5f, 0.06f) << seen[1];
}

TEST_F(FrameworkMainTest, QuittingSavesRecordFilesAndTheNetworkClocksLatestTime) {
    auto file = records::RecordFile<records::IntIdRecordItem>::GetFile("scores");
    file->forceSaveAllRecordsOnClear = true;
    file->GetRecord(7);
    remote::DateTimeManager::SERVER_ENABLE = false;
    SetUtc(1700000000);
    remote::DateTimeManager::Instance();
    EXPECT_EQ(engine::PlayerPrefs::GetString("last_utc_time"), "1700000000");
    // Moves the clock on by an hour after the first save, so the later value can only come from
    // quitting.
    SetUtc(1700003600);

    Engine::Reset(); // the end of the run destroys the main object
    EXPECT_EQ(foundation::AsyncTaskScheduler::sInstance(), nullptr) << "told the application is quitting";
    engine::PlayerPrefs::Close();
    ASSERT_TRUE(engine::PlayerPrefs::Open((dir / "prefs.sqlite").string()));
    EXPECT_EQ(engine::PlayerPrefs::GetString("last_utc_time"), "1700003600");
    auto reopened = records::RecordFile<records::IntIdRecordItem>::GetFile("scores");
    ASSERT_EQ(reopened->GetAllRecords().size(), 1u);
    EXPECT_EQ(reopened->GetAllRecords()[0]->intId, 7);

    // A launch after that in the same process has a scheduler again.
    engine::SceneObject::Create("FrameworkMain")->AddComponent<FrameworkMain>();
    EXPECT_NE(foundation::AsyncTaskScheduler::sInstance(), nullptr);
}
