/*
 * Measures Engine::Frame over a scene of n objects, each with one component that turns its
 * transform and one that runs a coroutine frame by frame. The process-wide state is set up in
 * order: data path, preference store, then an engine reset. One frame runs untimed before the
 * loop, which keeps first-frame work out of the figures, and the engine is reset again before the
 * store closes.
 */
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/base/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/store/PlayerPrefs.h"

using namespace quokka::engine;

namespace {
class Spinner : public Component {
public:
    float angle = 0;

protected:
    void Update() override {
        angle += 1;
        transform().SetLocalEulerAngles({0, angle, 0});
    }
};

class Idle : public Component {};

// The counter is held by reference across suspensions, so it must outlive the coroutine; BM_Frame
// resets the engine while ticks is still in scope.
Task Ticker(int& n) {
    for (;;) {
        ++n;
        co_await NextFrame();
    }
}

void BM_Frame(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / "quokka-bench-engine";
    std::filesystem::create_directories(dir);
    Application::SetPersistentDataPath(dir.string());
    PlayerPrefs::Open((dir / "prefs.sqlite").string());
    Engine::Reset();
    const int n = static_cast<int>(state.range(0));
    int ticks = 0;
    for (int i = 0; i < n; ++i) {
        auto* o = SceneObject::Create("o");
        o->AddComponent<Spinner>();
        o->AddComponent<Idle>()->StartTask(Ticker(ticks));
    }
    Engine::Frame(1.0f / 60);
    for (auto _ : state)
        Engine::Frame(1.0f / 60);
    // Shown with an SI prefix: "38n" is 38 ns of frame time per object.
    state.counters["per_object"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Engine::Reset();
    PlayerPrefs::Close();
}
} // namespace

// Objects each with an updating component and a running frame task.
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
