#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <random>

#include "engine/physics/SphereBoxCollision.h"

using namespace quokka::engine;

namespace {

// A ball around a turned box, outside, on its rounded edges and inside it: the
// direct contact has the general convex test's distance and the same sides.
TEST(SphereBoxCollision, AgreesWithTheGeneralConvexTestAroundAndInsideTheBox) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    SphereBoxCollision direct(dispatcher);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);

    btBoxShape box({0.28f, 0.15f, 0.28f});
    box.setMargin(0.03f);
    btSphereShape sphere(0.1f);
    btCollisionObject boxObj, ball;
    btTransform boxPose(btQuaternion(btVector3(0, 1, 0), 0.7f), btVector3(1, -0.3f, 2));
    boxObj.setCollisionShape(&box);
    boxObj.setWorldTransform(boxPose);
    ball.setCollisionShape(&sphere);
    world.addCollisionObject(&boxObj);
    world.addCollisionObject(&ball);

    // How far apart a contact is still kept, as Bullet reckons it for this pair.
    const float reach = std::min(sphere.getContactBreakingThreshold(gContactBreakingThreshold),
                                 box.getContactBreakingThreshold(gContactBreakingThreshold));
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-0.45f, 0.45f);
    int touching = 0, inside = 0;
    for (int i = 0; i < 400; ++i) {
        btVector3 local(u(rng), u(rng) * 0.6f, u(rng));
        btTransform pose(btQuaternion::getIdentity(), boxPose * local);
        ball.setWorldTransform(pose);
        world.performDiscreteCollisionDetection();

        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver epa;
        btGjkPairDetector gjk(&sphere, &box, &simplex, &epa);
        btGjkPairDetector::ClosestPointInput in;
        in.m_transformA = pose;
        in.m_transformB = boxPose;
        btPointCollector expected;
        gjk.getClosestPoints(in, expected, nullptr);
        ASSERT_TRUE(expected.m_hasResult);

        // Only this position's point: the manifold is emptied after each look.
        btPersistentManifold* m = nullptr;
        for (int k = 0; k < dispatcher.getNumManifolds(); ++k)
            if (dispatcher.getManifoldByIndexInternal(k)->getNumContacts())
                m = dispatcher.getManifoldByIndexInternal(k);
        struct Clear {
            btCollisionDispatcher& d;
            ~Clear() {
                for (int k = 0; k < d.getNumManifolds(); ++k)
                    d.getManifoldByIndexInternal(k)->clearManifold();
            }
        } clear{dispatcher};
        SCOPED_TRACE(::testing::Message() << "ball at " << local.x() << " " << local.y() << " " << local.z());
        if (expected.m_distance > reach + 0.001f) {
            EXPECT_TRUE(!m || m->getContactPoint(0).getDistance() > reach);
            continue;
        }
        if (expected.m_distance > reach - 0.001f) continue; // at the reach of a contact: either is right
        ASSERT_TRUE(m) << "no contact where the general test finds " << expected.m_distance;
        const btManifoldPoint& p = m->getContactPoint(0);
        EXPECT_NEAR(p.getDistance(), expected.m_distance, 2e-4f);
        // The normal points from the box towards the ball, whichever body is first.
        btVector3 n = m->getBody0() == &ball ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
        EXPECT_GT(n.dot(expected.m_normalOnBInWorld), 0.99f);
        ++touching;
        inside += expected.m_distance < -0.1f;
    }
    EXPECT_GT(touching, 100);
    EXPECT_GT(inside, 20);
}

} // namespace
