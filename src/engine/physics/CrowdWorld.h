#pragma once
// Internal to the engine: Bullet's dynamics world, with the contacts solved in the same order
// for less.
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace quokka::engine {

// Bullet's own step, but for the sort of the manifolds by island. Bullet's comparisons read
// each manifold's two objects every time, and a crowded board has thousands of manifolds (most
// of them empty) in one island. Here each manifold's island is read once, and Bullet's own
// quicksort runs on those keys, so that the order, and the batches handed to the solver, are
// the same. Joints, which the game does not use, and Bullet's other modes take Bullet's way.
class CrowdWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void solveConstraints(btContactSolverInfo& info) override {
        if (m_constraints.size() > 0 || !m_islandManager->getSplitIslands() ||
            getDispatchInfo().m_deterministicOverlappingPairs || info.m_minimumSolverBatchSize <= 1) {
            btDiscreteDynamicsWorld::solveConstraints(info);
            return;
        }
        btDispatcher* dispatcher = getDispatcher();
        m_constraintSolver->prepareSolve(getNumCollisionObjects(), dispatcher->getNumManifolds());
        BuildIslands(dispatcher);
        ProcessIslands(info);
        SolveBatch(info);
        m_constraintSolver->allSolved(info, m_debugDrawer);
    }

private:
    struct Keyed {
        int island;
        btPersistentManifold* manifold;
    };
    struct ByIsland {
        bool operator()(const Keyed& a, const Keyed& b) const { return a.island < b.island; }
    };

    static int IslandOf(const btPersistentManifold* m) {
        const btCollisionObject* a = m->getBody0();
        return a->getIslandTag() >= 0 ? a->getIslandTag() : m->getBody1()->getIslandTag();
    }

    // Sleeping islands and the manifolds to solve, as btSimulationIslandManager::buildIslands.
    void BuildIslands(btDispatcher* dispatcher) {
        btUnionFind& islands = m_islandManager->getUnionFind();
        btCollisionObjectArray& objects = getCollisionObjectArray();
        islands.sortIslands();
        const int elements = islands.getNumElements();
        for (int start = 0, end = 0; start < elements; start = end) {
            const int id = islands.getElement(start).m_id;
            for (end = start + 1; end < elements && islands.getElement(end).m_id == id; ++end) {
            }
            bool allSleeping = true;
            for (int k = start; k < end && allSleeping; ++k) {
                btCollisionObject* o = objects[islands.getElement(k).m_sz];
                int state = o->getActivationState();
                if (o->getIslandTag() == id && (state == ACTIVE_TAG || state == DISABLE_DEACTIVATION))
                    allSleeping = false;
            }
            for (int k = start; k < end; ++k) {
                btCollisionObject* o = objects[islands.getElement(k).m_sz];
                if (o->getIslandTag() != id) continue;
                if (allSleeping) {
                    o->setActivationState(ISLAND_SLEEPING);
                } else if (o->getActivationState() == ISLAND_SLEEPING) {
                    o->setActivationState(WANTS_DEACTIVATION);
                    o->setDeactivationTime(0.f);
                }
            }
        }
        mIslandManifolds.resize(0);
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            if (!((a && a->getActivationState() != ISLAND_SLEEPING) ||
                  (b && b->getActivationState() != ISLAND_SLEEPING)))
                continue;
            // Kinematic objects do not join islands but wake what they touch.
            if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING &&
                a->hasContactResponse())
                b->activate();
            if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING &&
                b->hasContactResponse())
                a->activate();
            if (dispatcher->needsResponse(a, b)) mIslandManifolds.push_back({IslandOf(m), m});
        }
    }

    // Each awake island with its manifolds, as btSimulationIslandManager::processIslands.
    void ProcessIslands(btContactSolverInfo& info) {
        mIslandManifolds.quickSort(ByIsland());
        const int count = mIslandManifolds.size();
        btUnionFind& islands = m_islandManager->getUnionFind();
        btCollisionObjectArray& objects = getCollisionObjectArray();
        const int elements = islands.getNumElements();
        int first = 0;
        for (int start = 0, end = 0; start < elements; start = end) {
            const int id = islands.getElement(start).m_id;
            bool sleeping = true;
            for (end = start; end < elements && islands.getElement(end).m_id == id; ++end) {
                btCollisionObject* o = objects[islands.getElement(end).m_sz];
                mIslandBodies.push_back(o);
                if (o->isActive()) sleeping = false;
            }
            int last = first;
            while (last < count && mIslandManifolds[last].island == id)
                ++last;
            if (!sleeping) Batch(info, first, last - first);
            first = last;
            mIslandBodies.resize(0);
        }
    }

    // Islands go to the solver together until they hold more manifolds than the batch size,
    // as Bullet's island callback hands them.
    void Batch(btContactSolverInfo& info, int first, int count) {
        for (int i = 0; i < mIslandBodies.size(); ++i)
            mBatchBodies.push_back(mIslandBodies[i]);
        for (int i = first; i < first + count; ++i)
            mBatchManifolds.push_back(mIslandManifolds[i].manifold);
        if (mBatchManifolds.size() > info.m_minimumSolverBatchSize) SolveBatch(info);
    }

    void SolveBatch(btContactSolverInfo& info) {
        m_constraintSolver->solveGroup(mBatchBodies.size() ? &mBatchBodies[0] : nullptr, mBatchBodies.size(),
                                       mBatchManifolds.size() ? &mBatchManifolds[0] : nullptr,
                                       mBatchManifolds.size(), nullptr, 0, info, m_debugDrawer,
                                       m_dispatcher1);
        mBatchBodies.resize(0);
        mBatchManifolds.resize(0);
    }

    btAlignedObjectArray<Keyed> mIslandManifolds;
    btAlignedObjectArray<btPersistentManifold*> mBatchManifolds;
    btAlignedObjectArray<btCollisionObject*> mIslandBodies, mBatchBodies;
};

} // namespace quokka::engine
