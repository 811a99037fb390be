#include "engine/physics/SphereBoxCollision.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>

namespace quokka::engine {

namespace {

// The box is its core (half extents less the margin) grown by the margin, so its edges
// and corners are rounded by the margin; the sphere is its centre grown by its radius.
// The distance between them is the same that a general convex test finds, to its
// tolerance, and the manifold is made and refreshed the same way.
class SphereBoxAlgorithm : public btActivatingCollisionAlgorithm {
public:
    SphereBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                       const btCollisionObjectWrapper* w1, bool swapped)
        : btActivatingCollisionAlgorithm(ci, w0, w1), mManifold(ci.m_manifold), mOwn(!ci.m_manifold),
          mSwapped(swapped) {}
    ~SphereBoxAlgorithm() override {
        if (mManifold && mOwn) m_dispatcher->releaseManifold(mManifold);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        // Made at the first test, as the general algorithm does, so that manifolds keep
        // their order in the dispatcher (trigger events are delivered in that order).
        if (!mManifold)
            mManifold = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
        result->setPersistentManifold(mManifold);
        const btCollisionObjectWrapper* sphereWrap = mSwapped ? w1 : w0;
        const btCollisionObjectWrapper* boxWrap = mSwapped ? w0 : w1;
        auto* sphere = static_cast<const btSphereShape*>(sphereWrap->getCollisionShape());
        auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
        const btTransform& t = boxWrap->getWorldTransform();
        btVector3 centre = sphereWrap->getWorldTransform().getOrigin();
        btVector3 p = t.invXform(centre);
        btVector3 h = box->getHalfExtentsWithoutMargin();
        btVector3 q(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
                    std::clamp(p.z(), -h.z(), h.z()));
        float grown = box->getMargin() + sphere->getRadius();
        btVector3 out = p - q;
        float d = out.length();
        btVector3 normal;
        float distance;
        if (d > 1e-6f) {
            normal = out / d;
            distance = d - grown;
        } else {
            // The centre is inside the core: out through the nearest face.
            int axis = 0;
            float inside = h.x() - std::fabs(p.x());
            for (int i = 1; i < 3; ++i)
                if (h[i] - std::fabs(p[i]) < inside) {
                    inside = h[i] - std::fabs(p[i]);
                    axis = i;
                }
            normal.setZero();
            normal[axis] = p[axis] < 0 ? -1 : 1;
            distance = -inside - grown;
        }
        if (distance < mManifold->getContactBreakingThreshold()) {
            btVector3 n = t.getBasis() * normal; // from the box towards the sphere
            if (mSwapped)
                result->addContactPoint(-n, centre - n * sphere->getRadius(), distance);
            else
                result->addContactPoint(n, centre - n * (sphere->getRadius() + distance), distance);
        }
        if (mOwn && mManifold->getNumContacts()) result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (mManifold && mOwn) manifolds.push_back(mManifold);
    }

private:
    btPersistentManifold* mManifold;
    bool mOwn;
    bool mSwapped;
};

struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereBoxAlgorithm));
        return new (mem) SphereBoxAlgorithm(ci, w0, w1, m_swapped);
    }
};

} // namespace

struct SphereBoxCollision::Funcs {
    CreateFunc sphereFirst, boxFirst;
};

SphereBoxCollision::SphereBoxCollision(btCollisionDispatcher& dispatcher)
    : mFuncs(std::make_unique<Funcs>()) {
    mFuncs->boxFirst.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &mFuncs->sphereFirst);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &mFuncs->boxFirst);
}

SphereBoxCollision::~SphereBoxCollision() = default;

} // namespace quokka::engine
