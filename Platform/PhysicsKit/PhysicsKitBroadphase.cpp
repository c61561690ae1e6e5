#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <set>
#include <numeric>
#include <utility>

namespace physkit
{

void TurnTiesAside(btDbvtNode* insertedLeaf)
{
    for (btDbvtNode* node = insertedLeaf->parent; node != nullptr; node = node->parent)
        std::swap(node->childs[0], node->childs[1]);
}

bool KitCompoundShape::TakeDownTree()
{
    if (m_dynamicAabbTree == nullptr)
        return false;
    m_dynamicAabbTree->~btDbvt();
    btAlignedFree(m_dynamicAabbTree);
    m_dynamicAabbTree = nullptr;
    for (int i = 0; i < m_children.size(); ++i)
        m_children[i].m_node = nullptr;
    return true;
}

void KitCompoundShape::BuildTree()
{
    if (m_dynamicAabbTree != nullptr)
        return;
    m_dynamicAabbTree = new (btAlignedAlloc(sizeof(btDbvt), 16)) btDbvt();
    InScatteredOrder(size_t(m_children.size()),
                     [this](size_t index)
                     {
                         btCompoundShapeChild& child = m_children[int(index)];
                         btVector3 low, high;
                         child.m_childShape->getAabb(child.m_transform, low, high);
                         child.m_node = m_dynamicAabbTree->insert(btDbvtVolume::FromMM(low, high),
                                                                  reinterpret_cast<void*>(index));
                         TurnTiesAside(child.m_node);
                     });
}

namespace
{

bool IsStaticClient(const void* clientObject)
{
    return clientObject != nullptr && static_cast<const btCollisionObject*>(clientObject)->isStaticObject();
}

// Offers the pair cache each moving leaf that a fixed proxy's bounds meet
// (the cache asks the kit's filter), as Bullet's own tree collider does.
struct MovingLeafPairer final : btDbvt::ICollide
{
    MovingLeafPairer(btDbvtBroadphase& broadphase, btDbvtProxy& proxy) : m_Broadphase(broadphase), m_Proxy(proxy) {}

    void Process(const btDbvtNode* leaf) override
    {
        btDbvtProxy* a = &m_Proxy;
        btDbvtProxy* b = static_cast<btDbvtProxy*>(leaf->data);
        if (a == b)
            return;
        if (a->m_uniqueId > b->m_uniqueId)
            std::swap(a, b);
        m_Broadphase.m_paircache->addOverlappingPair(a, b);
        ++m_Broadphase.m_newpairs;
    }

    btDbvtBroadphase& m_Broadphase;
    btDbvtProxy& m_Proxy;
};

bool SameVolume(const btDbvtVolume& a, const btDbvtVolume& b)
{
    return a.Mins() == b.Mins() && a.Maxs() == b.Maxs();
}

} // namespace

btBroadphasePair* KitPairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b)
{
    if (getNumOverlappingPairs() >= GetAllowance() && findPair(a, b) == nullptr && needsBroadphaseCollision(a, b))
    {
        if (m_Refused++ == 0)
            KIT_ERROR(kErrorInvalidOperation,
                      "Physics pair budget exceeded: more objects overlap than a scene of this many holds (some "
                      "lie piled at one point); the pairs past it do not touch");
        return nullptr;
    }
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (pair != nullptr && getNumOverlappingPairs() != before)
    {
        m_Partners[a].insert(b);
        m_Partners[b].insert(a);
    }
    return pair;
}

void* KitPairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher)
{
    if (findPair(a, b) == nullptr)
        return nullptr;
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}})
    {
        const auto partners = m_Partners.find(from);
        if (partners == m_Partners.end())
            continue;
        partners->second.erase(to);
        if (partners->second.empty())
            m_Partners.erase(partners);
    }
    return btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
}

std::vector<int> KitPairCache::PlacesOfPairs(btBroadphaseProxy* proxy)
{
    std::vector<int> places;
    const auto partners = m_Partners.find(proxy);
    if (partners == m_Partners.end())
        return places;
    const btBroadphasePair* first = &getOverlappingPairArray()[0];
    for (btBroadphaseProxy* partner : partners->second)
        places.push_back(int(findPair(proxy, partner) - first));
    std::sort(places.begin(), places.end());
    return places;
}

void KitPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    for (int place : PlacesOfPairs(proxy))
        cleanOverlappingPair(getOverlappingPairArray()[place], dispatcher);
}

// Bullet's walk removes the first pair of the proxy in the array, the last
// pair taking its place, and goes on from there: always the lowest place.
void KitPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    const std::vector<int> sorted = PlacesOfPairs(proxy);
    std::set<int> places(sorted.begin(), sorted.end());
    while (!places.empty())
    {
        const int place = *places.begin();
        places.erase(places.begin());
        const int last = getNumOverlappingPairs() - 1;
        const btBroadphasePair pair = getOverlappingPairArray()[place];
        removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
        if (last != place && places.erase(last) != 0)
            places.insert(place);
    }
}

KitBroadphase::KitBroadphase()
    : btDbvtBroadphase(new (btAlignedAlloc(sizeof(KitPairCache), 16)) KitPairCache()),
      m_Pairs(static_cast<KitPairCache*>(m_paircache))
{
    m_releasepaircache = true;
}

btBroadphaseProxy* KitBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int /*shapeType*/,
                                              void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                              btDispatcher* /*dispatcher*/)
{
    // As Bullet makes one, but waiting for its leaf (and its stage and pairs).
    btDbvtProxy* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16))
        btDbvtProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    proxy->m_uniqueId = ++m_gid;
    proxy->leaf = nullptr;
    m_Pairs->CountProxy(1);
    m_WaitingIndex[proxy] = m_Waiting.size();
    m_Waiting.push_back(proxy);
    return proxy;
}

void KitBroadphase::destroyProxy(btBroadphaseProxy* absProxy, btDispatcher* dispatcher)
{
    btDbvtProxy* proxy = static_cast<btDbvtProxy*>(absProxy);
    m_Pairs->CountProxy(-1);
    const auto waiting = m_WaitingIndex.find(proxy);
    if (waiting == m_WaitingIndex.end())
    {
        btDbvtBroadphase::destroyProxy(absProxy, dispatcher);
        return;
    }
    // Never in the tree: it has no pairs. The last waiting one takes its place.
    btDbvtProxy* last = m_Waiting.back();
    m_Waiting[waiting->second] = last;
    m_WaitingIndex[last] = waiting->second;
    m_Waiting.pop_back();
    m_WaitingIndex.erase(proxy);
    btAlignedFree(proxy);
}

void KitBroadphase::setAabb(btBroadphaseProxy* absProxy, const btVector3& aabbMin, const btVector3& aabbMax,
                            btDispatcher* dispatcher)
{
    btDbvtProxy* proxy = static_cast<btDbvtProxy*>(absProxy);
    if (proxy->leaf == nullptr)
    {
        proxy->m_aabbMin = aabbMin;
        proxy->m_aabbMax = aabbMax;
        return;
    }
    JoinWaiting();
    if (proxy->stage != STAGECOUNT || !IsStaticClient(proxy->m_clientObject))
    {
        btDbvtBroadphase::setAabb(absProxy, aabbMin, aabbMax, dispatcher);
        return;
    }
    btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    if (SameVolume(volume, proxy->leaf->volume))
        return;
    m_sets[FIXED_SET].update(proxy->leaf, volume);
    TurnTiesAside(proxy->leaf);
    // Pairs it no longer meets are dropped by the step's clean-up.
    m_needcleanup = true;
    PairWithMovingSet(proxy);
}

void KitBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                            const btVector3& aabbMin, const btVector3& aabbMax)
{
    JoinWaiting();
    btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
}

void KitBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback)
{
    JoinWaiting();
    btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
}

void KitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher)
{
    JoinWaiting();
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void KitBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const
{
    JoinWaiting();
    btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
}

void KitBroadphase::resetPool(btDispatcher* dispatcher)
{
    JoinWaiting();
    btDbvtBroadphase::resetPool(dispatcher);
}

void KitBroadphase::PairIfMeeting(btBroadphaseProxy* absA, btBroadphaseProxy* absB)
{
    btDbvtProxy* a = static_cast<btDbvtProxy*>(absA);
    btDbvtProxy* b = static_cast<btDbvtProxy*>(absB);
    // One still waiting finds its pairs when it joins.
    if (a->leaf == nullptr || b->leaf == nullptr || !Intersect(a->leaf->volume, b->leaf->volume))
        return;
    if (a->m_uniqueId > b->m_uniqueId)
        std::swap(a, b);
    m_paircache->addOverlappingPair(a, b);
    ++m_newpairs;
}

void KitBroadphase::Unpair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher)
{
    m_paircache->removeOverlappingPair(a, b, dispatcher);
}

// The waiting proxies join in a scattered order, so that a row stored in
// order does not join as one.
void KitBroadphase::JoinWaiting() const
{
    if (m_Waiting.empty())
        return;
    KitBroadphase& self = const_cast<KitBroadphase&>(*this);
    InScatteredOrder(m_Waiting.size(),
                     [&](size_t at)
                     {
                         btDbvtProxy* proxy = m_Waiting[at];
                         if (IsStaticClient(proxy->m_clientObject))
                             self.JoinFixedSet(proxy);
                         else
                             self.JoinMovingSet(proxy);
                     });
    m_Waiting.clear();
    m_WaitingIndex.clear();
}

void KitBroadphase::JoinFixedSet(btDbvtProxy* proxy)
{
    InsertLeaf(proxy, FIXED_SET, STAGECOUNT);
    PairWithMovingSet(proxy);
}

// Where Bullet's own createProxy puts a new proxy, searching both sets.
void KitBroadphase::JoinMovingSet(btDbvtProxy* proxy)
{
    InsertLeaf(proxy, DYNAMIC_SET, m_stageCurrent);
    if (m_deferedcollide)
        return;
    PairWithMovingSet(proxy);
    MovingLeafPairer pairer(*this, *proxy);
    m_sets[FIXED_SET].collideTV(m_sets[FIXED_SET].m_root, proxy->leaf->volume, pairer);
}

void KitBroadphase::InsertLeaf(btDbvtProxy* proxy, int set, int stage)
{
    proxy->leaf = m_sets[set].insert(btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax), proxy);
    TurnTiesAside(proxy->leaf);
    proxy->stage = stage;
    btDbvtProxy*& stageList = m_stageRoots[stage];
    proxy->links[0] = nullptr;
    proxy->links[1] = stageList;
    if (stageList != nullptr)
        stageList->links[0] = proxy;
    stageList = proxy;
}

void KitBroadphase::PairWithMovingSet(btDbvtProxy* proxy)
{
    MovingLeafPairer pairer(*this, *proxy);
    m_sets[DYNAMIC_SET].collideTV(m_sets[DYNAMIC_SET].m_root, proxy->leaf->volume, pairer);
}

} // namespace physkit
