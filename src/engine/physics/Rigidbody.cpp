/*
 * Lets game code read and drive a simulated body whether or not the world has built its Bullet
 * body yet. Velocities are read from mBody when it exists and otherwise from the stored fields;
 * setters fill those fields and pass the value on to a body built as dynamic. Calls that depend on
 * pose or velocity first have PhysicsWorld::CatchUp settle any fall still owed.
 */
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"

namespace quokka::engine {

namespace {
btVector3 B(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 V(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
} // namespace

Rigidbody::Rigidbody() = default;

// Only the settings are copied: the copy starts unregistered and without a Bullet body, so two
// components never own the same one.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o), mass(o.mass), drag(o.drag), angularDrag(o.angularDrag), useGravity(o.useGravity),
      isKinematic(o.isKinematic), collisionDetectionMode(o.collisionDetectionMode),
      detectCollisions(o.detectCollisions) {}

Rigidbody::~Rigidbody() {
    // Forgets the fall steps still owed, as the body is going away.
    mFallSteps = 0;
    if (mRegistered)
        if (PhysicsWorld* w = PhysicsWorld::Instance()) w->Unregister(this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Get().Register(this);
}

void Rigidbody::OnDisable() {
    // Instance() and not Get(), so that disabling a component after the world is gone does not
    // make a new one.
    if (PhysicsWorld* w = PhysicsWorld::Instance()) w->Unregister(this);
}

Vec3 Rigidbody::velocity() const {
    PhysicsWorld::CatchUp(const_cast<Rigidbody*>(this));
    return mBody ? V(mBody->getLinearVelocity()) : mVelocity;
}

void Rigidbody::SetVelocity(Vec3 v) {
    PhysicsWorld::CatchUp(this);
    mVelocity = v;
    if (mBody && !mBuiltKinematic) {
        mBody->setLinearVelocity(B(v));
        // Setting a velocity does not wake a sleeping Bullet body, which would stay where it is
        // without this.
        mBody->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const {
    PhysicsWorld::CatchUp(const_cast<Rigidbody*>(this));
    return mBody ? V(mBody->getAngularVelocity()) : mAngularVelocity;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    PhysicsWorld::CatchUp(this);
    mAngularVelocity = w;
    if (mBody && !mBuiltKinematic) {
        mBody->setAngularVelocity(B(w));
        mBody->activate(true);
    }
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
    case ForceMode::Force:
        mForce += force;
        break;
    case ForceMode::Acceleration:
        // Kept as a force, in the same sum: 3 at mass 2 adds 6.
        mForce += force * mass;
        break;
    case ForceMode::Impulse:
        // Acts at once: an impulse of 6 at mass 2 adds 3 to the velocity. The floor keeps a zero
        // mass from dividing by zero.
        SetVelocity(velocity() + force / std::max(mass, 1e-6f));
        break;
    case ForceMode::VelocityChange:
        SetVelocity(velocity() + force);
        break;
    }
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    PhysicsWorld::CatchUp(this);
    if (isKinematic) return;
    switch (mode) {
    case ForceMode::Force:
        mTorque += torque;
        break;
    case ForceMode::Acceleration:
        mAngularAccel += torque;
        break;
    case ForceMode::Impulse:
        if (mBody) {
            mBody->applyTorqueImpulse(B(torque));
            mBody->activate(true);
        } else {
            // Turning it into spin takes the inertia of a built body, so it is summed until there
            // is one.
            mTorqueImpulse += torque;
        }
        break;
    case ForceMode::VelocityChange:
        SetAngularVelocity(angularVelocity() + torque);
        break;
    }
}

Vec3 Rigidbody::position() const {
    PhysicsWorld::CatchUp(const_cast<Rigidbody*>(this));
    return transform().position();
}
Quat Rigidbody::rotation() const {
    PhysicsWorld::CatchUp(const_cast<Rigidbody*>(this));
    return transform().rotation();
}
void Rigidbody::MovePosition(Vec3 p) {
    transform().SetPosition(p);
}
void Rigidbody::MoveRotation(Quat q) {
    transform().SetRotation(q);
}

bool Rigidbody::IsSleeping() const {
    return mBody ? !mBody->isActive() : mWantSleep;
}

void Rigidbody::WakeUp() {
    PhysicsWorld::CatchUp(this);
    mWantSleep = false;
    if (mBody) mBody->activate(true);
}

void Rigidbody::Sleep() {
    PhysicsWorld::CatchUp(this);
    mWantSleep = true;
    if (mBody && !mBuiltKinematic) {
        mBody->setLinearVelocity(btVector3(0, 0, 0));
        mBody->setAngularVelocity(btVector3(0, 0, 0));
        mBody->setActivationState(ISLAND_SLEEPING);
        // The wish is carried out here, so it must not linger.
        mWantSleep = false;
    }
}

} // namespace quokka::engine
