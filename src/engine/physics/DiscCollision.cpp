#include "engine/physics/DiscCollision.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>

namespace quokka::engine {

float DiscGeometry::Closest(Vec3 p, Vec3& point, Vec3& normal) const {
    // In the plane: how far outside the region (negative inside) and which way is out.
    // The rims and holes never touch, so the largest of these is the region's distance.
    float rho = std::sqrt(p.x * p.x + p.z * p.z);
    Vec2 radial = rho > 1e-6f ? Vec2{p.x / rho, p.z / rho} : Vec2{1, 0};
    float s = rho - outerRadius;
    Vec2 out = radial;
    if (innerRadius - rho > s) {
        s = innerRadius - rho;
        out = radial * -1;
    }
    for (Vec2 c : holes) {
        float dx = p.x - c.x, dz = p.z - c.y;
        float reach = holeRadius - s;
        if (reach <= 0 || dx * dx + dz * dz >= reach * reach) continue;
        float d = std::sqrt(dx * dx + dz * dz);
        s = holeRadius - d;
        out = d > 1e-6f ? Vec2{-dx / d, -dz / d} : Vec2{1, 0};
    }
    // Across the slab.
    float sy, up;
    if (p.y > -thickness * 0.5f) {
        sy = p.y;
        up = 1;
    } else {
        sy = -thickness - p.y;
        up = -1;
    }
    float dist;
    if (s > 0 && sy > 0) {
        // Beyond an edge: the nearest point is on the edge's circle.
        dist = std::sqrt(s * s + sy * sy);
        normal = Vec3{out.x * s, up * sy, out.y * s} / dist;
    } else if (s > 0 || (sy <= 0 && s > sy)) {
        dist = s;
        normal = {out.x, 0, out.y};
    } else {
        dist = sy;
        normal = {0, up, 0};
    }
    point = p - normal * dist;
    return dist;
}

namespace {

// Each step a ball gets one contact with the disc, its nearest point: holes and rims
// lie further apart than a ball's diameter, so a ball never touches the disc in two
// places at once.
class SphereDiscAlgorithm : public btActivatingCollisionAlgorithm {
public:
    SphereDiscAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                        const btCollisionObjectWrapper* w1, bool swapped)
        : btActivatingCollisionAlgorithm(ci, w0, w1), mSwapped(swapped) {
        const btCollisionObject* sphere = (swapped ? w1 : w0)->getCollisionObject();
        const btCollisionObject* disc = (swapped ? w0 : w1)->getCollisionObject();
        if (m_dispatcher->needsCollision(sphere, disc)) {
            mManifold = m_dispatcher->getNewManifold(sphere, disc);
            mReach = mManifold->getContactBreakingThreshold();
        }
    }
    ~SphereDiscAlgorithm() override {
        if (mManifold) m_dispatcher->releaseManifold(mManifold);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        if (!mManifold) return;
        const btCollisionObjectWrapper* sphereWrap = mSwapped ? w1 : w0;
        const btCollisionObjectWrapper* discWrap = mSwapped ? w0 : w1;
        auto* sphere = static_cast<const btSphereShape*>(sphereWrap->getCollisionShape());
        auto* disc = static_cast<const DiscGeometry*>(discWrap->getCollisionShape()->getUserPointer());
        const btTransform& t = discWrap->getWorldTransform();
        btVector3 centre = sphereWrap->getWorldTransform().getOrigin();
        btVector3 c = t.invXform(centre);

        result->setPersistentManifold(mManifold);
        float rolling = 0;
        Vec3 point, normal;
        float depth = disc->Closest({c.x(), c.y(), c.z()}, point, normal) - sphere->getRadius();
        btVector3 n = t.getBasis() * btVector3(normal.x, normal.y, normal.z);

        // Velocity against the disc's surface under the ball.
        auto* ball = const_cast<btRigidBody*>(btRigidBody::upcast(sphereWrap->getCollisionObject()));
        const btRigidBody* discBody = btRigidBody::upcast(discWrap->getCollisionObject());
        btVector3 v(0, 0, 0);
        if (ball) {
            v = ball->getLinearVelocity();
            if (discBody)
                v -= discBody->getVelocityInLocalPoint(centre - discBody->getCenterOfMassPosition());
        }

        // The contact reaches as far as the ball closes in this step, so that a quick
        // ball is caught on the surface instead of sweeping for it (the solver lets a
        // contact that is still apart close only by its distance).
        float closing = -v.dot(n) * info.m_timeStep;
        mManifold->setContactBreakingThreshold(std::max(mReach, closing * 1.2f));
        if (depth < mManifold->getContactBreakingThreshold()) {
            btVector3 at = t * btVector3(point.x, point.y, point.z);
            result->addContactPoint(n, at, depth);
            // A ball touches the disc at one point. The manifold would keep the points of
            // the last steps while they lie near, each a contact of its own for the solver;
            // the new point took over the impulse of the one it replaced.
            for (int k = mManifold->getNumContacts(); k-- > 0;) {
                const btManifoldPoint& p = mManifold->getContactPoint(k);
                if (!(p.m_positionWorldOnB == at && p.m_distance1 == depth)) mManifold->removeContactPoint(k);
            }
            // Bullet would solve two rows against rolling for this contact in every iteration,
            // half of its rows, for a torque of at most a four-hundredth of the ball's weight
            // times its radius. A ball resting on the disc is slowed as much here (Roll), once.
            for (int k = 0; k < mManifold->getNumContacts(); ++k) {
                btManifoldPoint& p = mManifold->getContactPoint(k);
                rolling = std::max(rolling, p.m_combinedRollingFriction);
                p.m_combinedRollingFriction = 0;
            }
        }
        if (mManifold->getNumContacts()) result->refreshContactPoints();

        if (ball && depth < kResting && normal.y > 0.99f) {
            Grip(ball, c, v, t.getBasis(), info.m_timeStep);
            Roll(ball, discBody, n, rolling, info.m_timeStep);
        }
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (mManifold) manifolds.push_back(mManifold);
    }

private:
    // How far above the top face a ball still counts as lying on it, metres.
    static constexpr float kResting = 0.005f;
    // The disc's surface grips a ball moving across it around the axis (its tracks run
    // from the middle outwards), less so further out: a drag of kGrip / sqrt(r) per
    // second on the ball's speed round the disc, r in metres.
    static constexpr float kGrip = 1.7f;

    static void Grip(btRigidBody* ball, btVector3 local, btVector3 v, const btMatrix3x3& basis, float dt) {
        float rho = std::sqrt(local.x() * local.x() + local.z() * local.z());
        if (rho < 1e-3f) return;
        btVector3 around = basis * btVector3(local.z() / rho, 0, -local.x() / rho);
        float speed = v.dot(around);
        float lost = speed * (1 - std::exp(-kGrip / std::sqrt(rho) * dt));
        ball->setLinearVelocity(ball->getLinearVelocity() - around * lost);
    }

    // What the solver's rows against rolling do for a ball resting on the disc: its turning
    // across the surface, against the disc's, slowed by at most the coefficient times the
    // push of its weight over the step.
    static void Roll(btRigidBody* ball, const btRigidBody* disc, const btVector3& n, float coefficient,
                     float dt) {
        if (!(coefficient > 0) || !(ball->getInvMass() > 0)) return;
        btVector3 relative =
            ball->getAngularVelocity() - (disc ? disc->getAngularVelocity() : btVector3(0, 0, 0));
        btVector3 across = relative - n * relative.dot(n);
        float turning = across.length();
        if (!(turning > 0)) return;
        btVector3 axis = across / turning;
        float push = std::max(0.0f, -ball->getGravity().dot(n)) / ball->getInvMass() * dt;
        float slowed = coefficient * push * axis.dot(ball->getInvInertiaTensorWorld() * axis);
        ball->setAngularVelocity(ball->getAngularVelocity() - axis * std::min(turning, slowed));
    }

    btPersistentManifold* mManifold = nullptr;
    bool mSwapped;
    float mReach = 0;
};

struct DiscCreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        const btCollisionShape* mesh = (m_swapped ? w0 : w1)->getCollisionShape();
        if (mesh->getUserIndex() != kDiscShapeTag || !mesh->getUserPointer())
            return fallback->CreateCollisionAlgorithm(ci, w0, w1);
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereDiscAlgorithm));
        return new (mem) SphereDiscAlgorithm(ci, w0, w1, m_swapped);
    }
};

} // namespace

struct DiscCollision::Funcs {
    DiscCreateFunc sphereFirst, meshFirst;
};

DiscCollision::DiscCollision(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config)
    : mFuncs(std::make_unique<Funcs>()) {
    mFuncs->sphereFirst.fallback =
        config.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE, TRIANGLE_MESH_SHAPE_PROXYTYPE);
    mFuncs->meshFirst.fallback =
        config.getCollisionAlgorithmCreateFunc(TRIANGLE_MESH_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE);
    mFuncs->meshFirst.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, TRIANGLE_MESH_SHAPE_PROXYTYPE,
                                           &mFuncs->sphereFirst);
    dispatcher.registerCollisionCreateFunc(TRIANGLE_MESH_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                           &mFuncs->meshFirst);
}

DiscCollision::~DiscCollision() = default;

} // namespace quokka::engine
