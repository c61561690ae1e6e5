// The narrowphase of two actors' compounds: the pairs of their children
// whose bounds meet, each with a collision algorithm of its own, walked
// child tree against child tree. It makes the same child pairs, in the same
// order and with the same algorithms, as Bullet's own compound-compound
// algorithm, whose contacts and solver order the scenes rely on; but its
// walk ends where the step's child pairs run out. Bullet's walk went on to
// every overlapping pair of leaves however many were refused: two bodies of
// 3,000 colliders at one place visited nine million a step.

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btHashedSimplePairCache.h>

namespace physkit
{

namespace
{

const btCompoundShape& CompoundOf(const btCollisionObjectWrapper* wrapper)
{
    return *static_cast<const btCompoundShape*>(wrapper->getCollisionShape());
}

// One compound's child in the world, with its bounds grown by the result's
// distance threshold where asked.
struct PlacedChild
{
    PlacedChild(const btCollisionObjectWrapper* wrapper, int index, btScalar grow)
        : index(index), shape(CompoundOf(wrapper).getChildShape(index)),
          world(wrapper->getWorldTransform() * CompoundOf(wrapper).getChildTransform(index))
    {
        shape->getAabb(world, low, high);
        const btVector3 growth(grow, grow, grow);
        low -= growth;
        high += growth;
    }

    int index;
    const btCollisionShape* shape;
    btTransform world;
    btVector3 low, high;
};

// Whether leaf or node volumes meet, the second's carried into the first's
// frame (and grown by the threshold).
bool VolumesMeet(const btDbvtAabbMm& a, const btDbvtAabbMm& b, const btTransform& bToA, btScalar threshold)
{
    btVector3 low, high;
    btTransformAabb(b.Mins(), b.Maxs(), 0.0f, bToA, low, high);
    const btVector3 growth(threshold, threshold, threshold);
    return Intersect(a, btDbvtAabbMm::FromMM(low - growth, high + growth));
}

class CompoundPairs final : public btActivatingCollisionAlgorithm
{
public:
    CompoundPairs(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                  const btCollisionObjectWrapper* body1)
        : btActivatingCollisionAlgorithm(info, body0, body1), m_SharedManifold(info.m_manifold),
          m_Revision0(CompoundOf(body0).getUpdateRevision()), m_Revision1(CompoundOf(body1).getUpdateRevision())
    {
    }
    ~CompoundPairs() override { RemoveChildAlgorithms(); }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    // Bullet asks a compound pair for no time of impact in a discrete step.
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 0.0f;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        btSimplePairArray& pairs = m_Pairs->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i)
            if (pairs[i].m_userPointer != nullptr)
                static_cast<btCollisionAlgorithm*>(pairs[i].m_userPointer)->getAllContactManifolds(manifolds);
    }

private:
    void RemoveChildAlgorithms();
    void RefreshContactPoints(btManifoldResult& result);
    // Walks the two child trees; false once the step's pairs ran out.
    void WalkChildTrees(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult& result);
    // A leaf pair the walk met: false when no further pair may be made.
    bool PairLeaves(int index0, int index1, const btCollisionObjectWrapper* body0,
                    const btCollisionObjectWrapper* body1, const btDispatcherInfo& info, btManifoldResult& result);
    void DropPairsApart(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        btScalar threshold);
    void FreeAlgorithm(btCollisionAlgorithm* algorithm)
    {
        algorithm->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(algorithm);
    }

    std::unique_ptr<btHashedSimplePairCache> m_Pairs = std::make_unique<btHashedSimplePairCache>();
    btPersistentManifold* m_SharedManifold;
    int m_Revision0;
    int m_Revision1;
};

void CompoundPairs::RemoveChildAlgorithms()
{
    btSimplePairArray& pairs = m_Pairs->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i)
        if (pairs[i].m_userPointer != nullptr)
            FreeAlgorithm(static_cast<btCollisionAlgorithm*>(pairs[i].m_userPointer));
    m_Pairs->removeAllPairs();
}

void CompoundPairs::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                     const btDispatcherInfo& info, btManifoldResult* result)
{
    const btCompoundShape& compound0 = CompoundOf(body0);
    const btCompoundShape& compound1 = CompoundOf(body1);
    // The kit settles every compound's tree before a step.
    if (compound0.getDynamicAabbTree() == nullptr || compound1.getDynamicAabbTree() == nullptr)
        return;
    // Children added or removed renumber the pairs: all are made again.
    if (compound0.getUpdateRevision() != m_Revision0 || compound1.getUpdateRevision() != m_Revision1)
    {
        RemoveChildAlgorithms();
        m_Revision0 = compound0.getUpdateRevision();
        m_Revision1 = compound1.getUpdateRevision();
    }
    RefreshContactPoints(*result);
    WalkChildTrees(body0, body1, info, *result);
    DropPairsApart(body0, body1, result->m_closestPointDistanceThreshold);
}

// The points of every child pair's manifolds, moved with the two bodies:
// those that no longer hold leave before the walk adds new ones.
void CompoundPairs::RefreshContactPoints(btManifoldResult& result)
{
    btManifoldArray manifolds;
    btSimplePairArray& pairs = m_Pairs->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i)
    {
        if (pairs[i].m_userPointer == nullptr)
            continue;
        static_cast<btCollisionAlgorithm*>(pairs[i].m_userPointer)->getAllContactManifolds(manifolds);
        for (int m = 0; m < manifolds.size(); ++m)
        {
            if (manifolds[m]->getNumContacts() == 0)
                continue;
            result.setPersistentManifold(manifolds[m]);
            result.refreshContactPoints();
            result.setPersistentManifold(nullptr);
        }
        manifolds.resize(0);
    }
}

// Bullet's order of the walk, node pair by node pair from an explicit
// stack, so that the pairs are made in the order they always were.
void CompoundPairs::WalkChildTrees(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                   const btDispatcherInfo& info, btManifoldResult& result)
{
    const btDbvtNode* root0 = CompoundOf(body0).getDynamicAabbTree()->m_root;
    const btDbvtNode* root1 = CompoundOf(body1).getDynamicAabbTree()->m_root;
    if (root0 == nullptr || root1 == nullptr)
        return;
    const btTransform oneToZero = body0->getWorldTransform().inverse() * body1->getWorldTransform();
    const btScalar threshold = result.m_closestPointDistanceThreshold;
    btAlignedObjectArray<btDbvt::sStkNN> stack;
    stack.reserve(btDbvt::DOUBLE_STACKSIZE);
    stack.push_back(btDbvt::sStkNN(root0, root1));
    while (stack.size() > 0)
    {
        const btDbvt::sStkNN at = stack[stack.size() - 1];
        stack.pop_back();
        if (!VolumesMeet(at.a->volume, at.b->volume, oneToZero, threshold))
            continue;
        if (at.a->isinternal() && at.b->isinternal())
        {
            stack.push_back(btDbvt::sStkNN(at.a->childs[0], at.b->childs[0]));
            stack.push_back(btDbvt::sStkNN(at.a->childs[1], at.b->childs[0]));
            stack.push_back(btDbvt::sStkNN(at.a->childs[0], at.b->childs[1]));
            stack.push_back(btDbvt::sStkNN(at.a->childs[1], at.b->childs[1]));
        }
        else if (at.a->isinternal())
        {
            stack.push_back(btDbvt::sStkNN(at.a->childs[0], at.b));
            stack.push_back(btDbvt::sStkNN(at.a->childs[1], at.b));
        }
        else if (at.b->isinternal())
        {
            stack.push_back(btDbvt::sStkNN(at.a, at.b->childs[0]));
            stack.push_back(btDbvt::sStkNN(at.a, at.b->childs[1]));
        }
        else if (!PairLeaves(at.a->dataAsInt, at.b->dataAsInt, body0, body1, info, result))
        {
            // Every later pair of these two actors would be refused alike.
            return;
        }
    }
}

bool CompoundPairs::PairLeaves(int index0, int index1, const btCollisionObjectWrapper* body0,
                               const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                               btManifoldResult& result)
{
    const PlacedChild child0(body0, index0, result.m_closestPointDistanceThreshold);
    const PlacedChild child1(body1, index1, 0.0f);
    switch (ConsiderChildPair(child0.shape, child1.shape))
    {
    case ChildPairVerdict::kOverBudget:
        return false;
    case ChildPairVerdict::kFiltered:
        return true;
    case ChildPairVerdict::kMade:
        break;
    }
    if (!TestAabbAgainstAabb2(child0.low, child0.high, child1.low, child1.high))
        return true;
    btCollisionObjectWrapper wrap0(body0, child0.shape, body0->getCollisionObject(), child0.world, -1, index0);
    btCollisionObjectWrapper wrap1(body1, child1.shape, body1->getCollisionObject(), child1.world, -1, index1);
    btCollisionAlgorithm* algorithm = nullptr;
    const bool closestPoints = result.m_closestPointDistanceThreshold > 0.0f;
    if (closestPoints)
    {
        algorithm = m_dispatcher->findAlgorithm(&wrap0, &wrap1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    }
    else if (btSimplePair* pair = m_Pairs->findPair(index0, index1))
    {
        algorithm = static_cast<btCollisionAlgorithm*>(pair->m_userPointer);
    }
    else
    {
        algorithm = m_dispatcher->findAlgorithm(&wrap0, &wrap1, m_SharedManifold, BT_CONTACT_POINT_ALGORITHMS);
        m_Pairs->addOverlappingPair(index0, index1)->m_userPointer = algorithm;
    }
    const btCollisionObjectWrapper* outer0 = result.getBody0Wrap();
    const btCollisionObjectWrapper* outer1 = result.getBody1Wrap();
    result.setBody0Wrap(&wrap0);
    result.setBody1Wrap(&wrap1);
    result.setShapeIdentifiersA(-1, index0);
    result.setShapeIdentifiersB(-1, index1);
    algorithm->processCollision(&wrap0, &wrap1, info, &result);
    result.setBody0Wrap(outer0);
    result.setBody1Wrap(outer1);
    if (closestPoints)
        FreeAlgorithm(algorithm);
    return true;
}

// Child pairs whose bounds no longer meet lose their algorithms (and their
// manifolds), in the pairs' order, and then leave the cache.
void CompoundPairs::DropPairsApart(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                   btScalar threshold)
{
    std::vector<std::pair<int, int>> apart;
    btSimplePairArray& pairs = m_Pairs->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i)
    {
        if (pairs[i].m_userPointer == nullptr)
            continue;
        const PlacedChild child0(body0, pairs[i].m_indexA, threshold);
        const PlacedChild child1(body1, pairs[i].m_indexB, 0.0f);
        if (TestAabbAgainstAabb2(child0.low, child0.high, child1.low, child1.high))
            continue;
        FreeAlgorithm(static_cast<btCollisionAlgorithm*>(pairs[i].m_userPointer));
        apart.emplace_back(pairs[i].m_indexA, pairs[i].m_indexB);
    }
    for (const std::pair<int, int>& pair : apart)
        m_Pairs->removeOverlappingPair(pair.first, pair.second);
}

struct CompoundPairsMaker final : btCollisionAlgorithmCreateFunc
{
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override
    {
        // The dispatcher's pool holds algorithms up to the size of Bullet's own.
        static_assert(sizeof(CompoundPairs) <= sizeof(btCompoundCompoundCollisionAlgorithm),
                      "fits the dispatcher's pool");
        void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(int(sizeof(CompoundPairs)));
        return new (memory) CompoundPairs(info, body0, body1);
    }
};

} // namespace

void UseKitCompoundPairs(btCollisionDispatcher& dispatcher)
{
    static CompoundPairsMaker s_Maker;
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, &s_Maker);
}

} // namespace physkit
