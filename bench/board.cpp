#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "app/GameScene.h"
#include "board/GameCtrl.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "wallet/LocalWindfall.h"

using namespace quokka;
using namespace quokka::engine;

namespace {

using Json = core::DataMgr::Json;

// The game scene over small hand-made progress tables and a fresh store.
void StartGame() {
    static std::filesystem::path dir = [] {
        auto d =
            std::filesystem::temp_directory_path() / ("quokka-bench-board-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    Debug::SetEnabled(false);
    Engine::Reset();
    Application::SetPersistentDataPath(dir.string());
    PlayerPrefs::Open((dir / "prefs.sqlite").string());
    PlayerPrefs::DeleteAll();
    Random::InitState(7);
    core::LogicCtrl::ResetForTests();
    core::LogicCtrl::sInstance = std::make_unique<core::LogicCtrl>();
    auto& logic = *core::LogicCtrl::sInstance;
    logic.cashHelpList.emplace_back(Json{{"id", 1}, {"money", 50}, {"Value", 0.01}});
    for (auto [rate, n] : {std::pair{5, 8}, std::pair{2, 8}}) {
        Json row{{"id", rate}, {"rate", rate}};
        for (int p = 1; p <= 6; ++p)
            row["plan" + std::to_string(p)] = n;
        logic.holeRewardList.emplace_back(row);
    }
    for (int i = 1; i <= 10; ++i)
        logic.lhjWeightList.emplace_back(Json{{"id", i}, {"weight", i == 1 ? 0 : 10}});
    wallet::LocalWindfall::Init();
    app::GameScene::Register();
    SceneManager::LoadScene("main");
    Engine::Frame(1.0f / 60);
}

// One frame with n balls on the board (topped up outside the timing as balls leave).
void BM_FrameWithBalls(benchmark::State& state) {
    StartGame();
    auto* game = board::GameCtrl::sInstance;
    const int n = static_cast<int>(state.range(0));
    auto topUp = [&] {
        while (game->BallCount() < n) {
            core::LogicCtrl::sInstance->curStepCount = 50;
            game->DoDropBall();
        }
    };
    topUp();
    for (int i = 0; i < 30; ++i)
        Engine::Frame(1.0f / 60);
    for (auto _ : state) {
        state.PauseTiming();
        topUp();
        state.ResumeTiming();
        Engine::Frame(1.0f / 60);
    }
    state.counters["balls"] = game->BallCount();
}
BENCHMARK(BM_FrameWithBalls)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Simulated seconds per wall-clock second: 60 frames a second, a drop every half second.
void BM_PlayerDropping(benchmark::State& state) {
    StartGame();
    auto* game = board::GameCtrl::sInstance;
    double simulated = 0;
    double wall = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < 60; ++f) {
            if (f % 30 == 0) {
                core::LogicCtrl::sInstance->curStepCount = 50;
                game->DoDropBall();
            }
            Engine::Frame(1.0f / 60);
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simulated += 1.0;
    }
    state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
}
BENCHMARK(BM_PlayerDropping)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
