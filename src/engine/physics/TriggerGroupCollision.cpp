#include "engine/physics/TriggerGroupCollision.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>

namespace quokka::engine {

namespace {

// Bullet's own algorithm, called only when it could do something: when the other shape, in
// the group's frame, comes near the bounds of one of the children, or while Bullet still
// keeps an algorithm for one of them. Otherwise Bullet's step would find no child in its
// tree and have none to refresh or drop, so skipping it changes nothing.
class TriggerGroupAlgorithm : public btCollisionAlgorithm {
public:
    TriggerGroupAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, btCollisionAlgorithm* inner,
                          bool swapped)
        : btCollisionAlgorithm(ci), mInner(static_cast<btCompoundCollisionAlgorithm*>(inner)),
          mSwapped(swapped) {}
    ~TriggerGroupAlgorithm() override {
        mInner->~btCompoundCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(mInner);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* result) override {
        const btCollisionObjectWrapper* otherWrap = mSwapped ? w1 : w0;
        const btCollisionObjectWrapper* groupWrap = mSwapped ? w0 : w1;
        auto* group = static_cast<const btCompoundShape*>(groupWrap->getCollisionShape());
        if (!mHeld && Apart(otherWrap, groupWrap, group, result)) return;
        mInner->processCollision(w0, w1, info, result);
        mHeld = false;
        for (int i = 0; i < group->getNumChildShapes() && !mHeld; ++i)
            mHeld = mInner->getChildAlgorithm(i) != nullptr;
    }

    btScalar calculateTimeOfImpact(btCollisionObject* b0, btCollisionObject* b1, const btDispatcherInfo& info,
                                   btManifoldResult* result) override {
        return mInner->calculateTimeOfImpact(b0, b1, info, result);
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        mInner->getAllContactManifolds(manifolds);
    }

private:
    // The other shape's bounds in the group's frame, as Bullet works them out, miss the
    // bounds of every child (the leaves of the tree Bullet searches) by more than rounding.
    static bool Apart(const btCollisionObjectWrapper* otherWrap, const btCollisionObjectWrapper* groupWrap,
                      const btCompoundShape* group, const btManifoldResult* result) {
        if (!group->getDynamicAabbTree()) return false;
        const btCollisionShape* other = otherWrap->getCollisionShape();
        btVector3 lo, hi;
        if (other->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            // A sphere's bounds do not turn with it: its centre in the group's frame is enough.
            btVector3 c = groupWrap->getWorldTransform().invXform(otherWrap->getWorldTransform().getOrigin());
            btScalar m = other->getMargin();
            lo = c - btVector3(m, m, m);
            hi = c + btVector3(m, m, m);
        } else {
            btTransform inGroup = groupWrap->getWorldTransform().inverse() * otherWrap->getWorldTransform();
            other->getAabb(inGroup, lo, hi);
        }
        btScalar reach = result->m_closestPointDistanceThreshold + kSlack;
        lo -= btVector3(reach, reach, reach);
        hi += btVector3(reach, reach, reach);
        auto overlaps = [&](const btDbvtVolume& v) {
            const btVector3& min = v.Mins();
            const btVector3& max = v.Maxs();
            return lo.x() <= max.x() && hi.x() >= min.x() && lo.y() <= max.y() && hi.y() >= min.y() &&
                   lo.z() <= max.z() && hi.z() >= min.z();
        };
        // The root's bounds first: they hold all the children's and turn most balls away.
        if (!group->getDynamicAabbTree()->m_root || !overlaps(group->getDynamicAabbTree()->m_root->volume))
            return true;
        // Bullet gives the child list of a mutable shape only; it is only read here.
        const btCompoundShapeChild* children = const_cast<btCompoundShape*>(group)->getChildList();
        for (int i = 0; i < group->getNumChildShapes(); ++i) {
            const btDbvtNode* leaf = children[i].m_node;
            if (!leaf || overlaps(leaf->volume)) return false;
        }
        return true;
    }

    // Far more than the rounding of Bullet's own transform of the shape into the group.
    static constexpr btScalar kSlack = 0.01f;

    btCompoundCollisionAlgorithm* mInner;
    bool mSwapped;
    bool mHeld = false;
};

struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* fallback = nullptr;

    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        btCollisionAlgorithm* inner = fallback->CreateCollisionAlgorithm(ci, w0, w1);
        const btCollisionShape* group = (m_swapped ? w0 : w1)->getCollisionShape();
        if (group->getUserIndex() != kTriggerGroupShapeTag) return inner;
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerGroupAlgorithm));
        return new (mem) TriggerGroupAlgorithm(ci, inner, m_swapped);
    }
};

} // namespace

struct TriggerGroupCollision::Funcs {
    // Balls, and boxes (triggers riding nothing, such as the basket under the disc).
    static constexpr int kOthers[] = {SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE};
    CreateFunc otherFirst[2], groupFirst[2];
};

TriggerGroupCollision::TriggerGroupCollision(btCollisionDispatcher& dispatcher,
                                             btCollisionConfiguration& config)
    : mFuncs(std::make_unique<Funcs>()) {
    for (int i = 0; i < 2; ++i) {
        const int other = Funcs::kOthers[i];
        mFuncs->otherFirst[i].fallback =
            config.getCollisionAlgorithmCreateFunc(other, COMPOUND_SHAPE_PROXYTYPE);
        mFuncs->groupFirst[i].fallback =
            config.getCollisionAlgorithmCreateFunc(COMPOUND_SHAPE_PROXYTYPE, other);
        mFuncs->groupFirst[i].m_swapped = true;
        dispatcher.registerCollisionCreateFunc(other, COMPOUND_SHAPE_PROXYTYPE, &mFuncs->otherFirst[i]);
        dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, other, &mFuncs->groupFirst[i]);
    }
}

TriggerGroupCollision::~TriggerGroupCollision() = default;

} // namespace quokka::engine
