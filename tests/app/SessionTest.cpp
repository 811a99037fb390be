/*
 * Plays the game inside the test process, one frame at a time, and checks both a long scripted run
 * and a start with a broken table. A session goes through Open, Start, repeated Frame calls and
 * Close, and a second session on the same data directory picks up what the first one stored. The
 * debug sink and the resource root belong to the whole process, so they are put back after use.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/RunObserver.h"
#include "app/ScriptedPlayer.h"
#include "app/Session.h"
#include "board/BallObj.h"
#include "board/GameCtrl.h"
#include "board/SaveManager.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Resources.h"
#include "engine/SceneObject.h"

using namespace quokka;
using namespace quokka::engine;

namespace {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both tests get the same path when they run in one process, so it is removed first and
        // each begins with no stored progress.
        dir = std::filesystem::temp_directory_path() / ("quokka-session-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        Debug::SetSink([](Debug::Level, std::string_view) {});
        options.seed = 7;
        options.dataDir = dir.string();
    }
    void TearDown() override {
        Debug::SetSink({});
        std::filesystem::remove_all(dir);
    }
    // The ids of the balls on the board right now.
    static std::set<std::string> BoardIds() {
        // Inactive balls and balls without a save id are skipped, because the result is compared
        // with the ids in the stored set.
        std::set<std::string> ids;
        for (SceneObject* o : Engine::AllObjects())
            if (o->CompareTag("Ball") && o->activeInHierarchy())
                if (auto* b = o->GetComponent<board::BallObj>(); b && b->saveData && !b->saveData->id.empty())
                    ids.insert(b->saveData->id);
        return ids;
    }
    std::filesystem::path dir;
    app::SessionOptions options;
};

TEST_F(SessionTest, ScriptedPlayerPlaysTheWholeGameAndARestartRestoresTheBoard) {
    app::Session session(options);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    // A player one gauge point from fever mode, so a few minutes show it.
    PlayerPrefs::SetInt("windfall_amount", 9);
    // The gauge value is written after Open and before Start, so it is in place before the first
    // frame.
    session.Start();
    app::ScriptedPlayer player;
    app::RunObserver observer;
    int64_t frames = 0;
    // The limit counts the session's own elapsed seconds, not frames. In each round the session
    // advances first, then the player acts on the new state, and the observer looks last.
    while (session.Elapsed() < 240) {
        session.Frame();
        player.Frame(session.Elapsed());
        observer.Frame();
        ++frames;
    }
    observer.EndSession(player);
    app::RunSummary s = observer.Finish(session.Elapsed(), frames, 1);
    EXPECT_GT(s.actions["drop"], 90);
    EXPECT_GT(s.ballsEntered, 90);
    EXPECT_GT(s.coinsEarned, 0) << "holes pay";
    int spins = 0;
    // slotSpins holds a count per id, and only the total matters here.
    for (auto& [id, n] : s.slotSpins)
        spins += n;
    EXPECT_GT(spins, 0) << "the basket wins slot spins";
    EXPECT_GE(s.feverModes, 1);
    EXPECT_GT(s.videosWatched, 0) << "out of balls, the player watches the free-step video";
    EXPECT_EQ(Engine::ExceptionCount(), 0) << Engine::LastException();

    // Stop in the middle of play: keep dropping until a periodic save has caught balls
    // on the board, then quit.
    std::set<std::string> saved;
    // Gives up after 100 drops with 10 frames each, or 1000 frames, so a save that never comes
    // fails the assertion below instead of hanging the test.
    for (int i = 0; i < 100 && saved.empty(); ++i) {
        board::GameCtrl::sInstance->DoDropBallFree();
        for (int f = 0; f < 10; ++f)
            session.Frame();
        board::SaveManager::BoxDictionary stored;
        std::string why;
        // A value that does not decode yet, or that holds no balls, leaves saved empty, and the
        // loop drops another ball.
        if (board::SaveManager::Decode(PlayerPrefs::GetString("save_all_box_data"), stored, why))
            stored.ForEach([&](const std::string& id, const auto&) { saved.insert(id); });
    }
    ASSERT_FALSE(saved.empty());
    // Closed before the next session opens, since both use the same data directory and the final
    // save happens on quitting.
    session.Close();

    app::Session again(options);
    ASSERT_TRUE(again.Open(error)) << error;
    // Quitting writes the set once more, with the balls registered since the periodic save.
    saved.clear();
    board::SaveManager::BoxDictionary stored;
    std::string why;
    // The expected ids are read between Open and Start, before the new session runs any frame that
    // could store a different set.
    ASSERT_TRUE(board::SaveManager::Decode(PlayerPrefs::GetString("save_all_box_data"), stored, why)) << why;
    stored.ForEach([&](const std::string& id, const auto&) { saved.insert(id); });
    ASSERT_FALSE(saved.empty());
    again.Start();
    // No scripted player runs here, so no drops are made by the test and the board can be compared
    // with the restored set.
    again.Frame();
    again.Frame();
    EXPECT_EQ(BoardIds(), saved) << "the balls that were saved come back with their ids";
    again.Close();
}

TEST_F(SessionTest, ABrokenTableStopsWithOneClearLine) {
    // A copy of the packaged data with the slot table cut short.
    auto data = dir / "data";
    std::filesystem::create_directories(data);
    std::filesystem::copy(QUOKKA_DATA_DIR, data, std::filesystem::copy_options::recursive);
    std::ofstream(data / "JsonFile" / "Quokka_Slot.json", std::ios::trunc) << "[{\"id\":1,";
    // Set before the session opens, so that its tables are read from the damaged copy.
    Resources::SetRoot(data.string());
    options.dataDir = (dir / "home").string();
    app::Session session(options);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    // Open succeeds even with the broken table. The failure is read only after Start and one
    // frame.
    session.Start();
    session.Frame();
    std::string failure = session.Failure();
    // The failure text is already copied, so the normal root can return before the checks, and
    // later tests in this process read whole tables.
    Resources::SetRoot(QUOKKA_DATA_DIR);
    EXPECT_NE(failure.find("Quokka_Slot"), std::string::npos) << failure;
    EXPECT_NE(failure.find("line 1"), std::string::npos) << "the parser's position: " << failure;
    EXPECT_EQ(failure.find('\n'), std::string::npos) << "one line";
    session.Close();
}

} // namespace
