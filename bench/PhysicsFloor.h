#pragma once
// The floor of the board's physics: a standalone Bullet world of as many spheres of the
// ball's size resting on a static plane, stepped at 60 Hz, no game at all. The spheres are
// kept awake, as balls on the turning board never sleep.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

class PhysicsFloor {
public:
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
    void Step() { world.stepSimulation(1.0f / 60, 1, 1.0f / 60); }

private:
    int mSide;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape plane{{0, 1, 0}, 0};
    btSphereShape sphere{0.1f};
    std::unique_ptr<btRigidBody> ground;
    std::vector<std::unique_ptr<btRigidBody>> spheres;
};
