#include "engine/TriggerGroupCollision.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

namespace quokka::engine {

namespace {

// Bullet's own algorithm, called only when it could do something: when the sphere, in the
// group's frame, comes near the children's bounds, or while one of the children keeps a
// pair with it. Otherwise Bullet's step would find no child in its tree and have none to
// refresh or drop, so skipping it changes nothing.
class SphereTriggerGroupAlgorithm : public btCollisionAlgorithm {
public:
    SphereTriggerGroupAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, btCollisionAlgorithm* inner,
                                bool swapped)
        : btCollisionAlgorithm(ci), mInner(inner), mSwapped(swapped) {}
    ~SphereTriggerGroupAlgorithm() override {
        mInner->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(mInner);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        const btCollisionObjectWrapper* sphereWrap = mSwapped ? w1 : w0;
        const btCollisionObjectWrapper* groupWrap = mSwapped ? w0 : w1;
        if (!mPaired && Apart(sphereWrap, groupWrap, result)) return;
        mInner->processCollision(w0, w1, info, result);
        mManifolds.resize(0);
        mInner->getAllContactManifolds(mManifolds);
        mPaired = mManifolds.size() > 0;
    }

    btScalar calculateTimeOfImpact(btCollisionObject* b0, btCollisionObject* b1, const btDispatcherInfo& info,
                                   btManifoldResult* result) override {
        return mInner->calculateTimeOfImpact(b0, b1, info, result);
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        mInner->getAllContactManifolds(manifolds);
    }

private:
    // The sphere's bounds in the group's frame miss the bounds of the group's tree of children,
    // where Bullet's search starts, by more than rounding.
    static bool Apart(const btCollisionObjectWrapper* sphereWrap, const btCollisionObjectWrapper* groupWrap,
                      const btManifoldResult* result) {
        auto* group = static_cast<const btCompoundShape*>(groupWrap->getCollisionShape());
        const btDbvt* tree = group->getDynamicAabbTree();
        if (!tree || !tree->m_root) return false;
        const btDbvtVolume& bounds = tree->m_root->volume;
        btVector3 c = groupWrap->getWorldTransform().invXform(sphereWrap->getWorldTransform().getOrigin());
        btScalar reach =
            sphereWrap->getCollisionShape()->getMargin() + result->m_closestPointDistanceThreshold + kSlack;
        btVector3 r(reach, reach, reach);
        btVector3 lo = c - r, hi = c + r;
        const btVector3& min = bounds.Mins();
        const btVector3& max = bounds.Maxs();
        return lo.x() > max.x() || hi.x() < min.x() || lo.y() > max.y() || hi.y() < min.y() ||
               lo.z() > max.z() || hi.z() < min.z();
    }

    // Far more than the rounding of Bullet's own transform of the sphere into the group.
    static constexpr btScalar kSlack = 0.01f;

    btCollisionAlgorithm* mInner;
    bool mSwapped;
    bool mPaired = false;
    btManifoldArray mManifolds;
};

struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        btCollisionAlgorithm* inner = fallback->CreateCollisionAlgorithm(ci, w0, w1);
        const btCollisionShape* group = (m_swapped ? w0 : w1)->getCollisionShape();
        if (group->getUserIndex() != kTriggerGroupShapeTag) return inner;
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereTriggerGroupAlgorithm));
        return new (mem) SphereTriggerGroupAlgorithm(ci, inner, m_swapped);
    }
};

} // namespace

struct TriggerGroupCollision::Funcs {
    CreateFunc sphereFirst, groupFirst;
};

TriggerGroupCollision::TriggerGroupCollision(btCollisionDispatcher& dispatcher,
                                             btCollisionConfiguration& config)
    : mFuncs(std::make_unique<Funcs>()) {
    mFuncs->sphereFirst.fallback =
        config.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE);
    mFuncs->groupFirst.fallback =
        config.getCollisionAlgorithmCreateFunc(COMPOUND_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE);
    mFuncs->groupFirst.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE,
                                           &mFuncs->sphereFirst);
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                           &mFuncs->groupFirst);
}

TriggerGroupCollision::~TriggerGroupCollision() = default;

} // namespace quokka::engine
