// The narrowphase of an actor's compound: against another actor's compound,
// the pairs of their children whose bounds meet, walked child tree against
// child tree; against a single shape, the children under its bounds. Each
// child pair has a collision algorithm of its own. These make the same child
// pairs, in the same order and with the same algorithms, as Bullet's own
// compound algorithms, whose contacts and solver order the scenes rely on;
// but their walks end where the step's child pairs run out, the node pairs
// they visit charged alongside the child pairs they make. Bullet's walks
// went on to every overlapping leaf however many were refused: two bodies of
// 3,000 colliders at one place visited nine million pairs a step, and a body
// of 3,000 over as many static boxes as many again.

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btHashedSimplePairCache.h>

#include <map>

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

// Charges the node pairs a walk of child trees visits to the step's child
// pairs, a batch at a time, as the pairs it makes are charged: between the
// actors of the two shapes named (a child of each side), in the order the
// walk's pairs name them. Shapes of no kit actor are not metered.
class NodeVisits
{
public:
    NodeVisits(const btCollisionShape* a, const btCollisionShape* b)
        : m_ShapeA(static_cast<const ShapeImpl*>(a->getUserPointer())),
          m_ShapeB(static_cast<const ShapeImpl*>(b->getUserPointer()))
    {
        if (m_ShapeA != nullptr && m_ShapeB != nullptr && m_ShapeA->actor != nullptr && m_ShapeB->actor != nullptr &&
            m_ShapeA->actor->scene != nullptr)
            m_Meter = &m_ShapeA->actor->scene->childPairMeter;
    }
    ~NodeVisits() { Report(); }
    NodeVisits(const NodeVisits&) = delete;
    NodeVisits& operator=(const NodeVisits&) = delete;

    // False once the step's allowance is spent: the walk ends there.
    bool Count()
    {
        return m_Meter == nullptr || ++m_Unreported < kPerReport || Report();
    }

private:
    static constexpr int kPerReport = 64;

    bool Report()
    {
        const int visits = m_Unreported;
        m_Unreported = 0;
        return m_Meter == nullptr || visits == 0 || m_Meter->ChargeNodes(m_ShapeA->actor, m_ShapeB->actor, visits);
    }

    const ShapeImpl* m_ShapeA;
    const ShapeImpl* m_ShapeB;
    ChildPairMeter* m_Meter = nullptr;
    int m_Unreported = 0;
};

// What both walks share: their child algorithms come from the dispatcher
// with the pair's shared manifold (none at the top), and go back to it.
class ChildAlgorithms : public btActivatingCollisionAlgorithm
{
public:
    ChildAlgorithms(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                    const btCollisionObjectWrapper* body1)
        : btActivatingCollisionAlgorithm(info, body0, body1), m_SharedManifold(info.m_manifold)
    {
    }
    // The kit steps discretely: a compound pair is asked for no time of impact.
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 0.0f;
    }

protected:
    void FreeAlgorithm(btCollisionAlgorithm* algorithm)
    {
        algorithm->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(algorithm);
    }
    // The points of a child pair's manifolds, moved with the two bodies:
    // those that no longer hold leave before the walk adds new ones.
    static void RefreshContactPoints(btCollisionAlgorithm& child, btManifoldResult& result)
    {
        btManifoldArray manifolds;
        child.getAllContactManifolds(manifolds);
        for (int m = 0; m < manifolds.size(); ++m)
        {
            if (manifolds[m]->getNumContacts() == 0)
                continue;
            result.setPersistentManifold(manifolds[m]);
            result.refreshContactPoints();
            result.setPersistentManifold(nullptr);
        }
    }

    btPersistentManifold* m_SharedManifold;
};

class CompoundPairs final : public ChildAlgorithms
{
public:
    CompoundPairs(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                  const btCollisionObjectWrapper* body1)
        : ChildAlgorithms(info, body0, body1), m_Revision0(CompoundOf(body0).getUpdateRevision()),
          m_Revision1(CompoundOf(body1).getUpdateRevision())
    {
    }
    ~CompoundPairs() override { RemoveChildAlgorithms(); }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        btSimplePairArray& pairs = m_Pairs->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i)
            if (pairs[i].m_userPointer != nullptr)
                static_cast<btCollisionAlgorithm*>(pairs[i].m_userPointer)->getAllContactManifolds(manifolds);
    }

private:
    void RemoveChildAlgorithms();
    // The pairs held from earlier steps, charged first (in their order) and
    // refreshed; those past the step's budget or now refused by the filter go.
    void ChargeHeldPairs(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                         btManifoldResult& result);
    void WalkChildTrees(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult& result);
    // A leaf pair the walk met: false when no further pair may be made.
    bool PairLeaves(int index0, int index1, const btCollisionObjectWrapper* body0,
                    const btCollisionObjectWrapper* body1, const btDispatcherInfo& info, btManifoldResult& result);
    void DropPairsApart(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        btScalar threshold);
    // A child pair's algorithm and its manifold, when the pair holds one.
    void ForgetPair(int index0, int index1);

    std::unique_ptr<btHashedSimplePairCache> m_Pairs = std::make_unique<btHashedSimplePairCache>();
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
    ChargeHeldPairs(body0, body1, *result);
    WalkChildTrees(body0, body1, info, *result);
    DropPairsApart(body0, body1, result->m_closestPointDistanceThreshold);
    if (m_Pairs->getNumOverlappingPairs() > 0)
        NoteChildPairsHeld(compound0.getChildShape(0), m_Pairs->getNumOverlappingPairs());
}

void CompoundPairs::ChargeHeldPairs(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                    btManifoldResult& result)
{
    std::vector<std::pair<int, int>> over;
    btSimplePairArray& pairs = m_Pairs->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i)
    {
        auto* algorithm = static_cast<btCollisionAlgorithm*>(pairs[i].m_userPointer);
        if (algorithm == nullptr)
            continue;
        const ChildPairVerdict verdict = ConsiderChildPair(CompoundOf(body0).getChildShape(pairs[i].m_indexA),
                                                           CompoundOf(body1).getChildShape(pairs[i].m_indexB));
        // Past the budget, or refused by the filter now (an ignored pair, a
        // group changed): its contacts would go on holding the bodies apart.
        if (verdict != ChildPairVerdict::kMade)
        {
            FreeAlgorithm(algorithm);
            over.emplace_back(pairs[i].m_indexA, pairs[i].m_indexB);
            continue;
        }
        RefreshContactPoints(*algorithm, result);
    }
    for (const std::pair<int, int>& pair : over)
        m_Pairs->removeOverlappingPair(pair.first, pair.second);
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
    NodeVisits visits(CompoundOf(body0).getChildShape(0), CompoundOf(body1).getChildShape(0));
    while (stack.size() > 0)
    {
        if (!visits.Count())
            return;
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
    const bool closestPoints = result.m_closestPointDistanceThreshold > 0.0f;
    btSimplePair* held = closestPoints ? nullptr : m_Pairs->findPair(index0, index1);
    // A pair over budget ends the walk; one the filter refuses is passed by
    // (or ends the walk, once the step's refused visits are spent), and
    // loses what it made while the filter let it be.
    const ChildPairVerdict verdict = ConsiderChildPair(child0.shape, child1.shape, held != nullptr);
    if (IsFiltered(verdict))
        ForgetPair(index0, index1);
    if (verdict != ChildPairVerdict::kMade)
        return verdict == ChildPairVerdict::kFiltered;
    if (!TestAabbAgainstAabb2(child0.low, child0.high, child1.low, child1.high))
        return true;
    btCollisionObjectWrapper wrap0(body0, child0.shape, body0->getCollisionObject(), child0.world, -1, index0);
    btCollisionObjectWrapper wrap1(body1, child1.shape, body1->getCollisionObject(), child1.world, -1, index1);
    btCollisionAlgorithm* algorithm = nullptr;
    if (closestPoints)
    {
        algorithm = m_dispatcher->findAlgorithm(&wrap0, &wrap1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    }
    else if (held != nullptr)
    {
        algorithm = static_cast<btCollisionAlgorithm*>(held->m_userPointer);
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

// An ignored pair or a group changed while two colliders touch refuses a
// pair made before: its contacts would go on holding the bodies apart.
void CompoundPairs::ForgetPair(int index0, int index1)
{
    btSimplePair* pair = m_Pairs->findPair(index0, index1);
    if (pair == nullptr)
        return;
    if (pair->m_userPointer != nullptr)
        FreeAlgorithm(static_cast<btCollisionAlgorithm*>(pair->m_userPointer));
    m_Pairs->removeOverlappingPair(index0, index1);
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

// A compound against a single shape (either side): the children under the
// shape's bounds, each with its algorithm, held by child index so that a
// pair costs what it touches rather than the compound's children.
class CompoundAgainstShape final : public ChildAlgorithms
{
public:
    CompoundAgainstShape(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                         const btCollisionObjectWrapper* body1, bool swapped)
        : ChildAlgorithms(info, body0, body1), m_Swapped(swapped),
          m_Revision(CompoundOf(swapped ? body1 : body0).getUpdateRevision())
    {
    }
    ~CompoundAgainstShape() override { RemoveChildAlgorithms(); }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        for (const auto& child : m_Children)
            child.second->getAllContactManifolds(manifolds);
    }

private:
    void RemoveChildAlgorithms()
    {
        for (const auto& child : m_Children)
            FreeAlgorithm(child.second);
        m_Children.clear();
    }
    // The children held from earlier steps, charged first (in child order)
    // and refreshed; those past the step's budget or now refused by the filter go.
    void ChargeHeldChildren(const btCollisionObjectWrapper* compound, const btCollisionObjectWrapper* other,
                            btManifoldResult& result);
    // A child's algorithm and its manifold, when it holds one: as
    // CompoundPairs::ForgetPair, for a child the filter now refuses.
    void ForgetChild(int index)
    {
        const auto held = m_Children.find(index);
        if (held == m_Children.end())
            return;
        FreeAlgorithm(held->second);
        m_Children.erase(held);
    }
    // A child under the shape's bounds: false when no further pair may be made.
    bool PairChild(int index, const btCollisionObjectWrapper* compound, const btCollisionObjectWrapper* other,
                   const btDispatcherInfo& info, btManifoldResult& result);
    void DropChildrenApart(const btCollisionObjectWrapper* compound, const btCollisionObjectWrapper* other);

    bool m_Swapped;
    int m_Revision;
    // In child order: the algorithms leave in it, and their manifolds with
    // them, as the solver's order of manifolds always had it.
    std::map<int, btCollisionAlgorithm*> m_Children;
};

void CompoundAgainstShape::processCollision(const btCollisionObjectWrapper* body0,
                                            const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                                            btManifoldResult* result)
{
    const btCollisionObjectWrapper* compound = m_Swapped ? body1 : body0;
    const btCollisionObjectWrapper* other = m_Swapped ? body0 : body1;
    const btCompoundShape& shape = CompoundOf(compound);
    if (shape.getUpdateRevision() != m_Revision)
    {
        RemoveChildAlgorithms();
        m_Revision = shape.getUpdateRevision();
    }
    // The kit settles every compound's tree before a step.
    const btDbvt* tree = shape.getDynamicAabbTree();
    if (shape.getNumChildShapes() == 0 || tree == nullptr || tree->m_root == nullptr)
        return;
    ChargeHeldChildren(compound, other, *result);

    btVector3 low, high;
    const btTransform otherInCompound = compound->getWorldTransform().inverse() * other->getWorldTransform();
    other->getCollisionShape()->getAabb(otherInCompound, low, high);
    const btScalar grow = result->m_closestPointDistanceThreshold;
    const btVector3 growth(grow, grow, grow);
    const btDbvtVolume bounds = btDbvtVolume::FromMM(low - growth, high + growth);
    btAlignedObjectArray<const btDbvtNode*> stack;
    stack.reserve(btDbvt::SIMPLE_STACKSIZE);
    stack.push_back(tree->m_root);
    NodeVisits visits(other->getCollisionShape(), shape.getChildShape(0));
    while (stack.size() > 0 && visits.Count())
    {
        const btDbvtNode* node = stack[stack.size() - 1];
        stack.pop_back();
        if (!Intersect(node->volume, bounds))
            continue;
        if (node->isinternal())
        {
            stack.push_back(node->childs[0]);
            stack.push_back(node->childs[1]);
        }
        else if (!PairChild(node->dataAsInt, compound, other, info, *result))
        {
            // Every later child of this pair would be refused alike.
            break;
        }
    }
    DropChildrenApart(compound, other);
    if (!m_Children.empty())
        NoteChildPairsHeld(shape.getChildShape(0), int64_t(m_Children.size()));
}

void CompoundAgainstShape::ChargeHeldChildren(const btCollisionObjectWrapper* compound,
                                              const btCollisionObjectWrapper* other, btManifoldResult& result)
{
    for (auto child = m_Children.begin(); child != m_Children.end();)
    {
        const btCollisionShape* childShape = CompoundOf(compound).getChildShape(child->first);
        if (ConsiderChildPair(other->getCollisionShape(), childShape) != ChildPairVerdict::kMade)
        {
            FreeAlgorithm(child->second);
            child = m_Children.erase(child);
            continue;
        }
        RefreshContactPoints(*child->second, result);
        ++child;
    }
}

bool CompoundAgainstShape::PairChild(int index, const btCollisionObjectWrapper* compound,
                                     const btCollisionObjectWrapper* other, const btDispatcherInfo& info,
                                     btManifoldResult& result)
{
    const btScalar threshold = result.m_closestPointDistanceThreshold;
    const bool closestPoints = threshold > 0.0f;
    const auto held = closestPoints ? m_Children.end() : m_Children.find(index);
    const btCollisionShape* childShape = CompoundOf(compound).getChildShape(index);
    const ChildPairVerdict verdict =
        ConsiderChildPair(other->getCollisionShape(), childShape, held != m_Children.end());
    if (IsFiltered(verdict))
        ForgetChild(index);
    if (verdict != ChildPairVerdict::kMade)
        return verdict == ChildPairVerdict::kFiltered;
    const PlacedChild child(compound, index, threshold);
    btVector3 otherLow, otherHigh;
    other->getCollisionShape()->getAabb(other->getWorldTransform(), otherLow, otherHigh);
    if (!TestAabbAgainstAabb2(child.low, child.high, otherLow, otherHigh))
        return true;
    btCollisionObjectWrapper wrap(compound, child.shape, compound->getCollisionObject(), child.world, -1, index);
    btCollisionAlgorithm* algorithm = nullptr;
    if (closestPoints)
    {
        algorithm = m_dispatcher->findAlgorithm(&wrap, other, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    }
    else
    {
        if (held == m_Children.end())
        {
            algorithm = m_dispatcher->findAlgorithm(&wrap, other, m_SharedManifold, BT_CONTACT_POINT_ALGORITHMS);
            if (algorithm == nullptr)
                return true;
            m_Children.emplace(index, algorithm);
        }
        else
        {
            algorithm = held->second;
        }
    }
    // The result names the child in the compound's place, on its side.
    const bool compoundFirst = result.getBody0Internal() == compound->getCollisionObject();
    const btCollisionObjectWrapper* outer = compoundFirst ? result.getBody0Wrap() : result.getBody1Wrap();
    if (compoundFirst)
    {
        result.setBody0Wrap(&wrap);
        result.setShapeIdentifiersA(-1, index);
    }
    else
    {
        result.setBody1Wrap(&wrap);
        result.setShapeIdentifiersB(-1, index);
    }
    algorithm->processCollision(&wrap, other, info, &result);
    if (compoundFirst)
        result.setBody0Wrap(outer);
    else
        result.setBody1Wrap(outer);
    if (closestPoints)
        FreeAlgorithm(algorithm);
    return true;
}

void CompoundAgainstShape::DropChildrenApart(const btCollisionObjectWrapper* compound,
                                             const btCollisionObjectWrapper* other)
{
    btVector3 otherLow, otherHigh;
    other->getCollisionShape()->getAabb(other->getWorldTransform(), otherLow, otherHigh);
    for (auto child = m_Children.begin(); child != m_Children.end();)
    {
        const PlacedChild placed(compound, child->first, 0.0f);
        if (TestAabbAgainstAabb2(placed.low, placed.high, otherLow, otherHigh))
        {
            ++child;
            continue;
        }
        FreeAlgorithm(child->second);
        child = m_Children.erase(child);
    }
}

// The dispatcher's pool holds algorithms up to the size of Bullet's largest.
static_assert(sizeof(CompoundPairs) <= sizeof(btCompoundCompoundCollisionAlgorithm), "fits the dispatcher's pool");
static_assert(sizeof(CompoundAgainstShape) <= sizeof(btCompoundCompoundCollisionAlgorithm),
              "fits the dispatcher's pool");

struct CompoundPairsMaker final : btCollisionAlgorithmCreateFunc
{
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override
    {
        void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(int(sizeof(CompoundPairs)));
        return new (memory) CompoundPairs(info, body0, body1);
    }
};

struct CompoundAgainstShapeMaker final : btCollisionAlgorithmCreateFunc
{
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override
    {
        void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(int(sizeof(CompoundAgainstShape)));
        return new (memory) CompoundAgainstShape(info, body0, body1, m_swapped);
    }
};

} // namespace

void UseKitCompoundPairs(btCollisionDispatcher& dispatcher)
{
    static CompoundPairsMaker s_Pairs;
    static CompoundAgainstShapeMaker s_CompoundFirst;
    static CompoundAgainstShapeMaker s_CompoundSecond;
    s_CompoundSecond.m_swapped = true;
    for (int other = 0; other < MAX_BROADPHASE_COLLISION_TYPES; ++other)
    {
        if (other == COMPOUND_SHAPE_PROXYTYPE)
            continue;
        dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, other, &s_CompoundFirst);
        dispatcher.registerCollisionCreateFunc(other, COMPOUND_SHAPE_PROXYTYPE, &s_CompoundSecond);
    }
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE, &s_Pairs);
}

} // namespace physkit
