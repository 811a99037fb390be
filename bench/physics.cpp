// Fixed steps per second of the physics world with balls on a turning disc with holes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsMesh.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"

using namespace quokka::engine;

namespace {

// Turning in FixedUpdate ties the disc's motion to the physics steps, not to the drawn frames.
struct Spinner : Component {
    void FixedUpdate() override { transform().Rotate({0, 1, 0}); }
};

// Builds the scene from an empty engine, then lets it run for a while, so the timed loop starts
// with balls already in contact.
void Board(int balls) {
    Engine::Reset();
    SceneObject* disc = SceneObject::Create("disc");
    // Kinematic, because Spinner moves the disc and the balls must not push it.
    disc->AddComponent<Rigidbody>()->isKinematic = true;
    PhysicsMesh::DiscDesc d;
    d.holeAngles = PhysicsMesh::EvenAngles(18, -60.5f);
    disc->AddComponent<MeshCollider>()->mesh = std::make_shared<PhysicsMesh>(PhysicsMesh::DiscWithHoles(d));
    disc->AddComponent<Spinner>();
    // Balls through the holes land on a floor, so the count stays the same.
    SceneObject* floor = SceneObject::Create("floor");
    floor->transform().SetPosition({0, -2, 0});
    floor->AddComponent<BoxCollider>()->size = {10, 1, 10};
    // Hole triggers on the disc, as the board has.
    for (float a : d.holeAngles) {
        SceneObject* hole = SceneObject::Create("hole", disc);
        // Angles run from +z towards +x: 0 degrees puts a hole at (0, -0.2, radius), 90 degrees at
        // (radius, -0.2, 0).
        float r = a * kDeg2Rad;
        hole->transform().SetLocalPosition(
            {d.holeRingRadius * std::sin(r), -0.2f, d.holeRingRadius * std::cos(r)});
        auto* box = hole->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {0.4f, 0.2f, 0.4f};
    }
    int made = 0;
    // Fills layer after layer until enough balls exist. Balls are 0.2 wide, so the 0.23 grid and
    // the 0.25 layer height keep them from overlapping at the start. The corner (-2.1, -2.1) is
    // about 2.97 from the centre and is skipped.
    for (int layer = 0; made < balls; ++layer) {
        for (float x = -2.1f; x <= 2.1f && made < balls; x += 0.23f)
            for (float z = -2.1f; z <= 2.1f && made < balls; z += 0.23f) {
                if (std::hypot(x, z) > 2.0f) continue;
                SceneObject* b = SceneObject::Create("ball");
                b->tag = "Ball";
                b->transform().SetPosition({x, 0.15f + 0.25f * layer, z});
                auto* s = b->AddComponent<SphereCollider>();
                s->radius = 0.1f;
                s->rollingFriction = 0.05f;
                b->AddComponent<Rigidbody>();
                ++made;
            }
    }
    // 50 frames of 0.02 s give one second of game time for the balls to drop.
    for (int i = 0; i < 50; ++i)
        Engine::Frame(0.02f);
}

void BM_FixedStepBallsOnTurningDisc(benchmark::State& state) {
    Board(static_cast<int>(state.range(0)));
    for (auto _ : state)
        Engine::Frame(0.02f);
    // Counts one iteration as one step, so the frame time above must stay equal to the engine's
    // fixed step.
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    Engine::Reset();
}
BENCHMARK(BM_FixedStepBallsOnTurningDisc)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
