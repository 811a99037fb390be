#pragma once
// Internal to the engine: the Bullet world behind Physics, Rigidbody and Collider.
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Object.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;
class btRigidBody;
class btTransform;

namespace quokka::engine {

class Collider;
class Rigidbody;
class SceneObject;
class Transform;
struct TriggerGroup;

class PhysicsWorld {
public:
    // The world, made on first use.
    static PhysicsWorld& Get();
    // The world if it exists.
    static PhysicsWorld* Instance();
    // Removes every body and forgets the world (Engine::Reset).
    static void Reset();

    PhysicsWorld();
    ~PhysicsWorld();

    // One step: picks up added, removed and changed components and moved transforms,
    // simulates, writes dynamic poses back and delivers trigger contacts.
    void Step(float dt);
    // Everything of a step but the simulation (before a query).
    void Prepare();
    // A transform got a new parent: colliders may belong to other bodies now.
    void HierarchyChanged() {
        mAnyDirty = true;
        mAllOwnersStale = true;
    }
    void Register(Collider* c);
    void Unregister(Collider* c);
    void Register(Rigidbody* b);
    void Unregister(Rigidbody* b);
    // Takes the bodies of a destroyed object and its children out at once.
    void RemoveTree(SceneObject* o);

    Vec3 gravity() const { return mGravity; }
    void SetGravity(Vec3 g);
    btDiscreteDynamicsWorld& world() { return *mWorld; }
    // Wall-clock seconds spent inside the physics engine's own steps so far, to tell
    // the game's cost per frame from the simulation's (benchmarks).
    double SimulationSeconds() const { return mSimulationSeconds; }
    // Simulation steps taken so far (benchmarks compare costs per step).
    int64_t Steps() const { return mSteps; }
    int ObjectCount() const;
    // The collider an object of the world stands for (the part for a compound child).
    static Collider* ColliderOf(const btCollisionObject* o, int part);
    static Rigidbody* BodyOfObject(const btCollisionObject* o);
    // Takes the free-fall steps a gone body still owes and writes its pose back, unless game
    // code moved it meanwhile (before its state is read or changed).
    static void CatchUp(Rigidbody* b);
    // Bullet's damping of a moving body over one step, with the body's factors kept.
    static void Damp(btRigidBody* body, float dt);

private:
    struct Impl;
    double mSimulationSeconds = 0;
    int64_t mSteps = 0;
    void Purge();
    void CheckChanges(float dt);
    void Rebuild();
    // The colliders at and below o look for their body again at the next rebuild.
    static void MarkOwnersStale(SceneObject* o);
    static void MakeShape(Collider* c, bool forDynamic);
    static btTransform PartPose(const Collider* c, Vec3 bodyPosition, Quat bodyInverse);
    void BuildStandalone(Collider* c);
    void RemoveStandalone(Collider* c);
    void BuildBody(Rigidbody* b);
    void RemoveBody(Rigidbody* b);
    static bool Groupable(const Collider* c);
    void DropStaleGroups();
    void BuildGroups();
    void RemoveGroup(TriggerGroup* g);
    void SyncGroup(TriggerGroup& g);
    void SyncIn(float dt);
    void SyncOut(float dt);
    void Fall();
    static void FallStep(Rigidbody* b, float dt);
    void ReturnToWorld(Rigidbody* b);
    float FloorOfWorld() const;
    void ApplyForces(Rigidbody* b, float dt);
    void Contacts();
    void ForgetPairs(const Collider* c);
    Rigidbody* OwnerOf(Collider* c) const;

    std::unique_ptr<Impl> mImpl;
    btDiscreteDynamicsWorld* mWorld = nullptr;
    Vec3 mGravity{0, -9.81f, 0};
    std::vector<Collider*> mColliders;
    std::vector<Rigidbody*> mBodies;
    std::vector<std::unique_ptr<TriggerGroup>> mGroups;
    bool mAnyDirty = false;
    // Every collider's body is looked up again at the next rebuild (after a change of parent).
    bool mAllOwnersStale = true;
    bool mStepping = false;
    // The lowest point of the world but its moving bodies, at the last step (-inf: none).
    float mFloor = -std::numeric_limits<float>::infinity();
    // Transform::ScaleChanges() at the last check of the colliders.
    uint32_t mScalesSeen = 0;

    // Trigger pairs inside at the last step, by key, with the order they were found in.
    struct Pair {
        Ref<Collider> a, b;
    };
    std::vector<Pair> mInside;
    // Kept from step to step so that finding the pairs allocates nothing.
    using Key = std::pair<const Collider*, const Collider*>;
    struct Found {
        Key key;
        Collider *a, *b;
        int order;
    };
    std::vector<Key> mBefore, mNow;
    std::vector<Found> mFound;
    std::vector<Pair> mInsideNext;
};

} // namespace quokka::engine
