#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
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

// A body of no collider: the kit's empty compound.
bool MeetsNothing(const void* clientObject)
{
    if (clientObject == nullptr)
        return false;
    const btCollisionShape* shape = static_cast<const btCollisionObject*>(clientObject)->getCollisionShape();
    return shape != nullptr && shape->isCompound() &&
           static_cast<const btCompoundShape*>(shape)->getNumChildShapes() == 0;
}

bool SameVolume(const btDbvtVolume& a, const btDbvtVolume& b)
{
    return a.Mins() == b.Mins() && a.Maxs() == b.Maxs();
}

} // namespace

btBroadphasePair* KitPairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b)
{
    const bool bothInPile = IsPileMember(a) && IsPileMember(b);
    btBroadphaseProxy* full = !bothInPile ? nullptr : HasSpentPileShare(a) ? a : HasSpentPileShare(b) ? b : nullptr;
    if (full != nullptr && findPair(a, b) == nullptr && needsBroadphaseCollision(a, b))
    {
        if (m_Refused++ == 0)
            ReportPileRefused(*full);
        return nullptr;
    }
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (pair != nullptr && getNumOverlappingPairs() != before)
    {
        m_Partners[a].insert(b);
        m_Partners[b].insert(a);
        if (bothInPile)
        {
            m_PilePartners[a].insert(b);
            m_PilePartners[b].insert(a);
        }
    }
    return pair;
}

void KitPairCache::SetPileMember(const btBroadphaseProxy* proxy, bool member)
{
    if (member)
        m_PileMembers.insert(proxy);
    else
        m_PileMembers.erase(proxy);
}

bool KitPairCache::IsPileMember(const btBroadphaseProxy* proxy) const
{
    return m_PileMembers.count(proxy) != 0 || PartnerCount(m_Partners, proxy) >= size_t(kPileOverlaps);
}

// A fixed proxy's pile pairs are each charged to the moving member of the
// pair: a floor under a pile still meets a platform elsewhere.
bool KitPairCache::HasSpentPileShare(const btBroadphaseProxy* proxy) const
{
    return !IsStaticClient(proxy->m_clientObject) && PartnerCount(m_PilePartners, proxy) >= size_t(kPairsInPile);
}

size_t KitPairCache::PartnerCount(const PartnerSets& sets, const btBroadphaseProxy* proxy)
{
    const auto partners = sets.find(proxy);
    return partners == sets.end() ? 0 : partners->second.size();
}

void KitPairCache::ReportPileRefused(const btBroadphaseProxy& member) const
{
    const btVector3 at = (member.m_aabbMin + member.m_aabbMax) * btScalar(0.5);
    char message[320];
    std::snprintf(message, sizeof message,
                  "Physics pair budget exceeded: more than %d objects overlap one moving object near (%g, %g, %g), a "
                  "pile; objects in a pile touch at most %d others each, the pairs past that do not touch",
                  kPileOverlaps, double(at.x()), double(at.y()), double(at.z()), kPairsInPile);
    KIT_ERROR(kErrorInvalidOperation, message);
}

void* KitPairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher)
{
    if (findPair(a, b) == nullptr)
        return nullptr;
    for (PartnerSets* sets : {&m_Partners, &m_PilePartners})
        for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}})
        {
            const auto partners = sets->find(from);
            if (partners == sets->end())
                continue;
            partners->second.erase(to);
            if (partners->second.empty())
                sets->erase(partners);
        }
    return btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
}

// Last place first: the last pair moving into a place freed is never one
// still to be dropped, so the pairs left keep the order they had.
template <class Drop>
void KitPairCache::DropPairsWhere(btBroadphaseProxy* proxy, btDispatcher* dispatcher, Drop drop)
{
    const std::vector<int> places = PlacesOfPairs(proxy);
    for (auto place = places.rbegin(); place != places.rend(); ++place)
    {
        const btBroadphasePair pair = getOverlappingPairArray()[*place];
        if (drop(pair))
            removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, dispatcher);
    }
}

void KitPairCache::DropRefusedPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    DropPairsWhere(proxy, dispatcher,
                   [this](const btBroadphasePair& pair) { return !needsBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1); });
}

void KitPairCache::DropPairsApart(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    DropPairsWhere(proxy, dispatcher, [](const btBroadphasePair& pair) {
        const btDbvtNode* a = static_cast<const btDbvtProxy*>(pair.m_pProxy0)->leaf;
        const btDbvtNode* b = static_cast<const btDbvtProxy*>(pair.m_pProxy1)->leaf;
        return a != nullptr && b != nullptr && !Intersect(a->volume, b->volume);
    });
}

void KitPairCache::ForgetContactPointsOf(const btBroadphaseProxy* proxy)
{
    // Bullet's look-up takes the proxy as changeable; it changes nothing.
    btBroadphaseProxy* own = const_cast<btBroadphaseProxy*>(proxy);
    const auto partners = m_Partners.find(proxy);
    if (partners == m_Partners.end())
        return;
    btManifoldArray manifolds;
    for (btBroadphaseProxy* partner : partners->second)
    {
        const btBroadphasePair* pair = findPair(own, partner);
        if (pair == nullptr || pair->m_algorithm == nullptr)
            continue;
        manifolds.resize(0);
        pair->m_algorithm->getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i)
            manifolds[i]->clearManifold();
    }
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
    Wait(proxy);
    return proxy;
}

void KitBroadphase::Wait(btDbvtProxy* proxy) const
{
    m_WaitingIndex[proxy] = m_Waiting.size();
    m_Waiting.push_back(proxy);
}

void KitBroadphase::destroyProxy(btBroadphaseProxy* absProxy, btDispatcher* dispatcher)
{
    btDbvtProxy* proxy = static_cast<btDbvtProxy*>(absProxy);
    m_Pairs->SetPileMember(proxy, false);
    ForgetOwed(proxy);
    if (m_Bare.erase(proxy) != 0)
    {
        // Out of the tree: it has no pairs.
        btAlignedFree(proxy);
        return;
    }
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
        JoinIfClothed(proxy);
        return;
    }
    if (MeetsNothing(proxy->m_clientObject))
    {
        proxy->m_aabbMin = aabbMin;
        proxy->m_aabbMax = aabbMax;
        LeaveBare(proxy, dispatcher);
        return;
    }
    JoinWaiting();
    if (proxy->stage != STAGECOUNT || !IsStaticClient(proxy->m_clientObject))
    {
        SetMovingAabb(proxy, aabbMin, aabbMax, dispatcher);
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
    SearchMovedOrOwe(proxy);
}

// Bullet moves the leaf (and tells whether it left its margin by asking for
// the step's clean-up); its own walk for the new pairs is deferred, and the
// kit's bounded walk takes its place, over the same sets in the same order.
void KitBroadphase::SetMovingAabb(btDbvtProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                  btDispatcher* dispatcher)
{
    const bool cleanupOwed = m_needcleanup;
    m_needcleanup = false;
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = false;
    const bool leftItsMargin = m_needcleanup;
    m_needcleanup = cleanupOwed || leftItsMargin;
    if (leftItsMargin)
        SearchMovedOrOwe(proxy);
}

void KitBroadphase::JoinIfClothed(btDbvtProxy* proxy)
{
    if (!MeetsNothing(proxy->m_clientObject) && m_Bare.erase(proxy) != 0)
        Wait(proxy);
}

// As Bullet's destroyProxy takes a leaf out, the proxy kept.
void KitBroadphase::LeaveBare(btDbvtProxy* proxy, btDispatcher* dispatcher)
{
    m_Pairs->SetPileMember(proxy, false);
    ForgetOwed(proxy);
    m_sets[proxy->stage == STAGECOUNT ? FIXED_SET : DYNAMIC_SET].remove(proxy->leaf);
    btDbvtProxy*& stageList = m_stageRoots[proxy->stage];
    if (proxy->links[0] != nullptr)
        proxy->links[0]->links[1] = proxy->links[1];
    else
        stageList = proxy->links[1];
    if (proxy->links[1] != nullptr)
        proxy->links[1]->links[0] = proxy->links[0];
    proxy->links[0] = proxy->links[1] = nullptr;
    proxy->leaf = nullptr;
    m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
    m_needcleanup = true;
    m_Bare.insert(proxy);
}

bool KitBroadphase::InFixedSet(const btDbvtProxy& proxy)
{
    return proxy.stage == STAGECOUNT && IsStaticClient(proxy.m_clientObject);
}

// A fixed object never pairs with another (as when it joins); a moving one
// searches the sets in the order of Bullet's update.
void KitBroadphase::SearchMoved(btDbvtProxy* proxy)
{
    if (InFixedSet(*proxy))
        PairWithSets(proxy, {DYNAMIC_SET});
    else
        PairWithSets(proxy, {FIXED_SET, DYNAMIC_SET});
}

void KitBroadphase::SearchMovedOrOwe(btDbvtProxy* proxy)
{
    if (proxy == m_Placing)
        Owe(*proxy, kOwesSearch);
    else
        SearchMoved(proxy);
}

void PathDepth::Clear()
{
    m_Total = 0;
    m_Listed.clear();
    m_Mapped = false;
    m_DepthFrom.clear();
    m_Most = 0;
}

bool PathDepth::Fits(btScalar enter, btScalar leave, int count)
{
    if (m_Total + count <= m_Limit)
        return true;
    Map();
    return MostWithin(enter, End(leave)) + count <= m_Limit;
}

bool PathDepth::FullWithin(btScalar enter, btScalar leave, int limit)
{
    if (m_Total < limit)
        return false;
    Map();
    const btScalar end = End(leave);
    auto at = m_DepthFrom.upper_bound(enter);
    if (at == m_DepthFrom.begin() || std::prev(at)->second < limit)
        return false;
    for (; at != m_DepthFrom.end() && at->first < end; ++at)
        if (at->second < limit)
            return false;
    return true;
}

void PathDepth::Add(btScalar enter, btScalar leave, int count)
{
    m_Total += count;
    const Counted counted{enter, End(leave), count};
    if (!m_Mapped && m_Total <= m_Limit)
    {
        m_Listed.push_back(counted);
        return;
    }
    Map();
    AddToMap(counted);
}

int PathDepth::Most()
{
    if (m_Mapped)
        return m_Most;
    // Ends sort before starts at one point: the stretches are half open.
    m_Ends.clear();
    for (const Counted& counted : m_Listed)
    {
        m_Ends.emplace_back(counted.enter, counted.count);
        m_Ends.emplace_back(counted.end, -counted.count);
    }
    std::sort(m_Ends.begin(), m_Ends.end());
    int depth = 0, most = 0;
    for (const auto& [point, change] : m_Ends)
        most = std::max(most, depth += change);
    return most;
}

btScalar PathDepth::End(btScalar leave)
{
    return std::nextafter(leave, std::numeric_limits<btScalar>::infinity());
}

void PathDepth::Map()
{
    if (m_Mapped)
        return;
    m_Mapped = true;
    for (const Counted& counted : m_Listed)
        AddToMap(counted);
    m_Listed.clear();
}

void PathDepth::AddToMap(const Counted& counted)
{
    // Keys at both ends, each holding the depth that was there.
    for (btScalar point : {counted.enter, counted.end})
    {
        const auto at = m_DepthFrom.lower_bound(point);
        if (at == m_DepthFrom.end() || at->first != point)
            m_DepthFrom.emplace_hint(at, point, at == m_DepthFrom.begin() ? 0 : std::prev(at)->second);
    }
    for (auto at = m_DepthFrom.find(counted.enter); at->first < counted.end; ++at)
        m_Most = std::max(m_Most, at->second += counted.count);
}

int PathDepth::MostWithin(btScalar enter, btScalar end) const
{
    auto at = m_DepthFrom.upper_bound(enter);
    int most = at == m_DepthFrom.begin() ? 0 : std::prev(at)->second;
    for (; at != m_DepthFrom.end() && at->first < end; ++at)
        most = std::max(most, at->second);
    return most;
}

// Bullet's walk of a query (a ray, or a shape swept along one, whose bounds
// about its start are aabbMin..aabbMax) handed every leaf on its path to
// the narrowphase: a query from inside a pile, or through one, met every
// member, so piled controllers each moving cost the square of their count.
// This walk goes Bullet's way (the moving set, then the fixed one, each the
// second child first) and counts, for each point of the path, the objects
// handed on whose bounds lie there, one count for both sets. A leaf at a
// point already held by a pile's count (kPileOverlaps) is cut, with one
// error a scene; so is a part of the tree all of whose path is held so. What lies elsewhere along the
// path, before or beyond the pile, is met whatever its count: an honest
// query meets a few objects at any one point (the ground, a wall, a
// neighbour). A large object across a pile (the floor under it) reaches
// where the pile does not: a few such are met past the pile's count.
void KitBroadphase::rayTest(const btVector3& rayFrom, const btVector3& /*rayTo*/, btBroadphaseRayCallback& rayCallback,
                            const btVector3& aabbMin, const btVector3& aabbMax)
{
    JoinWaiting();
    // One count along the path for both sets: a pile half moving and half
    // fixed is one pile.
    m_QueryDepth.Clear();
    // A ray's bounds are a point (Bullet's own default); a swept shape's
    // never are.
    m_QueryIsRay = aabbMin.isZero() && aabbMax.isZero();
    m_QueryFrom = rayFrom;
    m_QuerySweptMin = aabbMin;
    m_QuerySweptMax = aabbMax;
    m_StartsInsideAsksLeft = kStartsInsideAsksPerQuery;
    int acrossPile = 0;
    bool cut = false;
    for (int set : {DYNAMIC_SET, FIXED_SET})
        cut = WalkQuery(m_sets[set], rayFrom, rayCallback, aabbMin, aabbMax, acrossPile) || cut;
    if (cut && m_QueriesCut++ == 0)
        ReportQueryCut(rayFrom);
}

bool KitBroadphase::WalkQuery(const btDbvt& set, const btVector3& rayFrom, btBroadphaseRayCallback& callback,
                              const btVector3& aabbMin, const btVector3& aabbMax, int& acrossPile)
{
    if (set.m_root == nullptr)
        return false;
    const int limit = KitPairCache::kPileOverlaps;
    bool cut = false;
    m_QueryWalk.clear();
    m_QueryWalk.push_back(set.m_root);
    while (!m_QueryWalk.empty())
    {
        const btDbvtNode* node = m_QueryWalk.back();
        m_QueryWalk.pop_back();
        // The node's bounds grown by the swept shape's, against the ray.
        const btVector3 bounds[2] = {node->volume.Mins() - aabbMax, node->volume.Maxs() - aabbMin};
        btScalar entry = 1.0f;
        if (!btRayAabb2(rayFrom, callback.m_rayDirectionInverse, callback.m_signs, bounds, entry, 0.0f,
                        callback.m_lambda_max))
            continue;
        btScalar enter = 0.0f, leave = 0.0f;
        if (node->isinternal())
        {
            if (Stretch(rayFrom, callback, node->volume.Mins(), node->volume.Maxs(), aabbMin, aabbMax, enter, leave) &&
                m_QueryDepth.FullWithin(enter, leave, limit))
            {
                cut = true;
                continue;
            }
            m_QueryWalk.push_back(node->childs[0]);
            m_QueryWalk.push_back(node->childs[1]);
            continue;
        }
        btDbvtProxy* proxy = static_cast<btDbvtProxy*>(node->data);
        const btCollisionObject& object = *static_cast<btCollisionObject*>(proxy->m_clientObject);
        // An object the query refuses (a trigger a ray passes, a group it
        // masks) would be passed by its callback, and one the query starts
        // inside of by its test or its callback: it fills no pile.
        if ((m_QueryLayers != nullptr && !m_QueryLayers->MayMeet(object)) ||
            PassesFromInside(object, *object.getCollisionShape(), object.getWorldTransform(), proxy->m_aabbMin,
                             proxy->m_aabbMax))
            continue;
        SeeChildTree(*proxy);
        if (Stretch(rayFrom, callback, proxy->m_aabbMin, proxy->m_aabbMax, aabbMin, aabbMax, enter, leave))
        {
            // An object is let on or cut whole, as one: a body of many
            // colliders at one point is never cut by its own count (an honest
            // ray at it hits it), only where others already hold the count.
            // Its colliders there, up to a pile's count, then hold the path
            // as that many objects would; one none of whose colliders on
            // the path the query may meet is passed.
            const int shapes = std::min(ShapesAtOnePoint(*proxy, rayFrom, callback, aabbMin, aabbMax, limit), limit);
            if (shapes == 0)
                continue;
            const bool fits = m_QueryDepth.Fits(enter, leave, 1);
            const bool across = !fits && acrossPile < kQueriedAcrossPile && !m_QueryDepth.FullWithin(enter, leave, limit);
            if (!fits && !across)
            {
                cut = true;
                continue;
            }
            acrossPile += fits ? 0 : 1;
            m_QueryDepth.Add(enter, leave, shapes);
        }
        ++m_QueryLeavesMet;
        callback.process(proxy);
    }
    return cut;
}

// Zones a ray starts in (trigger spheres crowding one place, each holding
// its whole path) are never hit by it, nor the objects a sweep's callback
// skips as ones its shape starts inside of, and would otherwise hold the
// path as a pile and hide what lies beyond them. Asking costs (a few
// comparisons, or GJK's walk): a query asks only of shapes whose bounds,
// grown by its swept shape's, hold its start (an honest ray along a row
// asks none past the first), within its allowance, past which they count
// as any other. A compound holds no start as a whole: its children are
// asked (ShapesAtOnePoint), and only by a ray, since a sweep's callback
// skips whole objects.
bool KitBroadphase::PassesFromInside(const btCollisionObject& object, const btCollisionShape& shape,
                                     const btTransform& pose, const btVector3& low, const btVector3& high)
{
    if (shape.isCompound() || (!m_QueryIsRay && m_QueryLayers == nullptr) ||
        !TestPointAgainstAabb2(low - m_QuerySweptMax, high - m_QuerySweptMin, m_QueryFrom))
        return false;
    const bool cheap = m_QueryIsRay && shape.getShapeType() != CONVEX_HULL_SHAPE_PROXYTYPE;
    const int cost = cheap ? 1 : kGjkAskCost;
    if (m_StartsInsideAsksLeft < cost)
        return false;
    m_StartsInsideAsksLeft -= cost;
    return m_QueryIsRay ? RayStartsInside(m_QueryFrom, shape, pose) : m_QueryLayers->SkipsFromInside(object);
}

bool KitBroadphase::Stretch(const btVector3& rayFrom, const btBroadphaseRayCallback& callback, const btVector3& low,
                            const btVector3& high, const btVector3& aabbMin, const btVector3& aabbMax,
                            btScalar& enter, btScalar& leave)
{
    const btVector3 grown[2] = {low - aabbMax, high - aabbMin};
    enter = 0.0f;
    leave = callback.m_lambda_max;
    for (int axis = 0; axis < 3; ++axis)
    {
        const btScalar inverse = callback.m_rayDirectionInverse[axis];
        btScalar first = (grown[0][axis] - rayFrom[axis]) * inverse;
        btScalar last = (grown[1][axis] - rayFrom[axis]) * inverse;
        if (first > last)
            std::swap(first, last);
        enter = std::max(enter, first);
        leave = std::min(leave, last);
        // Also false for a stretch of no number (a path of infinite parts).
        if (!(enter <= leave))
            return false;
    }
    return true;
}

// A body still taking its children (a load) has no tree of them until it
// settles at the next step; without it Bullet tests a query against every
// child, in their stored order, and of children at one point another met
// first. A query builds it as the step would: it sees the body the same.
void KitBroadphase::SeeChildTree(const btDbvtProxy& proxy)
{
    const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy.m_clientObject);
    if (object == nullptr || !object->getCollisionShape()->isCompound())
        return;
    if (auto* compound = dynamic_cast<const KitCompoundShape*>(object->getCollisionShape()))
        const_cast<KitCompoundShape*>(compound)->BuildTree();
}

// A compound's children at one point, which hold the path once the body is
// let on as that many objects would: what lies inside a body of many
// colliders at one point is met as inside a pile.
int KitBroadphase::ShapesAtOnePoint(const btDbvtProxy& proxy, const btVector3& rayFrom,
                                    const btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                                    const btVector3& aabbMax, int limit)
{
    const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy.m_clientObject);
    if (object == nullptr || !object->getCollisionShape()->isCompound())
        return 1;
    const btCompoundShape& compound = *static_cast<const btCompoundShape*>(object->getCollisionShape());
    const btDbvt* tree = compound.getDynamicAabbTree();
    // Only a compound not of the kit's own has none: all at one point.
    if (tree == nullptr)
        return std::min(std::max(compound.getNumChildShapes(), 1), limit + 1);
    const btTransform& pose = object->getWorldTransform();
    bool passedFromInside = false;
    m_ChildDepth.Clear();
    m_ChildWalk.clear();
    if (tree->m_root != nullptr)
        m_ChildWalk.push_back(tree->m_root);
    while (!m_ChildWalk.empty() && !m_ChildDepth.Exceeded())
    {
        const btDbvtNode* node = m_ChildWalk.back();
        m_ChildWalk.pop_back();
        // The node's bounds are in the body's frame.
        btVector3 low, high;
        btTransformAabb(node->volume.Mins(), node->volume.Maxs(), 0.0f, pose, low, high);
        btScalar enter = 0.0f, leave = 0.0f;
        if (!Stretch(rayFrom, callback, low, high, aabbMin, aabbMax, enter, leave))
            continue;
        if (!node->isleaf())
            m_ChildWalk.insert(m_ChildWalk.end(), {node->childs[0], node->childs[1]});
        else if (m_QueryIsRay && PassesFromInside(*object, *compound.getChildShape(node->dataAsInt),
                                                  pose * compound.getChildTransform(node->dataAsInt), low, high))
            passedFromInside = true;
        else
            m_ChildDepth.Add(enter, leave, 1);
    }
    return std::max(m_ChildDepth.Most(), passedFromInside ? 0 : 1);
}

void KitBroadphase::ReportQueryCut(const btVector3& at)
{
    char message[320];
    std::snprintf(message, sizeof message,
                  "Physics query budget exceeded: a ray or sweep from (%g, %g, %g) meets more than %d objects at "
                  "one point of its path, a pile; the rest of the pile is not tested",
                  double(at.x()), double(at.y()), double(at.z()), KitPairCache::kPileOverlaps);
    KIT_ERROR(kErrorInvalidOperation, message);
}

void KitBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback)
{
    JoinWaiting();
    btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
}

void KitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher)
{
    JoinWaiting();
    SettleOwed(dispatcher);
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

void KitBroadphase::Refilter(btBroadphaseProxy* proxy)
{
    Owe(*static_cast<btDbvtProxy*>(proxy), kOwesRefilter);
}

void KitBroadphase::Owe(btDbvtProxy& proxy, uint8_t work)
{
    if (proxy.leaf == nullptr)
        return;
    const auto listed = m_OwedIndex.find(&proxy);
    if (listed != m_OwedIndex.end())
    {
        m_Owed[listed->second].work |= work;
        return;
    }
    if (m_OwedHoles > m_OwedIndex.size())
        CloseOwedHoles();
    m_OwedIndex.emplace(&proxy, m_Owed.size());
    m_Owed.push_back({&proxy, work});
}

void KitBroadphase::ForgetOwed(const btDbvtProxy* proxy)
{
    const auto listed = m_OwedIndex.find(proxy);
    if (listed == m_OwedIndex.end())
        return;
    m_Owed[listed->second].proxy = nullptr;
    m_OwedIndex.erase(listed);
    ++m_OwedHoles;
}

void KitBroadphase::CloseOwedHoles()
{
    const auto kept =
        std::remove_if(m_Owed.begin(), m_Owed.end(), [](const Owed& owed) { return owed.proxy == nullptr; });
    m_Owed.erase(kept, m_Owed.end());
    for (size_t place = 0; place < m_Owed.size(); ++place)
        m_OwedIndex[m_Owed[place].proxy] = place;
    m_OwedHoles = 0;
}

// A proxy's place is emptied before its work, and a proxy leaving meanwhile
// (none does) empties its own: the work owes nothing again, so no place
// moves until the list is cleared.
void KitBroadphase::SettleOwed(btDispatcher* dispatcher)
{
    for (size_t place = 0; place < m_Owed.size(); ++place)
    {
        const Owed owed = m_Owed[place];
        if (owed.proxy == nullptr)
            continue;
        m_Owed[place].proxy = nullptr;
        m_OwedIndex.erase(owed.proxy);
        DoOwed(owed.proxy, owed.work, dispatcher);
    }
    m_Owed.clear();
    m_OwedHoles = 0;
}

// In the order a single edit did its work at once: a refilter's drop of the
// pairs refused, the search (a refilter's covers a move's), the drop of the
// pairs apart.
void KitBroadphase::DoOwed(btDbvtProxy* proxy, uint8_t work, btDispatcher* dispatcher)
{
    if ((work & kOwesRefilter) != 0)
    {
        m_Pairs->DropRefusedPairs(proxy, dispatcher);
        // Fixed objects never pair with each other, as when they join.
        if (InFixedSet(*proxy))
            PairWithSets(proxy, {DYNAMIC_SET});
        else
            PairWithSets(proxy, {DYNAMIC_SET, FIXED_SET});
    }
    else if ((work & kOwesSearch) != 0)
    {
        SearchMoved(proxy);
    }
    if ((work & kOwesDropApart) != 0)
        m_Pairs->DropPairsApart(proxy, dispatcher);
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
                         if (MeetsNothing(proxy->m_clientObject))
                             m_Bare.insert(proxy);
                         else if (IsStaticClient(proxy->m_clientObject))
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
    PairWithSets(proxy, {DYNAMIC_SET});
}

// Where Bullet's own createProxy puts a new proxy, searching both sets.
void KitBroadphase::JoinMovingSet(btDbvtProxy* proxy)
{
    InsertLeaf(proxy, DYNAMIC_SET, m_stageCurrent);
    if (m_deferedcollide)
        return;
    PairWithSets(proxy, {DYNAMIC_SET, FIXED_SET});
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

// Bullet's walk (a leaf against a tree) met every leaf of a pile, each
// looked up in the pair cache: the square of the pile's count each step.
// This walk goes the same way (the second child first) and stops once it has
// met more than kPileOverlaps leaves that pair with it on no account of their
// own (pile members, and those the filter keeps apart), so a search costs the
// pairs it finds outside piles and at most that many lookups besides (a
// non-member holds at most kPileOverlaps pairs). A proxy that met more than
// kPileOverlaps others it may pair with, fixed or moving, is a pile member
// (a crowd of trigger zones, which never pair with each other, is none, so
// a body falling into it is paired with every zone); only a
// pair of two members is held to their share (KitPairCache). One large object
// over many small ones is a member, but the small ones are not: a platform
// keeps every crate it carries, a floor every body on it, a trigger every
// body it is moved over. A known member's search stops after kPairsInPile
// such leaves, the most it could pair with, so a body in a pile searches
// about as far as one with a few contacts; it stays a member while its
// search is cut, and leaves the pile when a search meets fewer.
void KitBroadphase::PairWithSets(btDbvtProxy* proxy, std::initializer_list<int> sets)
{
    const bool knownMember = m_Pairs->IsPileMember(proxy);
    const size_t limit = size_t(knownMember ? KitPairCache::kPairsInPile : KitPairCache::kPileOverlaps);
    m_Met.clear();
    size_t unchargedMet = 0, mayPair = 0;
    for (int set : sets)
        GatherMeeting(m_sets[set], *proxy, limit, unchargedMet, mayPair);
    m_LeavesMet += int64_t(m_Met.size());
    const bool stillInPile = knownMember && unchargedMet > limit;
    m_Pairs->SetPileMember(proxy, stillInPile || mayPair > size_t(KitPairCache::kPileOverlaps));
    for (btDbvtProxy* other : m_Met)
    {
        btDbvtProxy* a = proxy;
        btDbvtProxy* b = other;
        if (a->m_uniqueId > b->m_uniqueId)
            std::swap(a, b);
        m_paircache->addOverlappingPair(a, b);
        ++m_newpairs;
    }
}

void KitBroadphase::GatherMeeting(const btDbvt& set, btDbvtProxy& proxy, size_t limit, size_t& unchargedMet,
                                  size_t& mayPair)
{
    if (set.m_root == nullptr)
        return;
    const btDbvtVolume& volume = proxy.leaf->volume;
    m_Walk.clear();
    m_Walk.push_back(set.m_root);
    while (!m_Walk.empty() && unchargedMet <= limit)
    {
        const btDbvtNode* node = m_Walk.back();
        m_Walk.pop_back();
        if (!Intersect(node->volume, volume))
            continue;
        if (node->isinternal())
        {
            m_Walk.push_back(node->childs[0]);
            m_Walk.push_back(node->childs[1]);
        }
        else if (node != proxy.leaf)
        {
            btDbvtProxy* other = static_cast<btDbvtProxy*>(node->data);
            m_Met.push_back(other);
            const bool pairs = m_Pairs->needsBroadphaseCollision(&proxy, other);
            mayPair += pairs ? 1 : 0;
            unchargedMet += pairs && !m_Pairs->IsPileMember(other) ? 0 : 1;
        }
    }
}

} // namespace physkit
