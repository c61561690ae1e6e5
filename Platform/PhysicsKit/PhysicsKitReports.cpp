// Trigger and contact reports: after each step the scene reads Bullet's
// contact manifolds, compares the touching pairs with the last step's and
// calls the report objects. Pairs are kept in the order they were first
// seen, so the records never depend on where objects sit in memory.

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace physkit
{
namespace
{

// The kit shape a manifold point touches on one of its objects: a trigger
// object is its shape, an actor's compound names its child by index.
ShapeImpl* ShapeAtPoint(const btCollisionObject& object, int childIndex)
{
    if (object.getUserIndex() == kObjectTrigger)
        return static_cast<ShapeImpl*>(object.getUserPointer());
    return static_cast<const ActorImpl*>(object.getUserPointer())->ShapeOfChild(childIndex);
}

// An actor pair's key, the same in both orders.
using ActorPairKey = std::pair<const ActorImpl*, const ActorImpl*>;

ActorPairKey KeyOf(const ActorImpl* a, const ActorImpl* b)
{
    return a < b ? ActorPairKey(a, b) : ActorPairKey(b, a);
}

struct PointerPairHash
{
    template <class Pointer> size_t operator()(const std::pair<Pointer, Pointer>& key) const
    {
        return std::hash<const void*>()(key.first) * 31u ^ std::hash<const void*>()(key.second);
    }
};

// A trigger pair's key, trigger first: a step's pairs and the last step's
// are matched by key, never by a walk of the other list.
using TriggerPairKey = std::pair<const ShapeImpl*, const ShapeImpl*>;
using TriggerPairKeys = std::unordered_set<TriggerPairKey, PointerPairHash>;

template <class Pair> TriggerPairKey TriggerKeyOf(const Pair& pair)
{
    return TriggerPairKey(pair.trigger, pair.other);
}

template <class Pairs> TriggerPairKeys TriggerKeysOf(const Pairs& pairs)
{
    TriggerPairKeys keys;
    keys.reserve(pairs.size());
    for (const auto& pair : pairs)
        if (pair.trigger != nullptr)
            keys.insert(TriggerKeyOf(pair));
    return keys;
}

// One actor pair's contacts of this step, gathered over its manifolds.
struct TouchingNow
{
    using ShapePair = std::pair<ShapeImpl*, ShapeImpl*>;
    // A pair of actors of a few colliders touches by a few shape pairs,
    // found by a look along them; two bodies of many colliders touch by as
    // many as the step's child-pair budget lets through, each point's found
    // by key.
    static constexpr size_t kShapePairsLookedAlong = 8;

    ActorImpl* actors[2];
    btVector3 normalForce = btVector3(0, 0, 0);
    btVector3 frictionForce = btVector3(0, 0, 0);
    std::vector<ShapePair> shapePairs;
    std::vector<std::vector<ContactPoint>> points;
    std::unordered_map<ShapePair, size_t, PointerPairHash> placeOf;

    // work counts the shape pairs looked at.
    std::vector<ContactPoint>& PointsOf(ShapeImpl* a, ShapeImpl* b, int64_t& work)
    {
        const ShapePair key(a, b);
        const size_t place = PlaceOf(key, work);
        if (place < shapePairs.size())
            return points[place];
        shapePairs.push_back(key);
        points.emplace_back();
        Index();
        return points.back();
    }

private:
    // Where the shape pair stands in the list, or its end when not in it.
    size_t PlaceOf(const ShapePair& key, int64_t& work) const
    {
        if (!placeOf.empty())
        {
            ++work;
            const auto found = placeOf.find(key);
            return found == placeOf.end() ? shapePairs.size() : found->second;
        }
        const auto found = std::find(shapePairs.begin(), shapePairs.end(), key);
        work += int64_t(found - shapePairs.begin()) + 1;
        return size_t(found - shapePairs.begin());
    }

    // Past a few shape pairs, each is found by key from then on.
    void Index()
    {
        if (shapePairs.size() <= kShapePairsLookedAlong)
            return;
        if (placeOf.empty())
            for (size_t place = 0; place + 1 < shapePairs.size(); ++place)
                placeOf.emplace(shapePairs[place], place);
        placeOf.emplace(shapePairs.back(), shapePairs.size() - 1);
    }
};

} // namespace

void Scene::SetTriggerReport(TriggerReport* report)
{
    Impl(this).triggerReport = report;
}

void Scene::SetContactReport(ContactReport* report)
{
    Impl(this).contactReport = report;
}

uint32_t SceneImpl::PairFlags(int a, int b) const
{
    return a >= 0 && a < 32 && b >= 0 && b < 32 ? actorGroupPairFlags[a][b] : 0;
}

bool SceneImpl::MayReportContacts() const
{
    for (int a = 0; a < 32; ++a)
    {
        for (int b = a; b < 32 && actorsInGroup[a] > 0; ++b)
        {
            if (actorsInGroup[b] > 0 && actorGroupPairFlags[a][b] != 0)
                return true;
        }
    }
    return false;
}

void SceneImpl::CountActorInGroup(int group, int change)
{
    if (group >= 0 && group < 32)
        actorsInGroup[group] += change;
}

void SceneImpl::Report(float dt)
{
    if (triggerReport == nullptr && contactReport == nullptr)
        return;
    // Triggers placed after the step, and what the trigger reports edited,
    // end the pairs they left or refuse before the contacts are read.
    broadphase->SettleOwed(dispatcher.get());
    // A scene without triggers or reporting groups has nothing to read in
    // its contacts (and nothing was touching at the last step).
    if (triggerObjectCount > 0 || !triggerPairs.empty())
        ReportTriggers(TriggersTouching());
    broadphase->SettleOwed(dispatcher.get());
    if (!touchingPairs.empty() || MayReportContacts())
        ReportContacts(dt);
}

std::vector<SceneImpl::TriggerPair> SceneImpl::TriggersTouching() const
{
    std::vector<TriggerPair> triggersNow;
    TriggerPairKeys seen;
    btDispatcher& bulletDispatcher = *dispatcher;
    for (int i = 0; i < bulletDispatcher.getNumManifolds(); ++i)
    {
        const btPersistentManifold& manifold = *bulletDispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject& a = *manifold.getBody0();
        const btCollisionObject& b = *manifold.getBody1();
        bool aTrigger = a.getUserIndex() == kObjectTrigger;
        bool bTrigger = b.getUserIndex() == kObjectTrigger;
        if (!(aTrigger ^ bTrigger))
            continue;
        for (int p = 0; p < manifold.getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            ShapeImpl* trigger = ShapeAtPoint(aTrigger ? a : b, -1);
            ShapeImpl* other = aTrigger ? ShapeAtPoint(b, point.m_index1) : ShapeAtPoint(a, point.m_index0);
            if (other == nullptr || other->actor == trigger->actor)
                continue;
            if (seen.insert(TriggerPairKey(trigger, other)).second)
                triggersNow.push_back({trigger, other});
        }
    }
    return triggersNow;
}

void SceneImpl::ReportTriggers(const std::vector<TriggerPair>& touching)
{
    const TriggerPairKeys touchingKeys = TriggerKeysOf(touching);
    const TriggerPairKeys heldKeys = TriggerKeysOf(triggerPairs);
    // Decide everything first: a report may release shapes and purge pairs.
    std::vector<std::pair<TriggerPair, uint32_t>> records;
    std::vector<TriggerPair> kept;
    for (const TriggerPair& pair : triggerPairs)
    {
        if (pair.trigger == nullptr)
            continue;
        bool still = touchingKeys.count(TriggerKeyOf(pair)) != 0;
        records.push_back({pair, still ? kShapeTriggerOnStay : kShapeTriggerOnLeave});
        if (still)
            kept.push_back(pair);
    }
    for (const TriggerPair& pair : touching)
    {
        if (heldKeys.count(TriggerKeyOf(pair)) == 0)
        {
            records.push_back({pair, kShapeTriggerOnEnter});
            kept.push_back(pair);
        }
    }
    triggerPairs = std::move(kept);
    triggerPairPlaces.listed = false;
    if (triggerReport == nullptr)
        return;
    for (const auto& record : records)
    {
        const TriggerPair& pair = record.first;
        if (!pair.trigger->released && !pair.other->released && (pair.trigger->flags & record.second))
            triggerReport->OnTrigger(*pair.trigger, *pair.other, record.second);
    }
}

void SceneImpl::ReportContacts(float dt)
{
    std::vector<TouchingNow> now;
    std::unordered_map<ActorPairKey, size_t, PointerPairHash> index;
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
    {
        const btPersistentManifold& manifold = *dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject& a = *manifold.getBody0();
        const btCollisionObject& b = *manifold.getBody1();
        if (manifold.getNumContacts() == 0 || a.getUserIndex() != kObjectActor || b.getUserIndex() != kObjectActor)
            continue;
        ActorImpl* actorA = static_cast<ActorImpl*>(a.getUserPointer());
        ActorImpl* actorB = static_cast<ActorImpl*>(b.getUserPointer());
        if (PairFlags(actorA->group, actorB->group) == 0)
            continue;
        auto found = index.find(KeyOf(actorA, actorB));
        if (found == index.end())
        {
            found = index.emplace(KeyOf(actorA, actorB), now.size()).first;
            now.emplace_back();
            now.back().actors[0] = actorA;
            now.back().actors[1] = actorB;
        }
        TouchingNow& pair = now[found->second];
        // Normals point from the second actor to the first, in the pair's order.
        btScalar sign = pair.actors[0] == actorA ? 1.0f : -1.0f;
        for (int p = 0; p < manifold.getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            ShapeImpl* shapeA = ShapeAtPoint(a, point.m_index0);
            ShapeImpl* shapeB = ShapeAtPoint(b, point.m_index1);
            btVector3 normal = point.m_normalWorldOnB * sign;
            pair.normalForce += normal * (point.getAppliedImpulse() / dt);
            pair.frictionForce += (point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                   point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2) *
                                  (sign / dt);
            const btVector3& onFirst = sign > 0 ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
            std::vector<ContactPoint>& points = sign > 0 ? pair.PointsOf(shapeA, shapeB, contactReportWork)
                                                         : pair.PointsOf(shapeB, shapeA, contactReportWork);
            points.push_back({FromBullet(onFirst), FromBullet(normal)});
        }
    }

    // Old pairs in their order (ongoing or ended), then the new ones.
    std::vector<std::pair<size_t, uint32_t>> records; // index into now (or touchingPairs when ended), events
    std::vector<TouchingPair> kept;
    std::vector<TouchingPair> ended;
    std::vector<bool> seen(now.size(), false);
    for (const TouchingPair& pair : touchingPairs)
    {
        if (pair.actors[0] == nullptr)
            continue;
        auto found = index.find(KeyOf(pair.actors[0], pair.actors[1]));
        if (found == index.end())
        {
            records.push_back({ended.size(), kNotifyOnEndTouch});
            ended.push_back(pair);
            continue;
        }
        TouchingNow& touching = now[found->second];
        if (touching.actors[0] != pair.actors[0])
        {
            // Keep the order the pair was first reported in.
            std::swap(touching.actors[0], touching.actors[1]);
            touching.normalForce = -touching.normalForce;
            touching.frictionForce = -touching.frictionForce;
            for (size_t s = 0; s < touching.shapePairs.size(); ++s)
            {
                std::swap(touching.shapePairs[s].first, touching.shapePairs[s].second);
                for (ContactPoint& point : touching.points[s])
                    point.normal = -point.normal;
            }
        }
        seen[found->second] = true;
        records.push_back({found->second, kNotifyOnTouch});
        kept.push_back(pair);
    }
    for (size_t i = 0; i < now.size(); ++i)
    {
        if (seen[i])
            continue;
        records.push_back({i, kNotifyOnStartTouch | kNotifyOnTouch});
        kept.push_back({{now[i].actors[0], now[i].actors[1]}});
    }
    touchingPairs = std::move(kept);
    touchingPairPlaces.listed = false;
    if (contactReport == nullptr)
        return;

    std::vector<ContactShapePair> shapePairs;
    for (const auto& record : records)
    {
        ContactPair pair{};
        uint32_t events = record.second;
        const ActorImpl* const* actors =
            events == kNotifyOnEndTouch ? ended[record.first].actors : now[record.first].actors;
        // An earlier report may have released an actor or shape of this pair.
        if (actors[0]->released || actors[1]->released)
            continue;
        pair.actors[0] = const_cast<ActorImpl*>(actors[0]);
        pair.actors[1] = const_cast<ActorImpl*>(actors[1]);
        if (events != kNotifyOnEndTouch)
        {
            const TouchingNow& touching = now[record.first];
            pair.sumNormalForce = FromBullet(touching.normalForce);
            pair.sumFrictionForce = FromBullet(touching.frictionForce);
            shapePairs.clear();
            for (size_t s = 0; s < touching.shapePairs.size(); ++s)
            {
                if (touching.shapePairs[s].first->released || touching.shapePairs[s].second->released)
                    continue;
                shapePairs.push_back({{touching.shapePairs[s].first, touching.shapePairs[s].second},
                                      touching.points[s].data(), static_cast<int>(touching.points[s].size())});
            }
            pair.shapePairs = shapePairs.data();
            pair.shapePairCount = static_cast<int>(shapePairs.size());
        }
        const ActorImpl& first = Impl(pair.actors[0]);
        const ActorImpl& second = Impl(pair.actors[1]);
        events &= PairFlags(first.group, second.group);
        if (events != 0)
            contactReport->OnContactNotify(pair, events);
    }
}

namespace
{
// Leaves a hole at each place of the list whose pair names the member, and
// tells the pairs looked at. Members of a pair are given as two pointers; a
// hole's are both null.
template <class Pair, class MembersOf>
int64_t HoleThePairsOf(const void* member, std::vector<Pair>& pairs, SceneImpl::PairPlaces& places,
                       MembersOf membersOf)
{
    int64_t work = 0;
    if (!places.listed)
    {
        work += int64_t(pairs.size());
        places.of.clear();
        for (size_t place = 0; place < pairs.size(); ++place)
            for (const void* each : membersOf(pairs[place]))
                if (each != nullptr)
                    places.of[each].push_back(place);
        places.listed = true;
    }
    const auto found = places.of.find(member);
    if (found == places.of.end())
        return work;
    work += int64_t(found->second.size());
    for (size_t place : found->second)
    {
        const auto members = membersOf(pairs[place]);
        if (members[0] == member || members[1] == member)
            pairs[place] = Pair{};
    }
    places.of.erase(found);
    return work;
}
} // namespace

void SceneImpl::PurgeReportsOf(const ShapeImpl* shape)
{
    releaseWork += HoleThePairsOf(shape, triggerPairs, triggerPairPlaces, [](const TriggerPair& pair) {
        return std::array<const void*, 2>{pair.trigger, pair.other};
    });
}

void SceneImpl::PurgeReportsOf(const ActorImpl* actor)
{
    releaseWork += HoleThePairsOf(actor, touchingPairs, touchingPairPlaces, [](const TouchingPair& pair) {
        return std::array<const void*, 2>{pair.actors[0], pair.actors[1]};
    });
}

// ---- Releases while reporting ------------------------------------------------------------------

namespace
{
// Freed now, or marked and kept until the reports end.
template <class Object> void DiscardOrKeep(int reporting, Object* object, std::vector<Object*>& released)
{
    if (reporting == 0)
    {
        delete object;
        return;
    }
    object->released = true;
    released.push_back(object);
}

template <class Object> void FreeAll(std::vector<Object*>& released)
{
    for (Object* object : released)
        delete object;
    released.clear();
}
} // namespace

void SceneImpl::Discard(ShapeImpl* shape)
{
    DiscardOrKeep(reporting, shape, releasedShapes);
}

void SceneImpl::Discard(ActorImpl* actor)
{
    DiscardOrKeep(reporting, actor, releasedActors);
}

void SceneImpl::Discard(JointImpl* joint)
{
    DiscardOrKeep(reporting, joint, releasedJoints);
}

void SceneImpl::EndReports()
{
    if (--reporting > 0)
        return;
    FreeAll(releasedShapes);
    FreeAll(releasedActors);
    FreeAll(releasedJoints);
}

} // namespace physkit
