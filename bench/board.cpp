#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "PhysicsFloor.h"
#include "board/GameCtrl.h"
#include "core/GameMain.h"
#include "core/LogicCtrl.h"
#include "engine/base/Application.h"
#include "engine/base/Debug.h"
#include "engine/base/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Time.h"
#include "engine/store/PlayerPrefs.h"
#include "scenes/GameScene.h"
#include "support/BoardStage.h"
#include "support/BoardStageMain.h"
#include "wallet/LocalWindfall.h"

using namespace quokka;
using namespace quokka::engine;

namespace {

// The game scene over small hand-made progress tables and a fresh store.
void StartGame() {
    bench::StartBoardStage(
        std::filesystem::temp_directory_path() / ("quokka-bench-board-" + std::to_string(::getpid())), 7);
}

// The game with n balls on the board, a second of frames after they were dropped.
void StartWithBalls(int n) {
    StartGame();
    bench::FillBoard(n);
    for (int i = 0; i < 60; ++i)
        Engine::Frame(1.0f / 60);
}

// One frame with n balls on the board (topped up outside the timing as balls leave).
void BM_FrameWithBalls(benchmark::State& state) {
    StartGame();
    auto* game = board::GameCtrl::sInstance;
    const int n = static_cast<int>(state.range(0));
    bench::FillBoard(n);
    for (int i = 0; i < 30; ++i)
        Engine::Frame(1.0f / 60);
    for (auto _ : state) {
        state.PauseTiming();
        bench::FillBoard(n);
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

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Pairs whose padded bounds overlap in the board's world, and the contacts its manifolds hold.
int Pairs() {
    return PhysicsWorld::Get().world().getBroadphase()->getOverlappingPairCache()->getNumOverlappingPairs();
}
int Contacts() {
    return ContactsIn(*PhysicsWorld::Get().world().getDispatcher());
}

// Frames of the board and steps of a floor, ten of each in turns per iteration, so that both
// see the same machine; the board's own Bullet time is kept apart.
struct Turns {
    double board = 0, floor = 0, physics = 0;
    int64_t frames = 0;
};
template <class Floor> Turns InTurns(benchmark::State& state, int n, Floor& floor) {
    Turns t;
    for (auto _ : state) {
        bench::FillBoard(n);
        double inBullet = PhysicsWorld::Get().SimulationSeconds();
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i)
            Engine::Frame(1.0f / 60);
        double b = Seconds(t0);
        t.physics += PhysicsWorld::Get().SimulationSeconds() - inBullet;
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i)
            floor.Step();
        t.floor += Seconds(t0);
        t.board += b;
        t.frames += 10;
        state.SetIterationTime(b / 10);
    }
    return t;
}

// The comparisons time their own turns and need a few seconds each to settle.
void TimedInTurns(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
}

// From a light board to one heaped up.
void AtBoardSizes(benchmark::internal::Benchmark* b) {
    TimedInTurns(b->Arg(200)->Arg(1000)->Arg(2000));
}

// A frame of the board with n balls (topped up untimed as balls leave) against a step
// of the floor with n spheres, timed in turns so that both see the same machine.
void BM_BoardAgainstFloor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    StartWithBalls(n);
    auto* game = board::GameCtrl::sInstance;
    PhysicsFloor floor(n);
    const auto [board, plane, physics, frames] = InTurns(state, n, floor);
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
    state.counters["pairs"] = Pairs();
    state.counters["manifolds"] = PhysicsWorld::Get().world().getDispatcher()->getNumManifolds();
    state.counters["contacts"] = Contacts();
}
BENCHMARK(BM_BoardAgainstFloor)->Arg(200)->Arg(1000)->Apply(TimedInTurns);

// A frame of the board with n balls against a step of the same crowd in Bullet alone
// (CrowdFloor), in turns: what the board and the game add to the physics of that many balls
// that close together.
void BM_BoardAgainstCrowd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    StartWithBalls(n);
    CrowdFloor crowd(n);
    const Turns t = InTurns(state, n, crowd);
    state.counters["of_crowd"] = t.floor > 0 ? t.board / t.floor : 0;
    state.counters["physics_of_crowd"] = t.floor > 0 ? t.physics / t.floor : 0;
    state.counters["pairs"] = Pairs();
    state.counters["contacts"] = Contacts();
    state.counters["crowd_pairs"] = crowd.Pairs();
    state.counters["crowd_contacts"] = crowd.Contacts();
}
BENCHMARK(BM_BoardAgainstCrowd)->Apply(AtBoardSizes);

// Per physics step, the board's frames against a floor's steps at the board's own rate, in
// turns: ten frames of the game (at 60 a second, so some frames step and some do not) and ten
// floor steps, with the floor given the board's state before each round when it follows one.
struct StepTurns {
    double board = 0, floor = 0, physics = 0;
    int64_t boardSteps = 0, floorSteps = 0;
    double Frame() const { return boardSteps > 0 ? board / static_cast<double>(boardSteps) : 0; }
    double Floor() const { return floorSteps > 0 ? floor / static_cast<double>(floorSteps) : 0; }
    double Physics() const { return boardSteps > 0 ? physics / static_cast<double>(boardSteps) : 0; }
};
template <class Floor, class Before>
StepTurns InTurnsPerStep(benchmark::State& state, int n, Floor& floor, Before before) {
    StepTurns t;
    PhysicsWorld& world = PhysicsWorld::Get();
    for (auto _ : state) {
        bench::FillBoard(n);
        before();
        const double inBullet = world.SimulationSeconds();
        const int64_t steps = world.Steps();
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i)
            Engine::Frame(1.0f / 60);
        const double b = Seconds(t0);
        t.physics += world.SimulationSeconds() - inBullet;
        t.boardSteps += world.Steps() - steps;
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i)
            floor.Step();
        t.floor += Seconds(t0);
        t.floorSteps += 10;
        t.board += b;
        state.SetIterationTime(b / 10);
    }
    return t;
}
void StepCounters(benchmark::State& state, const StepTurns& t) {
    state.counters["frame_ms_per_step"] = t.Frame() * 1e3;
    state.counters["floor_ms_per_step"] = t.Floor() * 1e3;
    // The goal: the whole frame per physics step at or below the floor's step.
    state.counters["of_floor"] = t.Floor() > 0 ? t.Frame() / t.Floor() : 0;
    state.counters["physics_of_floor"] = t.Floor() > 0 ? t.Physics() / t.Floor() : 0;
    state.counters["balls"] = board::GameCtrl::sInstance->BallCount();
    state.counters["pairs"] = Pairs();
    state.counters["contacts"] = Contacts();
}

// The board against plain Bullet stepping the board's own balls (RecordedFloor), each round
// starting from the board's poses and velocities.
void BM_BoardAgainstRecorded(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    StartWithBalls(n);
    RecordedFloor floor(Time::FixedDeltaTime());
    const StepTurns t = InTurnsPerStep(state, n, floor, [&] { floor.Sync(PhysicsWorld::Get().world()); });
    StepCounters(state, t);
    state.counters["floor_balls"] = floor.Balls();
    state.counters["floor_pairs"] = floor.Pairs();
    state.counters["floor_contacts"] = floor.Contacts();
}
BENCHMARK(BM_BoardAgainstRecorded)->Apply(AtBoardSizes);

// The board against as many spheres dropped on a plane and kept moving (MovingFloor), at the
// board's step.
void BM_BoardAgainstMoving(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    StartWithBalls(n);
    MovingFloor floor(n, Time::FixedDeltaTime());
    for (int i = 0; i < 100; ++i)
        floor.Step();
    const StepTurns t = InTurnsPerStep(state, n, floor, [] {});
    StepCounters(state, t);
    state.counters["floor_pairs"] = floor.Pairs();
    state.counters["floor_contacts"] = floor.Contacts();
}
BENCHMARK(BM_BoardAgainstMoving)->Apply(AtBoardSizes);

// The board's cost per ball at 2000 balls against that at 200, in one run: short parts
// of each in turns, the ratio taken per round and its median reported, so that a change
// of the machine's speed between the parts does not pass for a cost. 2000 balls do not lie
// side by side on the disc but heap up, so each has more neighbours: the cost per pair of
// near balls, and the pairs and contacts per ball, are reported beside it.
void BM_BoardCostPerBall(benchmark::State& state) {
    struct Part {
        double perBall = 0, perPair = 0, pairsPerBall = 0, contactsPerBall = 0;
    };
    auto measure = [](int n, int frames) {
        StartWithBalls(n);
        double t = 0, pairs = 0, contacts = 0;
        for (int i = 0; i < frames; ++i) {
            bench::FillBoard(n);
            auto t0 = std::chrono::steady_clock::now();
            Engine::Frame(1.0f / 60);
            t += Seconds(t0);
            pairs += Pairs();
            contacts += Contacts();
        }
        return Part{t / frames / n, pairs > 0 ? t / pairs : 0, pairs / frames / n, contacts / frames / n};
    };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    constexpr int kRounds = 5;
    Part small, large;
    std::vector<double> ratios, pairRatios;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            Part s = measure(200, 60);
            Part l = measure(2000, 20);
            small.perBall += s.perBall / kRounds;
            large.perBall += l.perBall / kRounds;
            small.pairsPerBall += s.pairsPerBall / kRounds;
            large.pairsPerBall += l.pairsPerBall / kRounds;
            small.contactsPerBall += s.contactsPerBall / kRounds;
            large.contactsPerBall += l.contactsPerBall / kRounds;
            ratios.push_back(s.perBall > 0 ? l.perBall / s.perBall : 0);
            pairRatios.push_back(s.perPair > 0 ? l.perPair / s.perPair : 0);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["us_per_ball_200"] = small.perBall * 1e6;
    state.counters["us_per_ball_2000"] = large.perBall * 1e6;
    state.counters["ratio_2000_to_200"] = median(ratios);
    state.counters["ratio_lowest"] = ratios.empty() ? 0 : ratios.front();
    state.counters["ratio_highest"] = ratios.empty() ? 0 : ratios.back();
    state.counters["pairs_per_ball_200"] = small.pairsPerBall;
    state.counters["pairs_per_ball_2000"] = large.pairsPerBall;
    state.counters["contacts_per_ball_200"] = small.contactsPerBall;
    state.counters["contacts_per_ball_2000"] = large.contactsPerBall;
    state.counters["ratio_per_pair_2000_to_200"] = median(pairRatios);
}
BENCHMARK(BM_BoardCostPerBall)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return RunOnBoardStage(argc, argv);
}
