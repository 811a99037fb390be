#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/CrowdWorld.h"
#include "engine/physics/SpherePairCollision.h"

using namespace quokka::engine;

namespace {

// A box of balls dropped into a heap, some of which leave the world as they go (as balls
// taken by the board's collectors do), stepped in Bullet's own world or in the engine's
// (its pair cache, its sphere pairs, its island sort). Part of the heap falls asleep as it
// settles, and a kinematic paddle then sweeps through it, waking what it touches.
class Heap {
public:
    explicit Heap(bool ours) {
        if (ours) {
            // Low bounds, so that the cache starts and stops keeping partners as the heap
            // packs and thins out.
            cache = std::make_unique<PairCache>(800, 400);
            spheres = std::make_unique<SpherePairCollision>(dispatcher);
        }
        broadphase = std::make_unique<btDbvtBroadphase>(cache.get());
        broadphase->m_deferedcollide = true;
        if (ours)
            world = std::make_unique<CrowdWorld>(&dispatcher, broadphase.get(), &solver, &config);
        else
            world =
                std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, broadphase.get(), &solver, &config);
        world->setGravity({0, -9.81f, 0});
        auto* ground = new btRigidBody(0, nullptr, &plane);
        ground->setFriction(0.5f);
        world->addRigidBody(ground);
        bodies.emplace_back(ground);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
        btVector3 inertia;
        sphere.calculateLocalInertia(0.05f, inertia);
        for (int i = 0; i < 150; ++i) {
            btTransform t;
            t.setIdentity();
            // Closer than two radii: the balls start pressed together and burst apart.
            t.setOrigin({0.18f * static_cast<float>(i % 6) + jitter(rng),
                         0.12f + 0.18f * static_cast<float>(i / 36),
                         0.18f * static_cast<float>((i / 6) % 6) + jitter(rng)});
            btRigidBody::btRigidBodyConstructionInfo info(0.05f, nullptr, &sphere, inertia);
            info.m_startWorldTransform = t;
            info.m_friction = 0.4f;
            info.m_rollingFriction = 0.01f;
            auto* b = new btRigidBody(info);
            world->addRigidBody(b);
            bodies.emplace_back(b);
        }
        // One ball apart from the heap, which only the paddle wakes.
        btTransform alone;
        alone.setIdentity();
        alone.setOrigin({-1.0f, 0.1f, -2.8f});
        btRigidBody::btRigidBodyConstructionInfo info(0.05f, nullptr, &sphere, inertia);
        info.m_startWorldTransform = alone;
        bodies.emplace_back(new btRigidBody(info));
        world->addRigidBody(bodies.back().get());
        btTransform start;
        start.setIdentity();
        start.setOrigin({-2.0f, 0.15f, 0.5f});
        paddle = std::make_unique<btRigidBody>(0, nullptr, &paddleShape);
        paddle->setWorldTransform(start);
        paddle->setCollisionFlags(paddle->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        paddle->setActivationState(DISABLE_DEACTIVATION);
        world->addRigidBody(paddle.get());
    }
    ~Heap() {
        for (auto& b : bodies)
            if (b->isInWorld()) world->removeRigidBody(b.get());
        world->removeRigidBody(paddle.get());
    }

    void Run() {
        for (int step = 0; step < 660; ++step) {
            if (step >= 480) {
                btTransform t = paddle->getWorldTransform();
                t.setOrigin(t.getOrigin() + btVector3(0.025f, 0, 0));
                paddle->setWorldTransform(t);
            }
            world->stepSimulation(1.0f / 60, 1, 1.0f / 60);
            for (const auto& b : bodies)
                slept = slept || b->getActivationState() == ISLAND_SLEEPING;
            if (step == 659)
                for (const auto& b : bodies)
                    woken = woken || (b->isInWorld() && b->getActivationState() == ACTIVE_TAG);
            if (cache) {
                tracked = tracked || cache->tracking();
                untracked = untracked || (tracked && !cache->tracking());
            }
            // Every third step one ball leaves, from the middle of the heap first.
            if (step % 3 == 0 && step / 3 < 60)
                world->removeRigidBody(bodies[1 + (step / 3 * 7) % 150].get());
        }
    }

    // Every ball's pose and speed, and the order of the pairs and manifolds Bullet holds.
    std::vector<float> State() const {
        std::vector<float> out;
        for (const auto& b : bodies) {
            const btTransform& t = b->getWorldTransform();
            for (int i = 0; i < 3; ++i)
                out.insert(out.end(),
                           {t.getOrigin()[i], t.getBasis()[i][0], t.getBasis()[i][1], t.getBasis()[i][2],
                            b->getLinearVelocity()[i], b->getAngularVelocity()[i]});
            out.push_back(static_cast<float>(b->getActivationState()));
        }
        const btBroadphasePairArray& pairs = broadphase->getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i)
            out.insert(out.end(), {static_cast<float>(pairs[i].m_pProxy0->m_uniqueId),
                                   static_cast<float>(pairs[i].m_pProxy1->m_uniqueId)});
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m =
                const_cast<btCollisionDispatcher&>(dispatcher).getManifoldByIndexInternal(i);
            out.insert(out.end(), {static_cast<float>(m->getBody0()->getBroadphaseHandle()->m_uniqueId),
                                   static_cast<float>(m->getBody1()->getBroadphaseHandle()->m_uniqueId),
                                   static_cast<float>(m->getNumContacts())});
        }
        return out;
    }
    int Pairs() const { return broadphase->getOverlappingPairCache()->getNumOverlappingPairs(); }
    bool tracked = false, untracked = false, slept = false, woken = false;

private:
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::unique_ptr<SpherePairCollision> spheres;
    std::unique_ptr<PairCache> cache;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btStaticPlaneShape plane{{0, 1, 0}, 0};
    btSphereShape sphere{0.1f};
    btBoxShape paddleShape{{0.05f, 0.15f, 4.0f}};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::unique_ptr<btRigidBody> paddle;
};

TEST(CrowdWorld, AHeapWithBallsLeavingAndSleepingMovesAsInBulletsOwnWorldToTheBit) {
    Heap bullet(false), ours(true);
    bullet.Run();
    ours.Run();
    ASSERT_GT(bullet.Pairs(), 150) << "the heap should be crowded";
    EXPECT_TRUE(ours.tracked && ours.untracked) << "the cache should have kept partners for a while";
    EXPECT_TRUE(ours.slept && ours.woken) << "the paddle should wake balls that have fallen asleep";
    std::vector<float> a = bullet.State(), b = ours.State();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

// The pairs of a proxy leave in the order Bullet's sweep takes them out, including a proxy
// whose pairs fill the end of the array (each one moved into the place of the one before).
TEST(SpherePairCollision, APairCacheDropsAProxysPairsInBulletsOrder) {
    std::vector<btBroadphaseProxy> proxies(12);
    for (size_t i = 0; i < proxies.size(); ++i) {
        proxies[i].m_uniqueId = static_cast<int>(i + 1);
        proxies[i].m_collisionFilterGroup = proxies[i].m_collisionFilterMask = -1;
    }
    btHashedOverlappingPairCache bullet;
    PairCache ours(0, 0); // keeps partners from the first pair on
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> pick(0, 11);
    for (int k = 0; k < 40; ++k) {
        int a = pick(rng), b = pick(rng);
        if (a == b) continue;
        bullet.addOverlappingPair(&proxies[a], &proxies[b]);
        ours.addOverlappingPair(&proxies[a], &proxies[b]);
    }
    // The last proxy's pairs are the array's last ones.
    for (int k = 0; k < 4; ++k) {
        bullet.addOverlappingPair(&proxies[11], &proxies[k]);
        ours.addOverlappingPair(&proxies[11], &proxies[k]);
    }
    bullet.removeOverlappingPair(&proxies[0], &proxies[1], nullptr);
    ours.removeOverlappingPair(&proxies[0], &proxies[1], nullptr);
    auto same = [&] {
        const auto& x = bullet.getOverlappingPairArray();
        const auto& y = ours.getOverlappingPairArray();
        if (x.size() != y.size()) return false;
        for (int i = 0; i < x.size(); ++i)
            if (x[i].m_pProxy0 != y[i].m_pProxy0 || x[i].m_pProxy1 != y[i].m_pProxy1) return false;
        return true;
    };
    ASSERT_TRUE(same());
    for (int p : {11, 3, 7, 0, 5}) {
        SCOPED_TRACE(::testing::Message() << "proxy " << p);
        bullet.cleanProxyFromPairs(&proxies[p], nullptr);
        ours.cleanProxyFromPairs(&proxies[p], nullptr);
        bullet.removeOverlappingPairsContainingProxy(&proxies[p], nullptr);
        ours.removeOverlappingPairsContainingProxy(&proxies[p], nullptr);
        EXPECT_TRUE(same());
        EXPECT_EQ(ours.findPair(&proxies[p], &proxies[(p + 1) % 12]), nullptr);
    }
    EXPECT_GT(ours.getNumOverlappingPairs(), 0);
}

} // namespace
