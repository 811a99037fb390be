#pragma once
// Internal to the engine: the pairs of a crowded board, at Bullet's results to the bit.
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <memory>
#include <unordered_map>
#include <vector>

class btCollisionDispatcher;

namespace quokka::engine {

// Pairs of spheres (balls among balls). The broadphase hands the dispatcher every pair whose
// padded bounds overlap, and on a crowded board most pairs of balls are near but apart.
// Bullet builds wrappers and a result for each and calls the pair's algorithm, which finds
// the two apart and clears a manifold that holds nothing. The near callback registered here
// makes the algorithm's own test first and stops there; pairs in touch take Bullet's way.
// Registers the sphere-sphere algorithm and the near callback; lives as long as the dispatcher.
class SpherePairCollision {
public:
    explicit SpherePairCollision(btCollisionDispatcher& dispatcher);
    ~SpherePairCollision();

private:
    struct Func;
    std::unique_ptr<Func> mFunc;
};

// Bullet's pair cache finds a proxy's pairs, when the proxy leaves the world, by a sweep of
// every pair, twice (once to free their algorithms, once to drop them). A ball leaving a
// crowded board cost a sweep of thousands of pairs, and balls leave in proportion to the
// crowd. Once there are more than trackAbove pairs, this cache keeps each proxy's partners
// and handles its pairs in the order Bullet's sweeps handle them, so that pairs and
// manifolds keep their order; below trackBelow it lets the sweeps be again, as keeping the
// partners of a few pairs that come and go costs more than sweeping them.
class PairCache final : public btHashedOverlappingPairCache {
public:
    explicit PairCache(int trackAbove = 1024, int trackBelow = 512)
        : mTrackAbove(trackAbove), mTrackBelow(trackBelow) {}
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override;
    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher* d) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* d) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* d) override;
    bool tracking() const { return mTracking; }

private:
    void Link(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void Unlink(btBroadphaseProxy* from, btBroadphaseProxy* partner);
    bool PairsOf(btBroadphaseProxy* proxy);

    int mTrackAbove, mTrackBelow;
    bool mTracking = false;
    std::unordered_map<const btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> mPartners;
    std::vector<int> mIndices; // PairsOf's answer
};

} // namespace quokka::engine
