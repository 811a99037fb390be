#include "engine/physics/PhysicsWorld.h"

#include <LinearMath/btQuickprof.h>
#include <LinearMath/btTransformUtil.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/physics/Collider.h"
#include "engine/physics/CrowdWorld.h"
#include "engine/physics/DiscCollision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereBoxCollision.h"
#include "engine/physics/SpherePairCollision.h"
#include "engine/physics/TriggerGroupCollision.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameService.h"
#include "engine/scene/SceneObject.h"

namespace quokka::engine {

// The triggers a body carries, as children of one compound in one object that moves
// with the body. Apart, each would be a proxy of its own that the broadphase moves and
// re-sorts every step the body turns (the holes turning with the disc).
struct TriggerGroup {
    Rigidbody* body = nullptr;
    std::vector<Collider*> members; // every trigger of the body, shaped or not
    std::vector<Collider*> parts;   // those with a shape, in the compound's child order
    // Each member's transforms up to the body, to see it move on the body.
    struct Link {
        Transform* t;
        uint32_t changes;
    };
    std::vector<Link> links;
    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<btCollisionObject> object;
    Vec3 syncPos;
    Quat syncRot;
};

namespace {

enum : int { kUserCollider = 1, kUserBody = 2, kUserTriggers = 3 };
// Broadphase groups: static colliders only meet moving bodies, triggers meet anything
// that moves and each other (a body must be on one side to report, see Contacts).
enum : int { kDynamic = 1, kStatic = 2, kKinematic = 4, kTrigger = 16 };
constexpr int kDynamicMask = kDynamic | kStatic | kKinematic | kTrigger;
constexpr int kStaticMask = kDynamic;
constexpr int kKinematicMask = kDynamic | kTrigger;
constexpr int kTriggerMask = kDynamic | kKinematic | kTrigger;

PhysicsWorld* gWorld = nullptr;

btVector3 B(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 V(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion B(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat Q(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
btTransform Pose(Vec3 p, Quat q) {
    return btTransform(B(q), B(p));
}

bool Near(Vec3 a, Vec3 b) {
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-6f;
}
Vec3 AbsScale(Vec3 s) {
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

} // namespace

// The body an object of the world belongs to. Colliders keep theirs from the last
// rebuild: every change that could alter it (parents, bodies coming and going) marks
// the world for a rebuild before the next step.
Rigidbody* PhysicsWorld::BodyOfObject(const btCollisionObject* o) {
    if (o->getUserIndex() == kUserBody) return static_cast<Rigidbody*>(o->getUserPointer());
    if (o->getUserIndex() == kUserCollider) return static_cast<Collider*>(o->getUserPointer())->mAttached;
    if (o->getUserIndex() == kUserTriggers) return static_cast<TriggerGroup*>(o->getUserPointer())->body;
    return nullptr;
}

void PhysicsWorld::Damp(btRigidBody* body, float dt) {
    if (body->getUserIndex() != kUserBody) {
        body->applyDamping(dt);
        return;
    }
    auto* b = static_cast<Rigidbody*>(body->getUserPointer());
    body->setLinearVelocity(body->getLinearVelocity() * b->mStepLinear.Of(body->getLinearDamping(), dt));
    body->setAngularVelocity(body->getAngularVelocity() * b->mStepAngular.Of(body->getAngularDamping(), dt));
}

namespace {

// Parts of one body never touch one another (a disc and the holes turning with it).
struct OverlapFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        Rigidbody* b0 = PhysicsWorld::BodyOfObject(o0);
        return !b0 || b0 != PhysicsWorld::BodyOfObject(o1);
    }
};

// Damping per second as Bullet applies it, (1 - d)^dt, matching v / (1 + drag dt) per step.
float Damping(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
}

// Bullet predicts every moving body's next pose each step to look for swept contacts,
// and uses the prediction only for bodies that sweep. Balls do not: skip it when none does.
class World : public CrowdWorld {
public:
    using CrowdWorld::CrowdWorld;

protected:
    void createPredictiveContacts(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* b = m_nonStaticRigidBodies[i];
            if (b->getCcdSquareMotionThreshold() != 0 && b->isActive() && !b->isStaticOrKinematicObject()) {
                CrowdWorld::createPredictiveContacts(dt);
                return;
            }
        }
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            m_nonStaticRigidBodies[i]->setHitFraction(1);
    }

    // As Bullet's own, with each body's damping over the step, (1 - d)^dt, kept instead of
    // taking two powers per body and step. The predicted pose widens the body's bounds to
    // both poses, so that a quick body is paired before it arrives (and the disc's contact can
    // reach ahead for it). A sphere that moves less in a step (gravity's pull of the step
    // included) than the contact distance the bounds already carry is paired in time without
    // it: its bounds stay tight, and a crowd of slow balls has fewer pairs.
    void predictUnconstraintMotion(btScalar dt) override {
        const btScalar reach = gContactBreakingThreshold * gContactBreakingThreshold;
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject()) continue;
            PhysicsWorld::Damp(body, dt);
            if (body->getCcdSquareMotionThreshold() == 0 &&
                body->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
                (body->getLinearVelocity() + body->getGravity() * dt).length2() * dt * dt <= reach)
                body->setInterpolationWorldTransform(body->getWorldTransform());
            else
                body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
        }
    }

    // A collider without a body moves only when the engine moves it, and the engine updates its
    // bounds then. Refreshing them every step would also take each one out of the broadphase's
    // tree of fixed objects and make the tree of moving ones test it against the balls anew.
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (o->getInternalType() == btCollisionObject::CO_COLLISION_OBJECT && o->isStaticObject())
                continue;
            if (m_forceUpdateAllAabbs || o->isActive()) UpdateBounds(o);
        }
    }

private:
    // As Bullet's updateSingleAabb, the same sums in the same order, for a sphere without its
    // two virtual calls a step (the bounds at the pose, then at the predicted pose).
    void UpdateBounds(btCollisionObject* o) {
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
            updateSingleAabb(o);
            return;
        }
        const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
        const btVector3 extent(r, r, r);
        const btVector3 reach(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
        const btVector3& at = o->getWorldTransform().getOrigin();
        btVector3 lo = (at - extent) - reach;
        btVector3 hi = (at + extent) + reach;
        if (getDispatchInfo().m_useContinuous && o->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
            !o->isStaticOrKinematicObject()) {
            const btVector3& next = o->getInterpolationWorldTransform().getOrigin();
            lo.setMin((next - extent) - reach);
            hi.setMax((next + extent) + reach);
        }
        // Bullet's own way with bounds too large for a moving body (it reports and stops it).
        if (!o->isStaticObject() && !((hi - lo).length2() < btScalar(1e12))) {
            updateSingleAabb(o);
            return;
        }
        getBroadphase()->setAabb(o->getBroadphaseHandle(), lo, hi, getDispatcher());
    }
};

// A ball's contact gets rows against rolling about the two axes across the contact and
// against spinning about its normal. The game sets no spinning friction, so the spinning row
// may apply no impulse at all (its bounds are the coefficient times the push, zero), yet
// Bullet solves it in every iteration; it goes before the iterations.
class Solver : public btSequentialImpulseConstraintSolver {
protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                          btPersistentManifold** manifolds, int numManifolds,
                                          btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info, btIDebugDraw* debug) override {
        btScalar r = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debug);
        btConstraintArray& rows = m_tmpSolverContactRollingFrictionConstraintPool;
        int kept = 0;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].m_friction == 0) continue;
            if (kept != i) rows[kept] = rows[i];
            ++kept;
        }
        rows.resize(kept);
        return r;
    }
};

// Bullet pads every moving proxy's bounds in its tree by a margin kept in a global, 5 cm by
// default: half a ball's radius, so that each ball of a crowd is paired with every neighbour
// within 5 cm and tested every step. A crowd of the board's balls, moving a few millimetres a
// step, costs far less with a thin margin; a few balls cost a little more (their bounds leave
// the padding more often, and each time the tree is updated), so the margin is thin only for
// a crowd. The world sets it while it runs, and other worlds of the process keep Bullet's.
constexpr btScalar kCrowdMargin = 0.005f;
constexpr int kCrowd = 100; // moving bodies
class MarginScope {
public:
    explicit MarginScope(btDiscreteDynamicsWorld& w) : mSaved(gDbvtMargin) {
        if (w.getNonStaticRigidBodies().size() >= kCrowd) gDbvtMargin = kCrowdMargin;
    }
    ~MarginScope() { gDbvtMargin = mSaved; }
    MarginScope(const MarginScope&) = delete;
    MarginScope& operator=(const MarginScope&) = delete;

private:
    btScalar mSaved;
};

} // namespace

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    DiscCollision disc{dispatcher, config};
    SphereBoxCollision sphereBox{dispatcher};
    SpherePairCollision spherePairs{dispatcher};
    TriggerGroupCollision groups{dispatcher, config};
    PairCache pairs;
    btDbvtBroadphase broadphase{&pairs};
    Solver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
    OverlapFilter filter;
};

PhysicsWorld::PhysicsWorld() : mImpl(std::make_unique<Impl>()) {
    // Bullet times every phase of every step into a profile nobody reads.
    btSetCustomEnterProfileZoneFunc([](const char*) {});
    btSetCustomLeaveProfileZoneFunc([] {});
    mWorld = &mImpl->world;
    mScalesSeen = Transform::ScaleChanges() - 1; // the first check looks at every scale
    mWorld->setGravity(B(mGravity));
    mWorld->setForceUpdateAllAabbs(false);
    // The solver stops early once an iteration corrects no contact by more than about 3 mm/s
    // (the threshold is on the squared change of velocity): a few balls resting on the disc
    // need far fewer than the ten iterations; a crowd of them still takes all ten.
    mWorld->getSolverInfo().m_leastSquaresResidualThreshold = 1e-5f;
    // Hundreds of balls and the triggers turning with the disc move every step: one
    // collision of the moved tree with both trees per step costs less than a query per moved
    // proxy. The pairs come in another order, so contacts are solved in another order.
    mImpl->broadphase.m_deferedcollide = true;
    mImpl->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&mImpl->filter);
}

PhysicsWorld::~PhysicsWorld() {
    for (Rigidbody* b : mBodies)
        b->mFallSteps = 0;
    while (!mGroups.empty())
        RemoveGroup(mGroups.back().get());
    for (Collider* c : std::vector<Collider*>(mColliders))
        Unregister(c);
    for (Rigidbody* b : std::vector<Rigidbody*>(mBodies))
        Unregister(b);
}

PhysicsWorld& PhysicsWorld::Get() {
    if (!gWorld) gWorld = new PhysicsWorld();
    return *gWorld;
}

PhysicsWorld* PhysicsWorld::Instance() {
    return gWorld;
}

void PhysicsWorld::Reset() {
    PhysicsWorld* w = gWorld;
    gWorld = nullptr;
    delete w;
}

void PhysicsWorld::SetGravity(Vec3 g) {
    for (Rigidbody* b : mBodies)
        CatchUp(b);
    mGravity = g;
    mWorld->setGravity(B(g));
    for (Rigidbody* b : mBodies)
        if (b->mBody && b->mAppliedGravity) b->mBody->setGravity(B(g));
}

int PhysicsWorld::ObjectCount() const {
    return mWorld->getNumCollisionObjects();
}

// ---- membership ----
void PhysicsWorld::Register(Collider* c) {
    if (c->mRegistered || !c->gameObject() || c->gameObject()->IsDestroyed()) return;
    c->mRegistered = true;
    c->mDirty = true;
    c->mOwnerStale = true;
    mColliders.push_back(c);
    mAnyDirty = true;
}

void PhysicsWorld::Unregister(Collider* c) {
    if (!c->mRegistered) return;
    c->mRegistered = false;
    std::erase(mColliders, c);
    RemoveStandalone(c);
    // The group holds this collider's shape: it goes now and is made again without it.
    if (c->mGroup) RemoveGroup(c->mGroup);
    // The body holds this collider's shape: take it out now, rebuild it at the next step.
    if (Rigidbody* b = c->mBody) {
        RemoveBody(b);
        b->mDirty = true;
    }
    c->mWant = nullptr;
    c->mWrapper.reset();
    c->mShape.reset();
    c->mDirty = true;
    ForgetPairs(c);
    mAnyDirty = true;
}

void PhysicsWorld::Register(Rigidbody* b) {
    if (b->mRegistered || !b->gameObject() || b->gameObject()->IsDestroyed()) return;
    b->mRegistered = true;
    b->mDirty = true;
    mBodies.push_back(b);
    mAnyDirty = true;
    // The colliders at and below it may belong to it now.
    MarkOwnersStale(b->gameObject());
}

void PhysicsWorld::MarkOwnersStale(SceneObject* o) {
    for (auto& comp : o->components())
        if (auto* c = dynamic_cast<Collider*>(comp.get())) c->mOwnerStale = true;
    for (Transform* t : o->transform().children())
        MarkOwnersStale(t->gameObject());
}

void PhysicsWorld::Unregister(Rigidbody* b) {
    if (!b->mRegistered) return;
    b->mRegistered = false;
    std::erase(mBodies, b);
    RemoveBody(b);
    for (size_t i = mGroups.size(); i-- > 0;)
        if (mGroups[i]->body == b) RemoveGroup(mGroups[i].get());
    b->mEmpty.reset();
    // Only the colliders it was the body of can change owner.
    for (Collider* c : mColliders) {
        if (c->mAttached != b && c->mOwner != b) continue;
        if (c->mAttached == b) c->mAttached = nullptr;
        c->mOwner = nullptr;
        c->mOwnerStale = true;
    }
    mAnyDirty = true;
}

void PhysicsWorld::RemoveTree(SceneObject* o) {
    for (auto& comp : o->components()) {
        if (auto* c = dynamic_cast<Collider*>(comp.get()))
            Unregister(c);
        else if (auto* b = dynamic_cast<Rigidbody*>(comp.get()))
            Unregister(b);
    }
    for (Transform* t : o->transform().children())
        RemoveTree(t->gameObject());
}

void PhysicsWorld::ForgetPairs(const Collider* c) {
    std::erase_if(mInside, [c](const Pair& p) { return p.a.get() == c || p.b.get() == c; });
}

Rigidbody* PhysicsWorld::OwnerOf(Collider* c) const {
    for (SceneObject* o = c->gameObject(); o;) {
        if (Rigidbody* b = o->FindComponent<Rigidbody>([](const Rigidbody* r) { return r->mRegistered; }))
            return b;
        Transform* p = o->transform().parent();
        o = p ? p->gameObject() : nullptr;
    }
    return nullptr;
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* o, int part) {
    if (o->getUserIndex() == kUserCollider) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() == kUserTriggers) {
        auto* g = static_cast<TriggerGroup*>(o->getUserPointer());
        if (part < 0 || part >= static_cast<int>(g->parts.size())) return nullptr;
        return g->parts[static_cast<size_t>(part)];
    }
    if (o->getUserIndex() != kUserBody) return nullptr;
    auto* b = static_cast<Rigidbody*>(o->getUserPointer());
    if (b->mParts.empty()) return nullptr;
    if (!b->mCompound || part < 0 || part >= static_cast<int>(b->mParts.size())) return b->mParts[0];
    return b->mParts[static_cast<size_t>(part)];
}

// ---- building ----
void PhysicsWorld::RemoveStandalone(Collider* c) {
    if (!c->mStandalone) return;
    mWorld->removeCollisionObject(c->mStandalone.get());
    c->mStandalone.reset();
    c->mWrapper.reset();
}

void PhysicsWorld::RemoveBody(Rigidbody* b) {
    if (!b->mBody) return;
    // A destroyed ball's fall is never looked at: the steps it owes are dropped.
    if (b->mFallSteps > 0 && b->gameObject()->IsDestroyed()) b->mFallSteps = 0;
    CatchUp(b);
    if (!b->mBuiltKinematic) {
        b->mVelocity = V(b->mBody->getLinearVelocity());
        b->mAngularVelocity = V(b->mBody->getAngularVelocity());
    }
    if (!b->mGone) mWorld->removeRigidBody(b->mBody.get());
    b->mGone = false;
    b->mBody.reset();
    b->mMotion.reset();
    b->mCompound.reset();
    for (Collider* c : b->mParts)
        c->mBody = nullptr;
    b->mParts.clear();
}

// The collider's shape as it is now, made again only when it changed.
void PhysicsWorld::MakeShape(Collider* c, bool forDynamic) {
    if (c->mDirty || !c->mShape || c->mBuiltForDynamic != forDynamic) {
        c->mShape.reset();
        c->mBuiltScale = AbsScale(c->transform().lossyScale());
        c->mShape = c->CreateShape(c->mBuiltScale, forDynamic);
        c->mBuiltForDynamic = forDynamic;
    }
    c->mBuiltParams = c->ShapeParams();
    c->mBuiltCenter = c->center;
    c->mBuiltTrigger = c->isTrigger;
    c->mDirty = false;
}

// Where a collider lies on its body: its pose in the body's frame, its centre included.
btTransform PhysicsWorld::PartPose(const Collider* c, Vec3 bodyPosition, Quat bodyInverse) {
    const Transform& t = c->transform();
    Quat r = (bodyInverse * t.rotation()).Normalized();
    return Pose(bodyInverse * (t.position() - bodyPosition) + r * Vec3::Scale(c->center, c->mBuiltScale), r);
}

void PhysicsWorld::BuildStandalone(Collider* c) {
    RemoveStandalone(c);
    Transform& t = c->transform();
    MakeShape(c, false);
    if (!c->mShape) return;
    btCollisionShape* shape = c->mShape.get();
    if (!(c->center == Vec3{})) {
        auto compound = std::make_unique<btCompoundShape>(false, 1);
        compound->addChildShape(Pose(Vec3::Scale(c->center, c->mBuiltScale), {}), c->mShape.get());
        shape = compound.get();
        c->mWrapper = std::move(compound);
    }
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(shape);
    c->mSyncPos = t.position();
    c->mSyncRot = t.rotation();
    obj->setWorldTransform(Pose(c->mSyncPos, c->mSyncRot));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->setFriction(c->friction);
    obj->setRollingFriction(c->rollingFriction);
    obj->setRestitution(c->bounciness);
    obj->setUserPointer(c);
    obj->setUserIndex(kUserCollider);
    mWorld->addCollisionObject(obj.get(), c->isTrigger ? kTrigger : kStatic,
                               c->isTrigger ? kTriggerMask : kStaticMask);
    c->mStandalone = std::move(obj);
}

void PhysicsWorld::BuildBody(Rigidbody* b) {
    RemoveBody(b);
    const bool dynamic = !b->isKinematic;
    Transform& bt = b->transform();
    Vec3 pos = bt.position();
    Quat rot = bt.rotation();
    std::vector<Collider*> parts;
    for (Collider* c : mColliders) {
        if (c->mWant != b) continue;
        MakeShape(c, dynamic);
        if (c->mShape) parts.push_back(c);
    }
    btCollisionShape* shape = nullptr;
    if (parts.size() == 1 && parts[0]->gameObject() == b->gameObject() && parts[0]->center == Vec3{}) {
        shape = parts[0]->mShape.get();
    } else if (!parts.empty()) {
        b->mCompound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
        Quat inv = rot.Inverse();
        for (Collider* c : parts)
            b->mCompound->addChildShape(PartPose(c, pos, inv), c->mShape.get());
        shape = b->mCompound.get();
    } else {
        if (!b->mEmpty) b->mEmpty = std::make_unique<btEmptyShape>();
        shape = b->mEmpty.get();
    }

    float mass = dynamic ? std::max(b->mass, 1e-4f) : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (dynamic && !parts.empty()) shape->calculateLocalInertia(mass, inertia);
    btTransform start = Pose(pos, rot);
    if (!dynamic) b->mMotion = std::make_unique<btDefaultMotionState>(start);
    btRigidBody::btRigidBodyConstructionInfo info(mass, b->mMotion.get(), shape, inertia);
    info.m_startWorldTransform = start;
    if (!parts.empty()) {
        info.m_friction = parts[0]->friction;
        info.m_rollingFriction = parts[0]->rollingFriction;
        info.m_restitution = parts[0]->bounciness;
    }
    b->mBody = std::make_unique<btRigidBody>(info);
    btRigidBody* body = b->mBody.get();
    body->setUserPointer(b);
    body->setUserIndex(kUserBody);
    int group = dynamic ? kDynamic : kKinematic;
    int mask = dynamic ? kDynamicMask : kKinematicMask;
    if (parts.empty()) group = mask = 0;
    if (!dynamic) {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
    } else {
        // Small, quick balls: sleep only when really still.
        body->setSleepingThresholds(0.05f, 0.1f);
        // With the same inertia about every axis (a ball) the gyroscopic torque is zero:
        // Bullet would solve for it every step and find only rounding.
        if (inertia.x() == inertia.y() && inertia.y() == inertia.z())
            body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    }
    b->mFilterGroup = group;
    b->mFilterMask = mask;
    b->mAppliedCollisions = b->detectCollisions;
    mWorld->addRigidBody(body, b->detectCollisions ? group : 0, b->detectCollisions ? mask : 0);
    b->mAppliedGravity = b->useGravity;
    if (!b->useGravity) {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    b->mAppliedDrag = b->mAppliedAngularDrag = b->mAppliedDt = -1;
    b->mAppliedDetection = -1;
    if (dynamic) {
        body->setLinearVelocity(B(b->mVelocity));
        body->setAngularVelocity(B(b->mAngularVelocity));
        if (!(b->mTorqueImpulse == Vec3{})) body->applyTorqueImpulse(B(b->mTorqueImpulse));
        if (b->mWantSleep) body->setActivationState(ISLAND_SLEEPING);
    }
    b->mTorqueImpulse = {};
    b->mWantSleep = false;
    b->mBuiltMass = b->mass;
    b->mBuiltKinematic = !dynamic;
    b->mSyncPos = pos;
    b->mSyncRot = rot;
    b->mParts = std::move(parts);
    for (Collider* c : b->mParts)
        c->mBody = b;
    b->mDirty = false;
}

// A trigger rides in its body's group when the body is in the world.
bool PhysicsWorld::Groupable(const Collider* c) {
    return c->isTrigger && c->mAttached && c->mAttached->mRegistered;
}

void PhysicsWorld::RemoveGroup(TriggerGroup* g) {
    if (g->object) mWorld->removeCollisionObject(g->object.get());
    for (Collider* c : g->members)
        c->mGroup = nullptr;
    std::erase_if(mGroups, [g](const std::unique_ptr<TriggerGroup>& p) { return p.get() == g; });
}

// Before any shape is made again: a group goes when its members would change or one
// of them is to be rebuilt, as its compound holds their shapes.
void PhysicsWorld::DropStaleGroups() {
    for (size_t i = mGroups.size(); i-- > 0;) {
        TriggerGroup* g = mGroups[i].get();
        bool stale = false;
        for (Collider* c : g->members)
            stale = stale || c->mDirty || !Groupable(c) || c->mAttached != g->body;
        size_t count = 0;
        for (Collider* c : mColliders)
            count += Groupable(c) && c->mAttached == g->body;
        if (stale || count != g->members.size()) RemoveGroup(g);
    }
}

void PhysicsWorld::BuildGroups() {
    for (Collider* c : mColliders) {
        if (c->mGroup || !Groupable(c)) continue;
        Rigidbody* b = c->mAttached;
        auto g = std::make_unique<TriggerGroup>();
        g->body = b;
        Transform& bt = b->transform();
        g->syncPos = bt.position();
        g->syncRot = bt.rotation();
        Quat inv = g->syncRot.Inverse();
        std::vector<std::pair<Collider*, btTransform>> parts;
        for (Collider* m : mColliders) {
            if (!Groupable(m) || m->mAttached != b) continue;
            Transform& t = m->transform();
            MakeShape(m, false);
            m->mGroup = g.get();
            g->members.push_back(m);
            if (!m->mShape) continue;
            for (Transform* l = &t; l && l != &bt; l = l->parent())
                g->links.push_back({l, l->localChanges()});
            parts.emplace_back(m, PartPose(m, g->syncPos, inv));
        }
        if (!parts.empty()) {
            g->shape = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
            g->shape->setUserIndex(kTriggerGroupShapeTag);
            for (auto& [m, pose] : parts) {
                g->parts.push_back(m);
                g->shape->addChildShape(pose, m->mShape.get());
            }
            auto obj = std::make_unique<btCollisionObject>();
            obj->setCollisionShape(g->shape.get());
            obj->setWorldTransform(Pose(g->syncPos, g->syncRot));
            obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
            obj->setUserPointer(g.get());
            obj->setUserIndex(kUserTriggers);
            mWorld->addCollisionObject(obj.get(), kTrigger, kTriggerMask);
            g->object = std::move(obj);
        }
        mGroups.push_back(std::move(g));
    }
}

// The group's object follows its body; a member moved on the body moves its child.
void PhysicsWorld::SyncGroup(TriggerGroup& g) {
    if (!g.object) return;
    Transform& bt = g.body->transform();
    Vec3 p = bt.position();
    Quat r = bt.rotation();
    bool moved = !(p == g.syncPos) || !(r == g.syncRot);
    bool shifted = false;
    for (const TriggerGroup::Link& l : g.links)
        shifted = shifted || l.t->localChanges() != l.changes;
    if (shifted) {
        Quat inv = r.Inverse();
        const int n = static_cast<int>(g.parts.size());
        for (int i = 0; i < n; ++i)
            g.shape->updateChildTransform(i, PartPose(g.parts[static_cast<size_t>(i)], p, inv), i + 1 == n);
        for (TriggerGroup::Link& l : g.links)
            l.changes = l.t->localChanges();
    }
    if (moved || shifted) {
        g.syncPos = p;
        g.syncRot = r;
        g.object->setWorldTransform(Pose(p, r));
        mWorld->updateSingleAabb(g.object.get());
    }
}

void PhysicsWorld::Purge() {
    auto destroyed = [](const Component* c) { return c->gameObject()->IsDestroyed(); };
    // Copies only when something goes: unregistering edits the lists.
    if (std::any_of(mColliders.begin(), mColliders.end(), destroyed))
        for (Collider* c : std::vector<Collider*>(mColliders))
            if (destroyed(c)) Unregister(c);
    if (std::any_of(mBodies.begin(), mBodies.end(), destroyed))
        for (Rigidbody* b : std::vector<Rigidbody*>(mBodies))
            if (destroyed(b)) Unregister(b);
}

namespace {
// As the arrays' ==, written out: the library's loop costs several times as much, for every
// collider at every step.
bool SameParams(const std::array<float, 4>& a, const std::array<float, 4>& b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}
} // namespace

void PhysicsWorld::CheckChanges(float) {
    // The scales are worked out only when one may have changed since the last check: nearly
    // every collider's parent moves at every step, so each would take a walk up its parents.
    const uint32_t scales = Transform::ScaleChanges();
    const bool rescaled = scales != mScalesSeen;
    mScalesSeen = scales;
    for (Collider* c : mColliders) {
        if (c->mDirty) {
            mAnyDirty = true;
            continue;
        }
        if (!SameParams(c->ShapeParams(), c->mBuiltParams) || !c->SameShapeSource() ||
            !(c->center == c->mBuiltCenter) || c->isTrigger != c->mBuiltTrigger ||
            (rescaled && !Near(AbsScale(c->transform().lossyScale()), c->mBuiltScale))) {
            c->mDirty = true;
            mAnyDirty = true;
        }
    }
    for (Rigidbody* b : mBodies) {
        if (b->mDirty || (b->mBody && (b->isKinematic != b->mBuiltKinematic || b->mass != b->mBuiltMass))) {
            b->mDirty = true;
            mAnyDirty = true;
        }
    }
}

void PhysicsWorld::Rebuild() {
    if (!mAnyDirty) return;
    mAnyDirty = false;
    // A solid collider belongs to the nearest body at or above its object.
    for (Collider* c : mColliders) {
        if (mAllOwnersStale || c->mOwnerStale || c->mDirty) {
            c->mAttached = c->attachedRigidbody();
            c->mOwner = OwnerOf(c);
            c->mOwnerStale = false;
        }
        Rigidbody* want = c->isTrigger ? nullptr : c->mOwner;
        if (c->mDirty && c->mBody) c->mBody->mDirty = true;
        if (want != c->mBody) {
            if (c->mBody) c->mBody->mDirty = true;
            if (want) want->mDirty = true;
        }
        c->mWant = want;
    }
    mAllOwnersStale = false;
    DropStaleGroups();
    for (Rigidbody* b : mBodies)
        if (b->mDirty) RemoveBody(b);
    for (Collider* c : mColliders) {
        if (c->mWant || Groupable(c))
            RemoveStandalone(c);
        else if (c->mDirty || !c->mStandalone)
            BuildStandalone(c);
    }
    for (Rigidbody* b : mBodies)
        if (b->mDirty) BuildBody(b);
    BuildGroups();
}

void PhysicsWorld::SyncIn(float dt) {
    for (Collider* c : mColliders) {
        btCollisionObject* obj = c->mStandalone.get();
        if (!obj) continue;
        Transform& t = c->transform();
        Vec3 p = t.position();
        Quat r = t.rotation();
        if (!(p == c->mSyncPos) || !(r == c->mSyncRot)) {
            c->mSyncPos = p;
            c->mSyncRot = r;
            obj->setWorldTransform(Pose(p, r));
            mWorld->updateSingleAabb(obj);
        }
        obj->setFriction(c->friction);
        obj->setRollingFriction(c->rollingFriction);
        obj->setRestitution(c->bounciness);
    }
    for (auto& g : mGroups)
        SyncGroup(*g);
    for (Rigidbody* b : mBodies) {
        btRigidBody* body = b->mBody.get();
        if (!body) continue;
        Transform& t = b->transform();
        Vec3 p = t.position();
        Quat r = t.rotation();
        bool moved = !(p == b->mSyncPos) || !(r == b->mSyncRot);
        if (b->mGone) {
            // Back into the world when the game takes hold of it again.
            // Rising could meet the world again; a body that meets nothing may rise.
            bool held =
                moved || !b->useGravity || !(b->mForce == Vec3{}) || !(b->mTorque == Vec3{}) ||
                !(b->mAngularAccel == Vec3{}) || !body->isActive() ||
                (b->detectCollisions && (body->getLinearVelocity().y() > 0 || body->getGravity().y() > 0));
            if (!held) continue;
            CatchUp(b);
            ReturnToWorld(b);
        }
        if (moved) {
            b->mSyncPos = p;
            b->mSyncRot = r;
        }
        if (b->detectCollisions != b->mAppliedCollisions) {
            mWorld->removeRigidBody(body);
            ReturnToWorld(b);
        }
        if (b->mBuiltKinematic) {
            // Bullet derives the kinematic body's velocity from this target during the step.
            if (moved) b->mMotion->setWorldTransform(Pose(p, r));
        } else {
            if (moved) {
                body->setWorldTransform(Pose(p, r));
                body->setInterpolationWorldTransform(body->getWorldTransform());
                body->activate(true);
            }
            if (dt > 0) ApplyForces(b, dt);
        }
        if (b->useGravity != b->mAppliedGravity) {
            b->mAppliedGravity = b->useGravity;
            if (b->useGravity) {
                body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
                body->setGravity(B(mGravity));
            } else {
                body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
                body->setGravity(btVector3(0, 0, 0));
            }
            body->activate(true);
        }
        if (!b->mParts.empty()) {
            Collider* m = b->mParts[0];
            body->setFriction(m->friction);
            body->setRollingFriction(m->rollingFriction);
            body->setRestitution(m->bounciness);
        }
    }
}

void PhysicsWorld::ApplyForces(Rigidbody* b, float dt) {
    btRigidBody* body = b->mBody.get();
    if (static_cast<int>(b->collisionDetectionMode) != b->mAppliedDetection) {
        // Sweep when a step moves the body more than half its size.
        btVector3 c;
        btScalar radius = 0;
        body->getCollisionShape()->getBoundingSphere(c, radius);
        bool sweep = b->collisionDetectionMode == CollisionDetectionMode::Continuous && radius > 0;
        body->setCcdMotionThreshold(sweep ? radius * 0.5f : 0);
        body->setCcdSweptSphereRadius(sweep ? radius * 0.4f : 0);
        b->mAppliedDetection = static_cast<int>(b->collisionDetectionMode);
    }
    if (b->drag != b->mAppliedDrag || b->angularDrag != b->mAppliedAngularDrag || dt != b->mAppliedDt) {
        body->setDamping(Damping(b->drag, dt), Damping(b->angularDrag, dt));
        b->mAppliedDrag = b->drag;
        b->mAppliedAngularDrag = b->angularDrag;
        b->mAppliedDt = dt;
    }
    if (!(b->mForce == Vec3{}) || !(b->mTorque == Vec3{})) {
        body->applyCentralForce(B(b->mForce));
        body->applyTorque(B(b->mTorque));
        body->activate(true);
    }
    if (!(b->mAngularAccel == Vec3{})) {
        body->setAngularVelocity(body->getAngularVelocity() + B(b->mAngularAccel * dt));
        body->activate(true);
    }
    b->mForce = b->mTorque = b->mAngularAccel = {};
}

void PhysicsWorld::FallStep(Rigidbody* b, float dt) {
    // Free fall as Bullet steps it: gravity, then damping, then the move.
    btRigidBody* body = b->mBody.get();
    btVector3 v = (body->getLinearVelocity() + body->getGravity() * dt) *
                  b->mFallLinear.Of(body->getLinearDamping(), dt);
    btVector3 w = body->getAngularVelocity() * b->mFallAngular.Of(body->getAngularDamping(), dt);
    body->setLinearVelocity(v);
    body->setAngularVelocity(w);
    btTransform next;
    btTransformUtil::integrateTransform(body->getWorldTransform(), v, w, dt, next);
    body->setWorldTransform(next);
}

void PhysicsWorld::CatchUp(Rigidbody* b) {
    if (b->mFallSteps == 0 || !b->mBody) return;
    for (; b->mFallSteps > 0; --b->mFallSteps)
        FallStep(b, b->mFallDt);
    Transform& t = b->transform();
    if (!(t.position() == b->mSyncPos) || !(t.rotation() == b->mSyncRot)) return;
    const btTransform& w = b->mBody->getWorldTransform();
    t.SetPositionAndRotation(V(w.getOrigin()), Q(w.getRotation()));
    b->mSyncPos = t.position();
    b->mSyncRot = t.rotation();
}

void PhysicsWorld::SyncOut(float dt) {
    for (Rigidbody* b : mBodies) {
        btRigidBody* body = b->mBody.get();
        if (!body || b->mBuiltKinematic || !body->isActive()) continue;
        if (b->mGone) {
            // Out of sight below everything its fall waits until something looks at it. Only
            // a sphere's bounds are sure to stay below the world meanwhile (see Fall): another
            // shape turning could reach back up, unless it meets nothing. Above the world, a
            // body that meets nothing is still seen falling.
            bool unseen = b->mFallSteps > 0;
            if (!unseen && (!b->detectCollisions ||
                            body->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE)) {
                btVector3 lo, hi;
                body->getCollisionShape()->getAabb(body->getWorldTransform(), lo, hi);
                unseen = hi.y() < mFloor;
            }
            if (unseen) {
                if (b->mFallSteps > 0 && dt != b->mFallDt) CatchUp(b);
                b->mFallDt = dt;
                ++b->mFallSteps;
                continue;
            }
            FallStep(b, dt);
        }
        const btTransform& w = body->getWorldTransform();
        Transform& t = b->transform();
        t.SetPositionAndRotation(V(w.getOrigin()), Q(w.getRotation()));
        // Read back, so that rounding through a parent is not taken for a move by game code.
        b->mSyncPos = t.position();
        b->mSyncRot = t.rotation();
    }
}

// The lowest point of everything in the world but the moving bodies.
float PhysicsWorld::FloorOfWorld() const {
    float floor = std::numeric_limits<float>::infinity();
    const btCollisionObjectArray& objects = mWorld->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject* o = objects[i];
        if (btRigidBody::upcast(o) && !o->isStaticOrKinematicObject()) continue;
        if (const btBroadphaseProxy* p = o->getBroadphaseHandle()) floor = std::min(floor, p->m_aabbMin.y());
    }
    return floor;
}

// A body that has fallen below everything but other falling bodies, and falls on, can
// meet nothing any more: it leaves Bullet's world and falls on its own, which costs next
// to nothing. The board keeps each ball it has taken for a few seconds while it drops out
// of sight, often half the bodies of a session. Falling bodies no longer meet each other.
// A body that meets nothing (detectCollisions off) leaves at once, wherever it is.
void PhysicsWorld::Fall() {
    const float floor = FloorOfWorld();
    mFloor = std::isfinite(floor) ? floor : -std::numeric_limits<float>::infinity();
    // Without anything else in the world there is no below.
    auto below = [floor](const btRigidBody* body) {
        if (!std::isfinite(floor)) return false;
        btVector3 lo, hi;
        body->getCollisionShape()->getAabb(body->getWorldTransform(), lo, hi);
        return hi.y() < floor;
    };
    auto falling = [](const Rigidbody* b) {
        const btRigidBody* body = b->mBody.get();
        return body && !b->mBuiltKinematic && body->isActive();
    };
    // Something rising from below could still meet a falling body: then none leaves.
    bool rising = false;
    for (Rigidbody* b : mBodies) {
        if (!falling(b) || !b->detectCollisions) continue;
        btRigidBody* body = b->mBody.get();
        // A body owing steps is only higher than it is: below there is below now.
        if (b->mGone && !below(body)) CatchUp(b);
        if (b->mGone && !below(body)) ReturnToWorld(b); // the world grew under it
        rising = rising ||
                 (body->getLinearVelocity().y() > 0 && body->getWorldTransform().getOrigin().y() < floor);
    }
    for (Rigidbody* b : mBodies) {
        if (!falling(b) || b->mGone || b->mParts.empty()) continue;
        btRigidBody* body = b->mBody.get();
        if (!b->detectCollisions ||
            (!rising && body->getLinearVelocity().y() <= 0 && body->getGravity().y() <= 0 && below(body))) {
            mWorld->removeRigidBody(body);
            b->mGone = true;
        }
    }
}

void PhysicsWorld::ReturnToWorld(Rigidbody* b) {
    b->mGone = false;
    // Its fall moved only the pose: the bounds must not reach back to where it left.
    b->mBody->setInterpolationWorldTransform(b->mBody->getWorldTransform());
    b->mAppliedCollisions = b->detectCollisions;
    mWorld->addRigidBody(b->mBody.get(), b->detectCollisions ? b->mFilterGroup : 0,
                         b->detectCollisions ? b->mFilterMask : 0);
}

// ---- stepping and contacts ----
void PhysicsWorld::Prepare() {
    if (mStepping) return;
    MarginScope margin(*mWorld);
    Purge();
    CheckChanges(0);
    Rebuild();
    SyncIn(0);
    mWorld->updateAabbs();
}

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0) || mStepping) return;
    mStepping = true;
    MarginScope margin(*mWorld);
    Purge();
    CheckChanges(dt);
    Rebuild();
    SyncIn(dt);
    auto t0 = std::chrono::steady_clock::now();
    mWorld->stepSimulation(dt, 0);
    mSimulationSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++mSteps;
    SyncOut(dt);
    Fall();
    mStepping = false;
    Contacts();
}

void PhysicsWorld::Contacts() {
    struct Event {
        Ref<Collider> a, b;
        TriggerPhase phase;
    };
    auto key = [](const Collider* a, const Collider* b) { return a < b ? Key{a, b} : Key{b, a}; };

    // Sorted vectors: built and searched every step, they cost less than sets.
    std::vector<Key>& before = mBefore;
    before.clear();
    for (const Pair& p : mInside)
        before.push_back(key(p.a.get(), p.b.get()));
    std::sort(before.begin(), before.end());
    auto has = [](const std::vector<Key>& keys, const Key& k) {
        return std::binary_search(keys.begin(), keys.end(), k);
    };
    // The first manifold of a pair counts; events keep the manifolds' order.
    std::vector<Found>& found = mFound;
    found.clear();

    btDispatcher* d = mWorld->getDispatcher();
    int n = d->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        // Most manifolds of a crowded board are empty: they are passed over before their
        // objects are read.
        int k = 0, count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (o0->hasContactResponse() && o1->hasContactResponse()) continue;
        while (k < count && m->getContactPoint(k).getDistance() > 0)
            ++k;
        if (k == count) continue;
        const btManifoldPoint& cp = m->getContactPoint(k);
        Collider* a = ColliderOf(o0, cp.m_index0);
        Collider* b = ColliderOf(o1, cp.m_index1);
        if (!a || !b || a->gameObject()->IsDestroyed() || b->gameObject()->IsDestroyed()) continue;
        Rigidbody* ra = a->mAttached;
        Rigidbody* rb = b->mAttached;
        if ((!ra && !rb) || ra == rb) continue;
        found.push_back({key(a, b), a, b, static_cast<int>(found.size())});
    }
    std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Found& x, const Found& y) { return x.key == y.key; }),
                found.end());
    std::vector<Key>& now = mNow;
    now.clear();
    for (const Found& f : found)
        now.push_back(f.key);
    std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.order < y.order; });
    std::vector<Pair>& inside = mInsideNext;
    inside.clear();
    std::vector<Event> events;
    events.reserve(found.size() + mInside.size());
    for (const Found& f : found) {
        inside.push_back({f.a, f.b});
        events.push_back({f.a, f.b, has(before, f.key) ? TriggerPhase::Stay : TriggerPhase::Enter});
    }
    for (const Pair& p : mInside) {
        Collider* a = p.a.get();
        Collider* b = p.b.get();
        if (a && b && !has(now, key(a, b))) events.push_back({a, b, TriggerPhase::Exit});
    }
    mInside.swap(inside);
    inside.clear();

    // Handlers may destroy or switch off either side; each delivery checks again.
    auto live = [](Collider* c) { return c && c->mRegistered && !c->gameObject()->IsDestroyed(); };
    for (Event& e : events) {
        if (!live(e.a.get()) || !live(e.b.get())) continue;
        Engine::SendTrigger(e.a->gameObject(), e.b.get(), e.phase);
        if (!live(e.a.get()) || !live(e.b.get())) continue;
        Engine::SendTrigger(e.b->gameObject(), e.a.get(), e.phase);
    }
}

// ---- Physics ----
Vec3 Physics::gravity() {
    return gWorld ? gWorld->gravity() : Vec3{0, -9.81f, 0};
}
void Physics::SetGravity(Vec3 g) {
    PhysicsWorld::Get().SetGravity(g);
}
void Physics::Simulate(float dt) {
    if (gWorld) gWorld->Step(dt);
}
int Physics::ObjectCount() {
    return gWorld ? gWorld->ObjectCount() : 0;
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, bool hitTriggers) {
    if (!gWorld || !(maxDistance > 0)) return false;
    Vec3 dir = direction.Normalized();
    if (dir == Vec3{}) return false;
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        bool triggers;
        int part = -1;
        Callback(const btVector3& from, const btVector3& to, bool t)
            : ClosestRayResultCallback(from, to), triggers(t) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (!triggers && !o->hasContactResponse()) return false;
            return ClosestRayResultCallback::needsCollision(proxy);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
        }
    };
    gWorld->Prepare();
    btVector3 from = B(origin), to = B(origin + dir * maxDistance);
    Callback cb(from, to, hitTriggers);
    gWorld->world().rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    if (hit) {
        hit->collider = PhysicsWorld::ColliderOf(cb.m_collisionObject, cb.part);
        hit->point = V(cb.m_hitPointWorld);
        hit->normal = V(cb.m_hitNormalWorld.normalized());
        hit->distance = cb.m_closestHitFraction * maxDistance;
    }
    return true;
}

namespace {
// The frame loop steps the world, keeps it in step with the hierarchy and forgets it at reset.
class PhysicsFrameService final : public FrameService {
public:
    PhysicsFrameService() : FrameService(Rank::Physics) {}
    void FixedStep(float dt) override {
        if (gWorld) gWorld->Step(dt);
    }
    void HierarchyChanged() override {
        if (gWorld) gWorld->HierarchyChanged();
    }
    void ObjectRemoved(SceneObject* o) override {
        if (gWorld) gWorld->RemoveTree(o);
    }
    void Reset() override { PhysicsWorld::Reset(); }
};
PhysicsFrameService gFrameService;
} // namespace

} // namespace quokka::engine
