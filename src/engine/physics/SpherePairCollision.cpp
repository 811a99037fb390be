/*
 * Makes sphere against sphere cheap and keeps the removal of a proxy's pairs from sweeping the
 * whole pair array. The near callback settles spheres that are apart with one distance test and
 * hands other pairs to their collision algorithm. PairCache adds an index from each proxy to its
 * partners, kept only while there are many pairs; without it the calls fall through to Bullet's
 * own sweeps. Both keep Bullet's order of manifolds and pairs.
 */
#include "engine/physics/SpherePairCollision.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btSphereSphereCollisionAlgorithm.h>

#include <algorithm>

namespace quokka::engine {

namespace {

// Bullet's algorithm, with its manifold in reach. The manifold is made where Bullet's
// would be, at the algorithm's construction, so manifolds keep their order.
class SphereSphereAlgorithm final : public btSphereSphereCollisionAlgorithm {
public:
    // The base class is handed a manifold that already exists, so it takes it for a shared one and
    // neither releases nor reports it. With mOwn set, this class has to do both.
    SphereSphereAlgorithm(btPersistentManifold* m, bool own, const btCollisionAlgorithmConstructionInfo& ci,
                          const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1)
        : btSphereSphereCollisionAlgorithm(m, ci, w0, w1), mManifold(m), mOwn(own) {}
    ~SphereSphereAlgorithm() override {
        if (mOwn) m_dispatcher->releaseManifold(mManifold);
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (mOwn) manifolds.push_back(mManifold);
    }
    btPersistentManifold* manifold() const { return mManifold; }

private:
    btPersistentManifold* mManifold;
    bool mOwn;
};

// Bullet's own near callback, with the test of a pair of spheres made first.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!dispatcher.needsCollision(a, b)) return;
    const btCollisionShape* sa = a->getCollisionShape();
    const btCollisionShape* sb = b->getCollisionShape();
    const bool discrete = info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE;
    // Both spheres: the pair's algorithm is the one registered below.
    if (pair.m_algorithm && discrete && sa->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
        sb->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        // The test and the sums of Bullet's algorithm (which adds a threshold of zero here).
        btVector3 diff = a->getWorldTransform().getOrigin() - b->getWorldTransform().getOrigin();
        btScalar len = diff.length();
        btScalar reach = static_cast<const btSphereShape*>(sa)->getRadius() +
                         static_cast<const btSphereShape*>(sb)->getRadius();
        // Radii of 0.5 and 0.5 with centres 1.2 apart end here; at exactly 1.0 the pair still goes
        // on to Bullet's algorithm.
        if (len > reach) {
            // Apart: Bullet's algorithm would clear the manifold and add nothing.
            btPersistentManifold* m = static_cast<SphereSphereAlgorithm*>(pair.m_algorithm)->manifold();
            if (m->getNumContacts()) m->clearManifold();
            return;
        }
    }
    btCollisionObjectWrapper w0(nullptr, sa, a, a->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, sb, b, b->getWorldTransform(), -1, -1);
    // A new pair, or one that was cleaned, has no algorithm yet. It is found once and stays with
    // the pair, so the short test above applies from the next pass on.
    if (!pair.m_algorithm)
        pair.m_algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!pair.m_algorithm) return;
    btManifoldResult result(&w0, &w1);
    if (discrete) {
        pair.m_algorithm->processCollision(&w0, &w1, info, &result);
    } else {
        btScalar toi = pair.m_algorithm->calculateTimeOfImpact(a, b, info, &result);
        // Keeps the earliest impact over the pairs.
        if (info.m_timeOfImpact > toi) info.m_timeOfImpact = toi;
    }
}

} // namespace

struct SpherePairCollision::Func : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override {
        btPersistentManifold* m = ci.m_manifold;
        bool own = !m;
        if (own) m = ci.m_dispatcher1->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
        // The memory comes from the dispatcher, which also takes it back, hence the placement new.
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereSphereAlgorithm));
        return new (mem) SphereSphereAlgorithm(m, own, ci, w0, w1);
    }
};

SpherePairCollision::SpherePairCollision(btCollisionDispatcher& dispatcher)
    : mFunc(std::make_unique<Func>()) {
    // The dispatcher keeps the bare pointer, so this object must live as long as pairs may still
    // be dispatched.
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, mFunc.get());
    dispatcher.setNearCallback(&NearCallback);
}

SpherePairCollision::~SpherePairCollision() = default;

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
    int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(p0, p1);
    // An unchanged count means the pair was already there or was filtered out. Linking it again
    // would list a partner twice.
    if (getNumOverlappingPairs() == before) return pair;
    if (mTracking) {
        Link(p0, p1);
    } else if (getNumOverlappingPairs() > mTrackAbove) {
        // The index starts late, so it is built from the whole array. The new pair is in there
        // already and needs no Link of its own.
        const btBroadphasePairArray& pairs = getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i)
            Link(pairs[i].m_pProxy0, pairs[i].m_pProxy1);
        mTracking = true;
    }
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher* d) {
    int before = getNumOverlappingPairs();
    void* r = btHashedOverlappingPairCache::removeOverlappingPair(p0, p1, d);
    if (!mTracking || getNumOverlappingPairs() == before) return r;
    // With few pairs left a full sweep is cheap, so the index is dropped whole and not kept up to
    // date.
    if (getNumOverlappingPairs() < mTrackBelow) {
        mPartners.clear();
        mTracking = false;
    } else {
        Unlink(p0, p1);
        Unlink(p1, p0);
    }
    return r;
}

void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* d) {
    // Cleaning frees a pair's algorithm but leaves the pair in its place, so the indices hold
    // through the loop. If the index does not match the array, Bullet's sweep does the work.
    if (!mTracking || !PairsOf(proxy)) return btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, d);
    for (int i : mIndices)
        cleanOverlappingPair(getOverlappingPairArray()[i], d);
}

// Bullet's sweep goes up the array; a dropped pair's place takes the last pair, which the
// sweep looks at next. Only this proxy's pairs are visited here, in that order.
void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* d) {
    if (!mTracking || !PairsOf(proxy))
        return btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, d);
    // Take ten pairs with ours at 2, 5 and 9. Removing 2 moves pair 9 there, so 9 leaves the list
    // and 2 is visited again. That brings in pair 8, which is not ours, so the loop goes on to 5
    // and ends. mIndices is a list of its own, so it stays usable even if a removal on the way
    // drops the index.
    size_t next = 0;
    while (next < mIndices.size()) {
        int i = mIndices[next];
        int last = getNumOverlappingPairs() - 1;
        bool lastIsOurs = mIndices.back() == last && last != i;
        btBroadphasePair& pair = getOverlappingPairArray()[i];
        removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, d);
        if (lastIsOurs)
            mIndices.pop_back(); // it is at i now, visited next
        else
            ++next;
    }
    mPartners.erase(proxy);
}

void PairCache::Link(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    mPartners[a].push_back(b);
    mPartners[b].push_back(a);
}

// Drops one direction only, so a removed pair needs two calls. The order of partners does not
// matter, as PairsOf sorts the places it finds, so the last one can fill the gap. Empty lists are
// erased so that no key stays behind for a proxy without pairs.
void PairCache::Unlink(btBroadphaseProxy* from, btBroadphaseProxy* partner) {
    auto it = mPartners.find(from);
    if (it == mPartners.end()) return;
    auto& list = it->second;
    auto at = std::find(list.begin(), list.end(), partner);
    if (at != list.end()) {
        *at = list.back();
        list.pop_back();
    }
    if (list.empty()) mPartners.erase(it);
}

// The places of the proxy's pairs in the array, ascending; false if one cannot be found.
bool PairCache::PairsOf(btBroadphaseProxy* proxy) {
    // The result lives in this shared member, so it holds only until the next call.
    mIndices.clear();
    auto it = mPartners.find(proxy);
    // A proxy that is not in the index has no pairs: an empty list, not a failure.
    if (it == mPartners.end()) return true;
    const btBroadphasePair* first = getOverlappingPairArrayPtr();
    for (btBroadphaseProxy* other : it->second) {
        const btBroadphasePair* pair = findPair(proxy, other);
        if (!pair) return false;
        mIndices.push_back(static_cast<int>(pair - first));
    }
    std::sort(mIndices.begin(), mIndices.end());
    return true;
}

} // namespace quokka::engine
