#include "engine/DiscCollision.h"

#include <btBulletDynamicsCommon.h>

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

// A ball that rests or rolls with the disc gets one contact a step, the nearest point
// of the disc: holes and rims lie further apart than a ball's diameter, so a ball
// never touches the disc in two places at once. A ball landing or sliding over the
// disc keeps the triangles' contacts: their edges tilt its normals, and that scatter
// sets where the board's balls go (with the exact disc alone, balls roll around the
// middle opening and the basket gets half as many).
class SphereDiscAlgorithm : public btActivatingCollisionAlgorithm {
public:
    SphereDiscAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                        const btCollisionObjectWrapper* w1, bool swapped, btCollisionAlgorithm* triangles)
        : btActivatingCollisionAlgorithm(ci, w0, w1), mSwapped(swapped), mTriangles(triangles) {
        const btCollisionObject* sphere = (swapped ? w1 : w0)->getCollisionObject();
        const btCollisionObject* disc = (swapped ? w0 : w1)->getCollisionObject();
        if (m_dispatcher->needsCollision(sphere, disc))
            mManifold = m_dispatcher->getNewManifold(sphere, disc);
    }
    ~SphereDiscAlgorithm() override {
        if (mManifold) m_dispatcher->releaseManifold(mManifold);
        if (mTriangles) {
            mTriangles->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(mTriangles);
        }
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        if (!mManifold) return;
        const btCollisionObjectWrapper* sphereWrap = mSwapped ? w1 : w0;
        const btCollisionObjectWrapper* discWrap = mSwapped ? w0 : w1;
        auto* sphere = static_cast<const btSphereShape*>(sphereWrap->getCollisionShape());
        auto* disc = static_cast<const DiscGeometry*>(discWrap->getCollisionShape()->getUserPointer());
        const btTransform& t = discWrap->getWorldTransform();
        btVector3 c = t.invXform(sphereWrap->getWorldTransform().getOrigin());

        if (mTriangles && Moving(sphereWrap, discWrap)) {
            mManifold->clearManifold();
            mTriangles->processCollision(w0, w1, info, result);
            mTrianglesUsed = true;
            return;
        }
        if (mTrianglesUsed) {
            btManifoldArray manifolds;
            mTriangles->getAllContactManifolds(manifolds);
            for (int i = 0; i < manifolds.size(); ++i)
                manifolds[i]->clearManifold();
            mTrianglesUsed = false;
        }

        result->setPersistentManifold(mManifold);
        Vec3 point, normal;
        float depth = disc->Closest({c.x(), c.y(), c.z()}, point, normal) - sphere->getRadius();
        // As Bullet's own sphere contacts: kept a little before touching, so the solver sees them coming.
        if (depth < mManifold->getContactBreakingThreshold()) {
            // The manifold's second body is the disc: the normal is the disc's, the point on its surface.
            result->addContactPoint(t.getBasis() * btVector3(normal.x, normal.y, normal.z),
                                    t * btVector3(point.x, point.y, point.z), depth);
        }
        if (mManifold->getNumContacts()) result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (mManifold) manifolds.push_back(mManifold);
        if (mTriangles) mTriangles->getAllContactManifolds(manifolds);
    }

private:
    // Speed against the disc's surface, m/s, above which a ball keeps the triangles.
    static constexpr float kSlidingSpeed = 0.5f;

    static bool Moving(const btCollisionObjectWrapper* sphere, const btCollisionObjectWrapper* disc) {
        const btRigidBody* ball = btRigidBody::upcast(sphere->getCollisionObject());
        if (!ball) return false;
        btVector3 v = ball->getLinearVelocity();
        if (const btRigidBody* d = btRigidBody::upcast(disc->getCollisionObject()))
            v -= d->getVelocityInLocalPoint(sphere->getWorldTransform().getOrigin() -
                                            d->getCenterOfMassPosition());
        return v.length2() > kSlidingSpeed * kSlidingSpeed;
    }

    btPersistentManifold* mManifold = nullptr;
    bool mSwapped;
    btCollisionAlgorithm* mTriangles;
    bool mTrianglesUsed = false;
};

struct DiscCreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        const btCollisionShape* mesh = (m_swapped ? w0 : w1)->getCollisionShape();
        if (mesh->getUserIndex() != kDiscShapeTag || !mesh->getUserPointer())
            return fallback->CreateCollisionAlgorithm(ci, w0, w1);
        btCollisionAlgorithm* triangles = fallback->CreateCollisionAlgorithm(ci, w0, w1);
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereDiscAlgorithm));
        return new (mem) SphereDiscAlgorithm(ci, w0, w1, m_swapped, triangles);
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
