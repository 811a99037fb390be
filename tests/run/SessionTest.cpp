#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "board/BallObj.h"
#include "board/GameCtrl.h"
#include "board/SaveManager.h"
#include "core/LogicCtrl.h"
#include "engine/base/Debug.h"
#include "engine/base/Resources.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"
#include "run/RunObserver.h"
#include "run/ScriptedPlayer.h"
#include "session/Session.h"
#include "slots/MainSlotMachine.h"
#include "slots/ShowRewardPanel.h"
#include "ui/MainMenu.h"

using namespace quokka;
using namespace quokka::engine;

namespace {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        std::set<std::string> ids;
        for (SceneObject* o : Engine::AllObjects())
            if (o->CompareTag("Ball") && o->activeInHierarchy())
                if (auto* b = o->GetComponent<board::BallObj>(); b && b->saveData && !b->saveData->id.empty())
                    ids.insert(b->saveData->id);
        return ids;
    }
    std::filesystem::path dir;
    session::SessionOptions options;
};

TEST_F(SessionTest, ScriptedPlayerPlaysTheWholeGameAndARestartRestoresTheBoard) {
    session::Session session(options);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    // A player one gauge point from fever mode, so a few minutes show it.
    PlayerPrefs::SetInt("windfall_amount", 9);
    session.Start();
    run::ScriptedPlayer player;
    run::RunObserver observer;
    int64_t frames = 0;
    while (session.Elapsed() < 240) {
        session.Frame();
        player.Frame(session.Elapsed());
        observer.Frame();
        ++frames;
    }
    observer.EndSession(player);
    run::RunSummary s = observer.Finish(session.Elapsed(), frames, 1);
    EXPECT_GT(s.actions["drop"], 90);
    EXPECT_GT(s.counts.ballsEntered, 90);
    EXPECT_GT(s.coinsEarned, 0) << "holes pay";
    int spins = 0;
    for (auto& [id, n] : s.counts.slotSpins)
        spins += n;
    EXPECT_GT(spins, 0) << "the basket wins slot spins";
    EXPECT_GE(s.counts.feverModes, 1);
    EXPECT_GT(s.counts.videosWatched, 0) << "out of balls, the player watches the free-step video";
    EXPECT_EQ(Engine::ExceptionCount(), 0) << Engine::LastException();

    // Stop in the middle of play: keep dropping until a periodic save has caught balls
    // on the board, then quit.
    std::set<std::string> saved;
    for (int i = 0; i < 100 && saved.empty(); ++i) {
        board::GameCtrl::sInstance->DoDropBallFree();
        for (int f = 0; f < 10; ++f)
            session.Frame();
        board::SaveManager::BoxDictionary stored;
        std::string why;
        if (board::SaveManager::Decode(PlayerPrefs::GetString("save_all_box_data"), stored, why))
            stored.ForEach([&](const std::string& id, const auto&) { saved.insert(id); });
    }
    ASSERT_FALSE(saved.empty());
    session.Close();

    session::Session again(options);
    ASSERT_TRUE(again.Open(error)) << error;
    // Quitting writes the set once more, with the balls registered since the periodic save.
    saved.clear();
    board::SaveManager::BoxDictionary stored;
    std::string why;
    ASSERT_TRUE(board::SaveManager::Decode(PlayerPrefs::GetString("save_all_box_data"), stored, why)) << why;
    stored.ForEach([&](const std::string& id, const auto&) { saved.insert(id); });
    ASSERT_FALSE(saved.empty());
    again.Start();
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
    Resources::SetRoot(data.string());
    options.dataDir = (dir / "home").string();
    session::Session session(options);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    session.Start();
    session.Frame();
    std::string failure = session.Failure();
    Resources::SetRoot(QUOKKA_DATA_DIR);
    EXPECT_NE(failure.find("Quokka_Slot"), std::string::npos) << failure;
    EXPECT_NE(failure.find("line 1"), std::string::npos) << "the parser's position: " << failure;
    EXPECT_EQ(failure.find('\n'), std::string::npos) << "one line";
    session.Close();
}

} // namespace

// A quit while the slot reward panel is open: the next launch shows the same reward
// again, and the tap that closes it pays it, once.
TEST_F(SessionTest, SlotRewardShownAtQuitIsShownAgainAndPaidOnce) {
    auto panelShown = [] {
        auto* menu = ui::MainMenu::sInstance;
        return menu && menu->showRewardPanel && menu->showRewardPanel->activeSelf();
    };
    auto run = [&](session::Session& s, double seconds, const std::function<bool()>& until) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            s.Frame();
            if (until && until()) return true;
        }
        return false;
    };
    std::string error;
    {
        session::Session session(options);
        ASSERT_TRUE(session.Open(error)) << error;
        session.Start();
        run(session, 1, nullptr);
        // A spin whose chance is spent (as the menu does), paying 50 coins when tapped.
        slots::MainSlotMachine::instance->Spin(5);
        ASSERT_TRUE(run(session, 30, panelShown));
        session.Close();
    }
    int popsBefore = 0;
    {
        session::Session session(options);
        ASSERT_TRUE(session.Open(error)) << error;
        popsBefore = PlayerPrefs::GetInt("lhj_pop_coin_amount", 0);
        session.Start();
        ASSERT_TRUE(run(session, 30, panelShown)) << "the reward shown at quit is shown again";
        auto* panel = ui::MainMenu::sInstance->showRewardPanel->GetComponent<slots::ShowRewardPanel>();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->rewardID, 5);
        session.Frame(); // the panel binds its button when it first runs
        panel->clickBtn->Click();
        // 50 coins owed, the first popped at once.
        EXPECT_GE(core::LogicCtrl::sInstance->lhjPopCoinAmount, popsBefore + 45);
        session.Frame();
        session.Close();
    }
    session::Session session(options);
    ASSERT_TRUE(session.Open(error)) << error;
    EXPECT_FALSE(PlayerPrefs::HasKey(slots::MainSlotMachine::kPendingRewardKey));
    PlayerPrefs::SetInt("lhj_can_play_count", 0); // no new spin either
    session.Start();
    EXPECT_FALSE(run(session, 2.5, panelShown)) << "paid once: nothing is shown again";
    session.Close();
}
