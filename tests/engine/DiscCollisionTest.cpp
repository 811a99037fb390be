#include "engine/physics/DiscCollision.h"

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsMesh.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneObject.h"

using namespace quokka::engine;

namespace {

// A ring from 0.5 to 3 with one hole of radius 0.25 centred at (2, 0) in x-z, 0.1 thick.
DiscGeometry Ring() {
    DiscGeometry g;
    g.outerRadius = 3;
    g.innerRadius = 0.5f;
    g.thickness = 0.1f;
    g.holeRadius = 0.25f;
    g.holes = {{2, 0}};
    return g;
}

TEST(DiscGeometry, NearestPointAndNormalOfEachFeature) {
    struct Case {
        const char* name;
        Vec3 p;
        float distance;
        Vec3 point, normal;
    };
    const float e = 0.3f / std::sqrt(2.0f);
    const Case cases[] = {
        {"above the top face", {1, 0.4f, 1}, 0.4f, {1, 0, 1}, {0, 1, 0}},
        {"below the bottom face", {-1, -0.5f, 0}, 0.4f, {-1, -0.1f, 0}, {0, -1, 0}},
        {"beside the outer rim", {0, -0.05f, 3.2f}, 0.2f, {0, -0.05f, 3}, {0, 0, 1}},
        {"inside the middle opening", {0.2f, -0.05f, 0}, 0.3f, {0.5f, -0.05f, 0}, {-1, 0, 0}},
        {"in a hole, beside its wall", {2.1f, -0.05f, 0}, 0.15f, {2.25f, -0.05f, 0}, {-1, 0, 0}},
        {"above the outer edge", {3 + e, e, 0}, 0.3f, {3, 0, 0}, {std::sqrt(0.5f), std::sqrt(0.5f), 0}},
        {"above a hole's edge",
         {2, e, -0.25f + e},
         0.3f,
         {2, 0, -0.25f},
         {0, std::sqrt(0.5f), std::sqrt(0.5f)}},
        {"inside the slab, nearer the top", {1, -0.02f, 0}, -0.02f, {1, 0, 0}, {0, 1, 0}},
        {"inside the slab, nearer the rim", {2.99f, -0.05f, 0}, -0.01f, {3, -0.05f, 0}, {1, 0, 0}},
    };
    DiscGeometry g = Ring();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 point, normal;
        EXPECT_NEAR(g.Closest(c.p, point, normal), c.distance, 1e-4f);
        EXPECT_NEAR(Vec3::Distance(point, c.point), 0, 1e-4f);
        EXPECT_NEAR(Vec3::Distance(normal, c.normal), 0, 1e-4f);
    }
}

// A disc without holes: from 0.5 to 3, 0.1 thick.
PhysicsMesh::DiscDesc Plain() {
    PhysicsMesh::DiscDesc d;
    d.outerRadius = 3;
    d.innerRadius = 0.5f;
    d.thickness = 0.1f;
    return d;
}

// A kinematic disc body with the mesh of the description, as the board has it.
void KinematicDisc(const PhysicsMesh::DiscDesc& d) {
    SceneObject* disc = SceneObject::Create("disc");
    disc->AddComponent<Rigidbody>()->isKinematic = true;
    disc->AddComponent<MeshCollider>()->mesh = std::make_shared<PhysicsMesh>(PhysicsMesh::DiscWithHoles(d));
}

// Balls set down at rest on a still disc: they settle on the exact surface, or drop
// through the hole and the opening, and none sinks into the disc.
TEST(DiscCollision, BallsAtRestSettleOnTheDiscOrFallThroughItsOpenings) {
    Engine::Reset();
    PhysicsMesh::DiscDesc d;
    d.outerRadius = 3;
    d.innerRadius = 0.5f;
    d.holeRingRadius = 2;
    d.holeRadius = 0.25f;
    d.holeAngles = {0, 90, 180, 270};
    d.thickness = 0.1f;
    KinematicDisc(d);
    struct Case {
        const char* name;
        Vec3 at;
        bool stays;
    };
    const Case cases[] = {
        {"on the face", {0, 0.1f, 1.5f}, true},
        {"on the face near the rim", {0, 0.1f, -2.85f}, true},
        {"between hole and opening", {1.2f, 0.1f, 0}, true},
        {"over the hole", {2, 0.1f, 0}, false},
        {"over the opening", {0, 0.1f, 0.2f}, false},
        {"off the rim", {3.2f, 0.1f, 0}, false},
    };
    std::vector<SceneObject*> balls;
    for (const Case& c : cases) {
        SceneObject* b = SceneObject::Create(c.name);
        b->transform().SetPosition(c.at);
        b->AddComponent<SphereCollider>()->radius = 0.1f;
        b->AddComponent<Rigidbody>();
        balls.push_back(b);
    }
    for (int i = 0; i < 150; ++i)
        Engine::Frame(0.02f);
    for (size_t i = 0; i < balls.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Through the body: a ball fallen below everything has its pose written back when looked at.
        Vec3 p = balls[i]->GetComponent<Rigidbody>()->position();
        if (cases[i].stays) {
            EXPECT_NEAR(p.y, 0.1f, 2e-3f);
            EXPECT_NEAR(std::hypot(p.x - cases[i].at.x, p.z - cases[i].at.z), 0, 1e-3f);
        } else {
            EXPECT_LT(p.y, -1.0f);
        }
    }
    Engine::Reset();
}

// Balls without sweeps thrown down at the face: the disc's contact reaches ahead of
// them, so each stops on the surface however fast it comes (none lands in the disc or
// below it).
TEST(DiscCollision, QuickBallsWithoutSweepsStopOnTheSurface) {
    Engine::Reset();
    KinematicDisc(Plain());
    const float speeds[] = {3, 8, 15, 30};
    std::vector<SceneObject*> balls;
    for (size_t i = 0; i < std::size(speeds); ++i) {
        SceneObject* b = SceneObject::Create("ball");
        b->transform().SetPosition({-1.5f + 1.0f * static_cast<float>(i), 1.0f, 1.5f});
        b->AddComponent<SphereCollider>()->radius = 0.1f;
        auto* body = b->AddComponent<Rigidbody>();
        body->collisionDetectionMode = CollisionDetectionMode::Discrete;
        body->SetVelocity({0, -speeds[i], 0});
        balls.push_back(b);
    }
    for (int i = 0; i < 100; ++i)
        Engine::Frame(0.02f);
    for (size_t i = 0; i < balls.size(); ++i) {
        SCOPED_TRACE(speeds[i]);
        EXPECT_NEAR(balls[i]->transform().position().y, 0.1f, 2e-3f);
    }
    Engine::Reset();
}

// A ball rolling on the turning disc touches it at one point: the points of the steps
// before do not pile up in its contact as extra constraints.
TEST(DiscCollision, BallRollingOnTheTurningDiscHasOneContactPoint) {
    Engine::Reset();
    KinematicDisc(Plain());
    SceneObject* disc = SceneObject::Find("disc");
    SceneObject* b = SceneObject::Create("ball");
    b->transform().SetPosition({0, 0.1f, 1.5f});
    auto* sphere = b->AddComponent<SphereCollider>();
    sphere->radius = 0.1f;
    sphere->rollingFriction = 0.0005f;
    auto* body = b->AddComponent<Rigidbody>();
    body->collisionDetectionMode = CollisionDetectionMode::Discrete;
    body->SetVelocity({0.4f, 0, 0});
    int touching = 0, most = 0;
    for (int i = 0; i < 100; ++i) {
        disc->transform().Rotate({0, 1, 0});
        Engine::Frame(0.02f);
        btDispatcher* dispatcher = PhysicsWorld::Get().world().getDispatcher();
        for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
            int n = dispatcher->getManifoldByIndexInternal(m)->getNumContacts();
            touching += n > 0;
            most = std::max(most, n);
        }
    }
    EXPECT_GT(touching, 95);
    EXPECT_EQ(most, 1);
    EXPECT_NEAR(b->transform().position().y, 0.1f, 2e-3f);
    Engine::Reset();
}

} // namespace
