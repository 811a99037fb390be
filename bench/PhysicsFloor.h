#pragma once
// The floor of the board's physics: a standalone Bullet world of as many spheres of the
// ball's size resting on a static plane, stepped at 60 Hz, no game at all. The spheres are
// kept awake, as balls on the turning board never sleep.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

// The contacts a world's manifolds hold.
inline int ContactsIn(btDispatcher& dispatcher) {
    int contacts = 0;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
        contacts += dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
    return contacts;
}

// A Bullet world of its own, with Bullet's default parts, stepped at 60 Hz.
struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    void Step() { world.stepSimulation(1.0f / 60, 1, 1.0f / 60); }
};

class PhysicsFloor : BulletWorld {
public:
    using BulletWorld::Step;
    // n spheres in rows of side (by default a square); settled by 30 steps.
    explicit PhysicsFloor(int n, int side = 0)
        : mSide(side > 0 ? side
                         : std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))))) {
        world.setGravity({0, -9.81f, 0});
        ground = std::make_unique<btRigidBody>(0, nullptr, &plane);
        world.addRigidBody(ground.get());
        Resize(n);
        for (int i = 0; i < 30; ++i)
            Step();
    }
    ~PhysicsFloor() {
        Resize(0);
        world.removeRigidBody(ground.get());
    }
    // Spheres are added in the next places of the rows, and the last ones go first.
    void Resize(int n) {
        btVector3 inertia;
        sphere.calculateLocalInertia(0.05f, inertia);
        while (static_cast<int>(spheres.size()) < n) {
            int i = static_cast<int>(spheres.size());
            btTransform t;
            t.setIdentity();
            t.setOrigin({0.25f * static_cast<float>(i % mSide), 0.1f, 0.25f * static_cast<float>(i / mSide)});
            btRigidBody::btRigidBodyConstructionInfo info(0.05f, nullptr, &sphere, inertia);
            info.m_startWorldTransform = t;
            info.m_friction = 0.4f;
            auto b = std::make_unique<btRigidBody>(info);
            b->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(b.get());
            spheres.push_back(std::move(b));
        }
        while (static_cast<int>(spheres.size()) > n) {
            world.removeRigidBody(spheres.back().get());
            spheres.pop_back();
        }
    }

private:
    int mSide;
    btStaticPlaneShape plane{{0, 1, 0}, 0};
    btSphereShape sphere{0.1f};
    std::unique_ptr<btRigidBody> ground;
    std::vector<std::unique_ptr<btRigidBody>> spheres;
};

// The floor of the same crowd: as many spheres of the ball's size, mass and material (its
// friction and rolling friction against a surface of the disc's friction, its bounce and its
// damping) in a square pen of the disc's area on a static plane. A layer holds as many as lie
// side by side on the disc; more go on top, spread over the layer below, as the board's heap
// does. Without the game, the turning disc, its holes and triggers: what Bullet alone
// costs for the pairs and contacts of this many balls this close together.
class CrowdFloor : BulletWorld {
public:
    using BulletWorld::Step;
    static constexpr float kRadius = 0.1f;
    static constexpr float kPen = 5.317f; // the side of a square of a 3 m disc's area
    static constexpr float kGap = 0.205f; // between centres when side by side

    explicit CrowdFloor(int n) {
        world.setGravity({0, -9.81f, 0});
        // Bullet as the game sets it up: the same early stop of the solver, the same broadphase.
        world.setForceUpdateAllAabbs(false);
        world.getSolverInfo().m_leastSquaresResidualThreshold = 1e-5f;
        broadphase.m_deferedcollide = true;
        auto wall = [this](btCollisionShape* shape, btVector3 at) {
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(at);
            info.m_friction = 0.5f;
            walls.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(walls.back().get());
        };
        wall(&plane, {0, 0, 0});
        const float h = kPen / 2 + 0.05f;
        wall(&sideX, {h, 0.5f, 0});
        wall(&sideX, {-h, 0.5f, 0});
        wall(&sideZ, {0, 0.5f, h});
        wall(&sideZ, {0, 0.5f, -h});
        btVector3 inertia;
        sphere.calculateLocalInertia(0.05f, inertia);
        const int row = static_cast<int>(kPen / kGap);
        const int layer = row * row;
        // Damping over a step of 1/60 s, as the engine turns a drag of 0.05 into Bullet's.
        const float damping = 1.0f - std::pow(1.0f / (1.0f + 0.05f / 60), 60.0f);
        for (int placed = 0, k = 0; placed < n; ++k) {
            const int here = std::min(layer, n - placed);
            const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(here))));
            const float step = here == layer ? kGap : kPen / static_cast<float>(side);
            const float shift = k % 2 ? kGap / 2 : 0;
            for (int i = 0; i < here; ++i, ++placed) {
                btRigidBody::btRigidBodyConstructionInfo info(0.05f, nullptr, &sphere, inertia);
                info.m_startWorldTransform.setIdentity();
                info.m_startWorldTransform.setOrigin(
                    {-kPen / 2 + kRadius + shift + step * static_cast<float>(i % side),
                     kRadius + 0.18f * static_cast<float>(k),
                     -kPen / 2 + kRadius + shift + step * static_cast<float>(i / side)});
                info.m_friction = 0.4f;
                info.m_rollingFriction = 0.0005f;
                info.m_restitution = 0.2f;
                info.m_linearDamping = info.m_angularDamping = damping;
                auto b = std::make_unique<btRigidBody>(info);
                b->setActivationState(DISABLE_DEACTIVATION);
                world.addRigidBody(b.get());
                spheres.push_back(std::move(b));
            }
        }
        for (int i = 0; i < 60; ++i)
            Step();
    }
    ~CrowdFloor() {
        for (auto& b : spheres)
            world.removeRigidBody(b.get());
        for (auto& w : walls)
            world.removeRigidBody(w.get());
    }
    int Pairs() { return broadphase.getOverlappingPairCache()->getNumOverlappingPairs(); }
    int Contacts() { return ContactsIn(dispatcher); }

private:
    btStaticPlaneShape plane{{0, 1, 0}, 0};
    btBoxShape sideX{{0.05f, 0.5f, kPen / 2 + 0.1f}};
    btBoxShape sideZ{{kPen / 2 + 0.1f, 0.5f, 0.05f}};
    btSphereShape sphere{kRadius};
    std::vector<std::unique_ptr<btRigidBody>> walls;
    std::vector<std::unique_ptr<btRigidBody>> spheres;
};

// Plain Bullet on the board's own balls: every sphere of another world (the board's) with
// its pose, velocities, mass and material, in a world of Bullet's default parts with the
// board's solver settings, its turning disc as a kinematic plane turning as fast about the
// same axis. Nothing of the engine's own collision, holes, triggers or bookkeeping. Sync()
// copies the other world again (a ball that left is taken out, a new one added), so that
// rounds of both stay on the same crowd; the plane has no edge and the disc is tilted.
class RecordedFloor : BulletWorld {
public:
    explicit RecordedFloor(float step) : mStep(step) {
        world.setForceUpdateAllAabbs(false);
        world.getSolverInfo().m_leastSquaresResidualThreshold = 1e-5f;
        broadphase.m_deferedcollide = true;
        btRigidBody::btRigidBodyConstructionInfo info(0, &mDiscMotion, &plane);
        disc = std::make_unique<btRigidBody>(info);
        disc->setCollisionFlags(disc->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        disc->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(disc.get());
    }
    ~RecordedFloor() {
        for (auto& [from, b] : balls)
            world.removeRigidBody(b.get());
        world.removeRigidBody(disc.get());
    }

    // Takes the balls (moving spheres) and the disc (the kinematic triangle mesh) of from.
    void Sync(btDiscreteDynamicsWorld& from) {
        std::unordered_map<const btCollisionObject*, bool> seen;
        const btCollisionObjectArray& objects = from.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            const btRigidBody* src = btRigidBody::upcast(objects[i]);
            if (!src) continue;
            const btCollisionShape* shape = src->getCollisionShape();
            if (src->isKinematicObject() && shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
                // The disc's top face is its frame's y = 0 plane; it turns about that normal.
                const btTransform& t = src->getWorldTransform();
                const btVector3 up = t.getBasis().getColumn(1);
                mDiscMotion.m_graphicsWorldTrans = t;
                disc->setWorldTransform(t);
                disc->setInterpolationWorldTransform(t);
                mDiscSpin = up * up.dot(src->getAngularVelocity());
                disc->setFriction(src->getFriction());
                disc->setRollingFriction(src->getRollingFriction());
                disc->setRestitution(src->getRestitution());
                continue;
            }
            if (src->isStaticOrKinematicObject() || shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) continue;
            seen[src] = true;
            auto& b = balls[src];
            if (!b) {
                const float radius = static_cast<const btSphereShape*>(shape)->getRadius();
                auto& s = spheres[radius];
                if (!s) s = std::make_unique<btSphereShape>(radius);
                const float mass = src->getInvMass() > 0 ? 1 / src->getInvMass() : 0;
                btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, s.get(), src->getLocalInertia());
                b = std::make_unique<btRigidBody>(info);
                b->setActivationState(src->getActivationState());
                world.addRigidBody(b.get());
            }
            b->setWorldTransform(src->getWorldTransform());
            b->setInterpolationWorldTransform(src->getWorldTransform());
            b->setLinearVelocity(src->getLinearVelocity());
            b->setAngularVelocity(src->getAngularVelocity());
            b->setInterpolationLinearVelocity(src->getLinearVelocity());
            b->setInterpolationAngularVelocity(src->getAngularVelocity());
            b->setFriction(src->getFriction());
            b->setRollingFriction(src->getRollingFriction());
            b->setSpinningFriction(src->getSpinningFriction());
            b->setRestitution(src->getRestitution());
            b->setDamping(src->getLinearDamping(), src->getAngularDamping());
            b->setSleepingThresholds(src->getLinearSleepingThreshold(), src->getAngularSleepingThreshold());
            b->setCcdMotionThreshold(src->getCcdMotionThreshold());
            b->setCcdSweptSphereRadius(src->getCcdSweptSphereRadius());
            b->setFlags(src->getFlags());
            b->setGravity(src->getGravity());
            b->clearForces();
        }
        for (auto it = balls.begin(); it != balls.end();) {
            if (seen.count(it->first)) {
                ++it;
                continue;
            }
            world.removeRigidBody(it->second.get());
            it = balls.erase(it);
        }
    }
    void Step() {
        // The kinematic plane moves where its motion state says, and takes that as its speed.
        btTransform& t = mDiscMotion.m_graphicsWorldTrans;
        const btScalar angle = mDiscSpin.length() * mStep;
        if (angle > 0) t.setBasis(btMatrix3x3(btQuaternion(mDiscSpin.normalized(), angle)) * t.getBasis());
        world.stepSimulation(mStep, 0);
    }
    int Balls() const { return static_cast<int>(balls.size()); }
    int Pairs() { return broadphase.getOverlappingPairCache()->getNumOverlappingPairs(); }
    int Contacts() { return ContactsIn(dispatcher); }

private:
    float mStep;
    btStaticPlaneShape plane{{0, 1, 0}, 0};
    btDefaultMotionState mDiscMotion;
    btVector3 mDiscSpin{0, 0, 0};
    std::unique_ptr<btRigidBody> disc;
    std::unordered_map<float, std::unique_ptr<btSphereShape>> spheres;
    std::unordered_map<const btCollisionObject*, std::unique_ptr<btRigidBody>> balls;
};

// Spheres kept moving: n balls of the ball's size and material dropped from up to 2.5 m at
// a random spot of a 6 m square on a static plane, rolling off at up to 1 m/s, and dropped
// again when they leave the square. Plain Bullet, no deactivation, stepped at the given rate.
class MovingFloor : BulletWorld {
public:
    static constexpr float kRadius = 0.1f, kHalf = 3.0f, kHeight = 2.5f;
    MovingFloor(int n, float step, unsigned seed = 1) : mStep(step), mRandom(seed) {
        world.setGravity({0, -9.81f, 0});
        ground = std::make_unique<btRigidBody>(0, nullptr, &plane);
        ground->setFriction(0.5f);
        world.addRigidBody(ground.get());
        btVector3 inertia;
        sphere.calculateLocalInertia(0.05f, inertia);
        for (int i = 0; i < n; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(0.05f, nullptr, &sphere, inertia);
            info.m_friction = 0.4f;
            info.m_rollingFriction = 0.0005f;
            info.m_restitution = 0.2f;
            auto b = std::make_unique<btRigidBody>(info);
            b->setActivationState(DISABLE_DEACTIVATION);
            Drop(*b);
            world.addRigidBody(b.get());
            spheres.push_back(std::move(b));
        }
    }
    ~MovingFloor() {
        for (auto& b : spheres)
            world.removeRigidBody(b.get());
        world.removeRigidBody(ground.get());
    }
    void Step() {
        world.stepSimulation(mStep, 0);
        for (auto& b : spheres) {
            const btVector3& p = b->getWorldTransform().getOrigin();
            if (std::fabs(p.x()) > kHalf || std::fabs(p.z()) > kHalf) Drop(*b);
        }
    }
    int Pairs() { return broadphase.getOverlappingPairCache()->getNumOverlappingPairs(); }
    int Contacts() { return ContactsIn(dispatcher); }

private:
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(mRandom); }
    void Drop(btRigidBody& b) {
        btTransform t;
        t.setIdentity();
        t.setOrigin(
            {Uniform(-kHalf, kHalf) * 0.9f, Uniform(kRadius, kHeight), Uniform(-kHalf, kHalf) * 0.9f});
        b.setWorldTransform(t);
        b.setInterpolationWorldTransform(t);
        b.setLinearVelocity({Uniform(-1, 1), 0, Uniform(-1, 1)});
        b.setAngularVelocity({0, 0, 0});
    }
    float mStep;
    std::mt19937 mRandom;
    btStaticPlaneShape plane{{0, 1, 0}, 0};
    btSphereShape sphere{kRadius};
    std::unique_ptr<btRigidBody> ground;
    std::vector<std::unique_ptr<btRigidBody>> spheres;
};
