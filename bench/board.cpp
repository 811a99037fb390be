#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/BoardStage.h"
#include "app/GameScene.h"
#include "board/GameCtrl.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/PhysicsWorld.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "wallet/LocalWindfall.h"

using namespace quokka;
using namespace quokka::engine;

namespace {

// The game scene over small hand-made progress tables and a fresh store.
void StartGame() {
    app::StartBoardStage(
        std::filesystem::temp_directory_path() / ("quokka-bench-board-" + std::to_string(::getpid())), 7);
}

// One frame with n balls on the board (topped up outside the timing as balls leave).
void BM_FrameWithBalls(benchmark::State& state) {
    StartGame();
    auto* game = board::GameCtrl::sInstance;
    const int n = static_cast<int>(state.range(0));
    app::FillBoard(n);
    for (int i = 0; i < 30; ++i)
        Engine::Frame(1.0f / 60);
    for (auto _ : state) {
        state.PauseTiming();
        app::FillBoard(n);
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

// The floor of the board's physics: a standalone Bullet world of as many spheres of
// the ball's size resting on a static plane, stepped at 60 Hz, no game at all. The
// spheres are kept awake, as balls on the turning board never sleep.
class Floor {
public:
    explicit Floor(int n) {
        world.setGravity({0, -9.81f, 0});
        auto* ground = new btRigidBody(0, nullptr, &plane);
        world.addRigidBody(ground);
        bodies.emplace_back(ground);
        int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
        btVector3 inertia;
        sphere.calculateLocalInertia(0.05f, inertia);
        for (int i = 0; i < n; ++i) {
            btTransform t;
            t.setIdentity();
            t.setOrigin({0.25f * static_cast<float>(i % side), 0.1f, 0.25f * static_cast<float>(i / side)});
            btRigidBody::btRigidBodyConstructionInfo info(0.05f, nullptr, &sphere, inertia);
            info.m_startWorldTransform = t;
            info.m_friction = 0.4f;
            auto* b = new btRigidBody(info);
            b->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(b);
            bodies.emplace_back(b);
        }
        for (int i = 0; i < 30; ++i)
            Step();
    }
    ~Floor() {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
    void Step() { world.stepSimulation(1.0f / 60, 1, 1.0f / 60); }

private:
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape plane{{0, 1, 0}, 0};
    btSphereShape sphere{0.1f};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A frame of the board with n balls (topped up untimed as balls leave) against a step
// of the floor with n spheres, timed in turns so that both see the same machine.
void BM_BoardAgainstFloor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    StartGame();
    auto* game = board::GameCtrl::sInstance;
    app::FillBoard(n);
    for (int i = 0; i < 60; ++i)
        Engine::Frame(1.0f / 60);
    Floor floor(n);
    double board = 0, plane = 0, physics = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        app::FillBoard(n);
        double inBullet = PhysicsWorld::Get().SimulationSeconds();
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i)
            Engine::Frame(1.0f / 60);
        double b = Seconds(t0);
        physics += PhysicsWorld::Get().SimulationSeconds() - inBullet;
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i)
            floor.Step();
        plane += Seconds(t0);
        board += b;
        frames += 10;
        state.SetIterationTime(b / 10);
    }
    state.counters["board_ms"] = board / static_cast<double>(frames) * 1e3;
    state.counters["floor_ms"] = plane / static_cast<double>(frames) * 1e3;
    state.counters["of_floor"] = plane > 0 ? board / plane : 0;
    // The board's own Bullet steps against the floor (what the balls' crowding costs),
    // and the whole frame against those steps (what the game adds to its physics).
    state.counters["physics_of_floor"] = plane > 0 ? physics / plane : 0;
    state.counters["of_own_physics"] = physics > 0 ? board / physics : 0;
    state.counters["balls"] = game->BallCount();
    // What the crowd hands Bullet at the end: pairs whose padded bounds overlap, their
    // manifolds (one per pair that has been tested) and the contacts those hold. Each of the
    // floor's spheres has one pair and one contact.
    btDiscreteDynamicsWorld& w = PhysicsWorld::Get().world();
    btDispatcher* d = w.getDispatcher();
    int contacts = 0;
    for (int i = 0; i < d->getNumManifolds(); ++i)
        contacts += d->getManifoldByIndexInternal(i)->getNumContacts();
    state.counters["pairs"] = w.getBroadphase()->getOverlappingPairCache()->getNumOverlappingPairs();
    state.counters["manifolds"] = d->getNumManifolds();
    state.counters["contacts"] = contacts;
}
BENCHMARK(BM_BoardAgainstFloor)
    ->Arg(200)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// The board's cost per ball at 2000 balls against that at 200, in one run: short parts
// of each in turns, the ratio taken per round and its median reported, so that a change
// of the machine's speed between the parts does not pass for a cost.
void BM_BoardCostPerBall(benchmark::State& state) {
    auto perBall = [](int n, int frames) {
        StartGame();
        app::FillBoard(n);
        for (int i = 0; i < 60; ++i)
            Engine::Frame(1.0f / 60);
        double t = 0;
        for (int i = 0; i < frames; ++i) {
            app::FillBoard(n);
            auto t0 = std::chrono::steady_clock::now();
            Engine::Frame(1.0f / 60);
            t += Seconds(t0);
        }
        return t / frames / n;
    };
    constexpr int kRounds = 5;
    double small = 0, large = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            double s = perBall(200, 60);
            double l = perBall(2000, 20);
            small += s;
            large += l;
            ratios.push_back(s > 0 ? l / s : 0);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    const double rounds = static_cast<double>(ratios.size());
    state.counters["us_per_ball_200"] = small / rounds * 1e6;
    state.counters["us_per_ball_2000"] = large / rounds * 1e6;
    state.counters["ratio_2000_to_200"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["ratio_lowest"] = ratios.empty() ? 0 : ratios.front();
    state.counters["ratio_highest"] = ratios.empty() ? 0 : ratios.back();
}
BENCHMARK(BM_BoardCostPerBall)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
