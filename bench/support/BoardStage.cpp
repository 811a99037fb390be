/*
 * Prepares the process-wide state that a board scene needs, adds balls to it and takes it down
 * again. StartBoardStage puts the store and the LogicCtrl instance with its tables in place before
 * loading the scene, then runs one frame. FillBoard relies on that scene's GameCtrl. The directory
 * is remembered from start to end, so one stage at a time can be tracked.
 */
#include "support/BoardStage.h"

#include <memory>
#include <string>
#include <utility>

#include "board/GameCtrl.h"
#include "core/DataMgr.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/Random.h"
#include "engine/scene/Engine.h"
#include "engine/store/PlayerPrefs.h"
#include "foundation/RecyclerFile.h"
#include "scenes/GameScene.h"
#include "wallet/LocalWindfall.h"

namespace quokka::bench {
using namespace quokka::engine;

namespace {
std::filesystem::path gStageDir;
} // namespace

void StartBoardStage(const std::filesystem::path& dir, unsigned seed) {
    using Json = core::DataMgr::Json;
    std::filesystem::create_directories(dir);
    gStageDir = dir;
    Debug::SetEnabled(false);
    Debug::SetSink(Debug::Discard);
    Engine::Reset();
    Application::SetPersistentDataPath(dir.string());
    PlayerPrefs::Open((dir / "prefs.sqlite").string());
    PlayerPrefs::DeleteAll();
    Random::InitState(seed);
    core::GameMain::IsMoneyUser = false;
    core::LogicCtrl::Reset();
    core::LogicCtrl::sInstance = std::make_unique<core::LogicCtrl>();
    auto& logic = *core::LogicCtrl::sInstance;
    logic.cashHelpList.emplace_back(Json{{"id", 1}, {"money", 50}, {"Value", 0.01}});
    // Two rows, rates 5 and 2, with plan1 to plan6 all set to 8.
    for (auto [rate, n] : {std::pair{5, 8}, std::pair{2, 8}}) {
        Json row{{"id", rate}, {"rate", rate}};
        for (int p = 1; p <= 6; ++p)
            row["plan" + std::to_string(p)] = n;
        logic.holeRewardList.emplace_back(row);
    }
    // Row 1 weighs 0 and rows 2 to 10 weigh 10 each, 90 in total, so a draw by weight gives each
    // of those nine 10/90.
    for (int i = 1; i <= 10; ++i)
        logic.lhjWeightList.emplace_back(Json{{"id", i}, {"weight", i == 1 ? 0 : 10}});
    wallet::LocalWindfall::Init();
    scenes::GameScene::Register();
    SceneManager::LoadScene("main");
    Engine::Frame(1.0f / 60);
}

void EndBoardStage() {
    Engine::Reset();
    PlayerPrefs::Close();
    foundation::RecyclerFile::CloseAll();
    // Empty when no stage was started or it has already ended, so a repeated call deletes nothing.
    if (gStageDir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(gStageDir, ec);
    gStageDir.clear();
}

// Does nothing without a game or when n balls are already there. The steps are set back to 50
// before each drop, so a long fill does not use them up.
void FillBoard(int n) {
    auto* game = board::GameCtrl::sInstance;
    while (game && game->BallCount() < n) {
        core::LogicCtrl::sInstance->curStepCount = 50;
        game->DoDropBall();
    }
}

} // namespace quokka::bench
