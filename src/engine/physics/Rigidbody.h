#pragma once
#include <cmath>
#include <memory>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"

class btRigidBody;
class btCompoundShape;
class btCollisionShape;
struct btDefaultMotionState;

namespace quokka::engine {

class Collider;
class PhysicsWorld;

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };
// Continuous sweeps a quick body along its step so it cannot pass through thin
// geometry; Discrete leaves that to the contacts (cheaper, for bodies whose surfaces
// already reach ahead of them).
enum class CollisionDetectionMode { Discrete, Continuous };

// A simulated body made of the solid colliders on its object and below it.
// Dynamic bodies are moved by the world, which writes their pose back into the
// transform after every fixed step; setting a dynamic body's transform teleports it.
// Kinematic bodies follow their transform: the world moves them there over the next
// step, so that bodies resting on a kinematic body turned every step are carried along.
// Fields may be changed at any time; the world picks them up at the next step.
class Rigidbody : public Component {
public:
    Rigidbody();
    Rigidbody(const Rigidbody& o);
    ~Rigidbody() override;

    float mass = 1.0f;
    // Linear and angular damping, per second.
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Continuous;
    // Off, the body meets nothing, triggers included, and moves on its own (a ball out of
    // play): while nothing holds it, it falls outside Bullet's world and costs nothing.
    bool detectCollisions = true;

    // Metres per second, in world space.
    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    // Radians per second about world axes.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 w);
    // Applies a force at the centre of mass (dynamic bodies; ignored on kinematic ones).
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

    // World pose, as the transform holds it.
    Vec3 position() const;
    Quat rotation() const;
    // Moves the transform (and so the body at the next step).
    void MovePosition(Vec3 p);
    void MoveRotation(Quat q);

    // A resting body sleeps until something touches or moves it.
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    // The colliders that make up this body in the world (after a step).
    const std::vector<Collider*>& colliders() const { return mParts; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class Collider;

    bool mRegistered = false;
    bool mDirty = true;
    std::unique_ptr<btRigidBody> mBody;
    std::unique_ptr<btDefaultMotionState> mMotion;
    std::unique_ptr<btCompoundShape> mCompound;
    std::unique_ptr<btCollisionShape> mEmpty;
    std::vector<Collider*> mParts;
    // State asked for before the body exists, applied when it is built.
    Vec3 mVelocity, mAngularVelocity, mForce, mTorque, mAngularAccel, mTorqueImpulse;
    bool mWantSleep = false;
    // What the built body was made with.
    float mBuiltMass = 0;
    bool mBuiltKinematic = false;
    float mAppliedDrag = -1, mAppliedAngularDrag = -1, mAppliedDt = -1;
    int mAppliedDetection = -1;
    bool mAppliedGravity = true;
    bool mAppliedCollisions = true;
    Vec3 mSyncPos;
    Quat mSyncRot;
    // Fallen below everything else in the world: out of Bullet's world, falling on its own
    // until it is destroyed or something sends it back (see PhysicsWorld::Fall).
    bool mGone = false;
    // Steps of that fall not taken yet, each mFallDt long: a gone ball is out of sight and
    // nothing reads it, so its fall is worked out only when something looks at the body
    // (PhysicsWorld::CatchUp), step by step as it would have been.
    int mFallSteps = 0;
    float mFallDt = 0;
    int mFilterGroup = 0, mFilterMask = 0;
    // Its damping over one step, (1 - d)^dt, worked out again only when d or dt changes.
    struct StepDamping {
        float damping = -1, dt = -1, factor = 1;
        float Of(float d, float step) {
            if (d != damping || step != dt) {
                damping = d;
                dt = step;
                factor = std::pow(1 - d, step);
            }
            return factor;
        }
    };
    StepDamping mFallLinear, mFallAngular, mStepLinear, mStepAngular;
};

} // namespace quokka::engine
