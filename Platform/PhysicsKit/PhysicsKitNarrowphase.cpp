#include "Platform/PhysicsKit/PhysicsKitInternal.h"
#include "Platform/PhysicsKit/PhysicsKitMeshWalk.h"

#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btTransformUtil.h>

namespace physkit
{

namespace
{

// A meter's one error a scene: at the first step or query it cut.
void ErrOnFirstCut(bool leftOut, int64_t& cuts, const char* message)
{
    if (leftOut && cuts++ == 0)
        KIT_ERROR(kErrorInvalidOperation, message);
}

} // namespace

void TriangleMeter::BeginStep()
{
    m_Share = PairShare();
    m_Shares.clear();
    m_OwnTested = 0;
    m_Tested = 0;
    m_Nodes = 0;
    m_TriggerTested = 0;
    m_LeftOut = false;
    m_Running = true;
}

void TriangleMeter::EndStep()
{
    m_Running = false;
    ErrOnFirstCut(m_LeftOut, m_StepsCut,
                  "Physics contact budget exceeded: a step tests more mesh triangles than a scene allows (many "
                  "mesh colliders overlap at one place); the contacts past it are left out");
}

void TriangleMeter::BeginQuery()
{
    m_StepTested = m_Tested;
    m_StepNodes = m_Nodes;
    m_StepRunning = m_Running;
    m_StepLeftOut = m_LeftOut;
    m_StepShare = m_Share;
    m_Share = PairShare();
    m_Tested = 0;
    m_Nodes = 0;
    m_Budget = kTrianglesPerQuery;
    m_LeftOut = false;
    m_Running = true;
}

void TriangleMeter::EndQuery()
{
    ErrOnFirstCut(m_LeftOut, m_QueriesCut,
                  "Physics query budget exceeded: a ray or sweep tests more mesh triangles (or walks more of a "
                  "mesh's tree) than a query allows (many mesh colliders overlap at one place); the triangles "
                  "past it are not tested");
    m_QueryTested = m_Tested;
    m_Tested = m_StepTested;
    m_Nodes = m_StepNodes;
    m_Budget = kTrianglesPerStep;
    m_LeftOut = m_StepLeftOut;
    m_Share = m_StepShare;
    m_Running = m_StepRunning;
}

void TriangleMeter::KeepShare()
{
    if (m_Share.owner == nullptr)
        return;
    Share& kept = m_Shares[m_Share.owner];
    kept.triangles = m_Share.triangles;
    kept.nodes = m_Share.nodes;
}

TriangleMeter::Share TriangleMeter::ShareOf(const btCollisionObject& owner)
{
    const btCollisionShape& shape = *owner.getCollisionShape();
    const int64_t colliders =
        shape.isCompound() ? static_cast<const btCompoundShape&>(shape).getNumChildShapes() : int64_t(1);
    Share share;
    share.triangles = std::min(kFreeTrianglesPerBody, kFreeTrianglesPerCollider * colliders);
    share.nodes = share.triangles * kNodesPerTriangle;
    return share;
}

void TriangleMeter::BeginPair(const btCollisionObject* objectA, const btCollisionObject* objectB)
{
    if (objectA != nullptr && objectA == m_Share.objects[0] && objectB == m_Share.objects[1])
        return;
    KeepShare();
    m_Share = PairShare();
    if (objectA == nullptr || objectB == nullptr)
        return;
    m_Share.objects[0] = objectA;
    m_Share.objects[1] = objectB;
    const btCollisionObject* owner =
        !objectA->isStaticObject() ? objectA : !objectB->isStaticObject() ? objectB : nullptr;
    m_Share.owner = owner;
    if (owner == nullptr)
        return;
    const Share& share = m_Shares.try_emplace(owner, ShareOf(*owner)).first->second;
    m_Share.triangles = share.triangles;
    m_Share.nodes = share.nodes;
}

bool TriangleMeter::Open()
{
    if (m_Share.triangles > 0)
        return true;
    if (m_Tested < m_Budget && m_Nodes <= m_Budget * kNodesPerTriangle)
        return true;
    m_LeftOut = true;
    return false;
}

bool TriangleMeter::ChargeNodes(int64_t nodes)
{
    const int64_t own = std::min(nodes, m_Share.nodes);
    m_Share.nodes -= own;
    nodes -= own;
    if (nodes == 0)
        return true;
    m_Nodes += nodes;
    if (m_Nodes <= m_Budget * kNodesPerTriangle)
        return true;
    m_LeftOut = true;
    return false;
}

bool TriangleMeter::DrawShare()
{
    if (m_Share.triangles == 0)
        return false;
    --m_Share.triangles;
    ++m_OwnTested;
    return true;
}

bool TriangleMeter::Charge()
{
    if (DrawShare())
        return true;
    if (!Open())
        return false;
    ++m_Tested;
    return true;
}

bool TriangleMeter::TriggerOpen()
{
    if (m_Share.triangles > 0)
        return true;
    if (m_TriggerTested < kTrianglesPerStep && m_Nodes <= m_Budget * kNodesPerTriangle)
        return true;
    m_LeftOut = true;
    return false;
}

bool TriangleMeter::ChargeTrigger()
{
    if (DrawShare())
        return true;
    if (!TriggerOpen())
        return false;
    ++m_TriggerTested;
    return true;
}

void ChildPairMeter::BeginStep()
{
    m_Extra = 0;
    m_ExtraOwn = 0;
    m_ExtraNodes = 0;
    m_ExtraRefused = 0;
    m_Held = 0;
    m_Cut = Cut::kNone;
    m_Running = true;
    m_LastActors[0] = m_LastActors[1] = nullptr;
    m_PairsOfLastActors = 0;
    m_NodesOfLastActors = 0;
    m_Drawn.clear();
}

void ChildPairMeter::EndStep()
{
    m_Running = false;
    ErrOnFirstCut(m_Cut != Cut::kNone, m_StepsCut, MessageOf(m_Cut));
}

const char* ChildPairMeter::MessageOf(Cut cut)
{
    switch (cut)
    {
    case Cut::kNodes:
        return "Physics contact budget exceeded: a step walks more of touching bodies' collider trees than a scene "
               "allows; the pairs of colliders past it are left out";
    case Cut::kRefused:
        return "Physics contact budget exceeded: a step refuses by layer more pairs of colliders of touching bodies "
               "than a scene allows; the pairs past it are left out";
    default:
        return "Physics contact budget exceeded: a step makes more pairs of colliders of touching bodies than a "
               "scene allows past each two bodies' first few and each body's own; the pairs past it are left out";
    }
}

void ChildPairMeter::NoteCut(Cut cut)
{
    if (m_Cut == Cut::kNone)
        m_Cut = cut;
}

void ChildPairMeter::Meet(const void* actorA, const void* actorB)
{
    if (actorA == m_LastActors[0] && actorB == m_LastActors[1])
        return;
    m_LastActors[0] = actorA;
    m_LastActors[1] = actorB;
    m_PairsOfLastActors = 0;
    m_NodesOfLastActors = 0;
}

bool ChildPairMeter::DrawFree(int64_t Drawn::*kind, int64_t perCollider, int64_t most, const void* actorA,
                              int64_t collidersA, const void* actorB, int64_t collidersB)
{
    const auto leftOf = [perCollider, most](const int64_t& drawn, int64_t colliders) {
        return btMin(most, perCollider * colliders) - drawn;
    };
    int64_t& drawnA = m_Drawn[actorA].*kind;
    int64_t& drawnB = m_Drawn[actorB].*kind;
    const bool fromA = leftOf(drawnA, collidersA) >= leftOf(drawnB, collidersB);
    int64_t& drawn = fromA ? drawnA : drawnB;
    if (leftOf(drawn, fromA ? collidersA : collidersB) <= 0)
        return false;
    ++drawn;
    return true;
}

bool ChildPairMeter::DrawOwn(const void* actor, int64_t colliders)
{
    int64_t& drawn = m_Drawn[actor].own;
    if (drawn >= kOwnPairsPerCollider * colliders)
        return false;
    ++drawn;
    return true;
}

bool ChildPairMeter::Charge(const void* actorA, int64_t collidersA, const void* actorB, int64_t collidersB)
{
    if (!m_Running)
        return true;
    Meet(actorA, actorB);
    if (m_PairsOfLastActors < kFreePairsPerActorPair &&
        DrawFree(&Drawn::free, kFreePairsPerCollider, kFreePairsPerActor, actorA, collidersA, actorB, collidersB))
    {
        ++m_PairsOfLastActors;
        return true;
    }
    const bool own = DrawOwn(actorA, collidersA) || DrawOwn(actorB, collidersB);
    if (!own && m_Extra - m_ExtraOwn >= kExtraPairsPerStep)
    {
        NoteCut(Cut::kPairs);
        return false;
    }
    m_ExtraOwn += own ? 1 : 0;
    ++m_Extra;
    return true;
}

bool ChildPairMeter::Count(int64_t amount, int64_t& ofPair, int64_t freeOfPair, int64_t& extra, int64_t extraLimit)
{
    const int64_t free = btMax(int64_t(0), btMin(amount, freeOfPair - ofPair));
    ofPair += free;
    if (amount == free)
        return true;
    if (extra + amount - free > extraLimit)
        return false;
    extra += amount - free;
    return true;
}

bool ChildPairMeter::ChargeNodes(const void* actorA, const void* actorB, int64_t nodes)
{
    if (!m_Running)
        return true;
    Meet(actorA, actorB);
    if (Count(nodes, m_NodesOfLastActors, kFreeNodesPerActorPair, m_ExtraNodes, kExtraPairsPerStep * kNodesPerPair))
        return true;
    NoteCut(Cut::kNodes);
    return false;
}

bool ChildPairMeter::ChargeRefused(const void* actorA, int64_t collidersA, const void* actorB, int64_t collidersB)
{
    if (!m_Running ||
        DrawFree(&Drawn::refused, kFreeRefusedPerCollider, kFreeRefusedPerActor, actorA, collidersA, actorB, collidersB))
        return true;
    if (m_ExtraRefused >= kExtraRefusedPerStep)
    {
        NoteCut(Cut::kRefused);
        return false;
    }
    ++m_ExtraRefused;
    return true;
}

int64_t Scene::GetExtraChildPairsTestedLastStep() const
{
    return Impl(this).childPairMeter.GetExtraLastStep();
}

int64_t Scene::GetExtraRefusedChildPairsLastStep() const
{
    return Impl(this).childPairMeter.GetExtraRefusedLastStep();
}

int64_t Scene::GetTrianglesTestedLastStep() const
{
    return Impl(this).triangleMeter.GetTestedLastStep();
}

int64_t Scene::GetTrianglesTestedLastQuery() const
{
    return Impl(this).triangleMeter.GetTestedLastQuery();
}

void KitWorld::performDiscreteCollisionDetection()
{
    m_Scene.triangleMeter.BeginStep();
    m_Scene.childPairMeter.BeginStep();
    btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
    m_Scene.childPairMeter.EndStep();
    m_Scene.triangleMeter.EndStep();
}

namespace
{

// The query callback's layers (the kit's callbacks offer them) for the
// broadphase, from the query's start to its end; a query run from within
// another's callback restores the outer one's.
class LayersOfQuery
{
public:
    LayersOfQuery(KitBroadphase& broadphase, const QueryLayers* layers)
        : m_Broadphase(broadphase), m_Outer(broadphase.GetQueryLayers())
    {
        m_Broadphase.SetQueryLayers(layers);
    }
    ~LayersOfQuery() { m_Broadphase.SetQueryLayers(m_Outer); }
    LayersOfQuery(const LayersOfQuery&) = delete;
    LayersOfQuery& operator=(const LayersOfQuery&) = delete;

private:
    KitBroadphase& m_Broadphase;
    const QueryLayers* m_Outer;
};

} // namespace

namespace
{

// Bullet's distance of the two cores (each shape less its margin): a core
// within the convex shape's margin of its core, less the hair, lies inside
// it. Cores that meet are inside each other; a distance GJK could not find
// is no inside.
bool CoreWithin(const btConvexShape& swept, const btTransform& from, const btConvexShape& convex,
                const btTransform& pose, btScalar hair)
{
    btGjkEpaSolver2::sResults results;
    const btVector3 guess = pose.getOrigin() - from.getOrigin();
    if (!btGjkEpaSolver2::Distance(&swept, from, &convex, pose, guess, results))
        return results.status == btGjkEpaSolver2::sResults::Penetrating;
    return results.distance < convex.getMargin() - hair;
}

} // namespace

bool StartsInside(const btConvexShape& swept, const btTransform& from, const btCollisionObject& object)
{
    const btCollisionShape* shape = object.getCollisionShape();
    return shape->isConvex() &&
           CoreWithin(swept, from, static_cast<const btConvexShape&>(*shape), object.getWorldTransform(), 0.0f);
}

bool RayStartsInside(const btVector3& from, const btCollisionShape& shape, const btTransform& pose)
{
    // Well inside: a start on the surface may be a hit at once.
    const btScalar hair = 1e-4f;
    const btVector3 local = pose.invXform(from);
    switch (shape.getShapeType())
    {
    case SPHERE_SHAPE_PROXYTYPE:
        return local.length() < static_cast<const btSphereShape&>(shape).getRadius() - hair;
    case BOX_SHAPE_PROXYTYPE:
    {
        const btVector3 within = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin() - local.absolute();
        return within.x() > hair && within.y() > hair && within.z() > hair;
    }
    case CAPSULE_SHAPE_PROXYTYPE:
    {
        const btCapsuleShape& capsule = static_cast<const btCapsuleShape&>(shape);
        const int up = capsule.getUpAxis();
        btVector3 onAxis(0, 0, 0);
        onAxis[up] = btClamped(local[up], -capsule.getHalfHeight(), capsule.getHalfHeight());
        return (local - onAxis).length() < capsule.getRadius() - hair;
    }
    case CONVEX_HULL_SHAPE_PROXYTYPE:
    {
        // A point is a sphere of no radius, all core. GJK's distance is
        // good to some thousandths of the hull's size: a wider hair.
        btSphereShape point(0.0f);
        const btScalar gjkHair = 1e-3f;
        return CoreWithin(point, btTransform(btQuaternion::getIdentity(), from),
                          static_cast<const btConvexShape&>(shape), pose, gjkHair);
    }
    default:
        return false;
    }
}

bool RayStartsInside(const btVector3& from, const btCollisionObject& object)
{
    return RayStartsInside(from, *object.getCollisionShape(), object.getWorldTransform());
}

namespace
{

// How deep the swept shape at the pose lies in the convex shape: none when
// apart, or when EPA finds no depth.
btScalar DepthIn(const btConvexShape& swept, const btTransform& pose, const btConvexShape& convex,
                 const btTransform& convexPose)
{
    btGjkEpaSolver2::sResults results;
    const btVector3 guess = convexPose.getOrigin() - pose.getOrigin();
    if (!btGjkEpaSolver2::Penetration(&swept, pose, &convex, convexPose, guess, results))
        return 0.0f;
    return -results.distance;
}

} // namespace

// A fixed object never moves out of the shape, and nothing pushes the two
// apart but the shape's own moves: the move is let through it only while it
// comes out or keeps its depth. Moving things (bodies, other controllers)
// the shape starts inside of are left as it came in.
bool SweepSkips(const btConvexShape& swept, const btTransform& from, const btTransform& to,
                const btCollisionObject& object)
{
    if (!StartsInside(swept, from, object))
        return false;
    if (!object.isStaticObject())
        return true;
    const btConvexShape& convex = static_cast<const btConvexShape&>(*object.getCollisionShape());
    const btScalar tolerance = 0.001f;
    return DepthIn(swept, to, convex, object.getWorldTransform()) <=
           DepthIn(swept, from, convex, object.getWorldTransform()) + tolerance;
}

namespace
{

// Hands on the triangles the meter lets through; a walk stops once it is
// spent.
struct MeteredTriangles final : StoppableTriangles
{
    MeteredTriangles(btTriangleCallback& inner, TriangleMeter& meter) : m_Inner(inner), m_Meter(meter) {}

    bool Stopped() override { return !m_Meter.Open(); }
    bool Walked(int nodes) override { return m_Meter.ChargeNodes(nodes); }
    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override
    {
        if (m_Meter.Charge())
            m_Inner.processTriangle(triangle, partId, triangleIndex);
    }

    btTriangleCallback& m_Inner;
    TriangleMeter& m_Meter;
};

// Hands on the triangles of a trigger's pair until the pair touches one: a
// trigger needs an overlap, not contacts. Charged to the triggers' own
// allowance, so that contacts spending theirs never hide an entry.
struct TriangleUntilTouching final : StoppableTriangles
{
    TriangleUntilTouching(btTriangleCallback& inner, const btPersistentManifold& pair, TriangleMeter& meter)
        : m_Inner(inner), m_Pair(pair), m_Meter(meter)
    {
    }

    bool Stopped() override { return m_Pair.getNumContacts() != 0 || !m_Meter.TriggerOpen(); }
    bool Walked(int nodes) override { return m_Meter.ChargeNodes(nodes); }

    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override
    {
        if (m_Pair.getNumContacts() == 0 && m_Meter.ChargeTrigger())
            m_Inner.processTriangle(triangle, partId, triangleIndex);
    }

    btTriangleCallback& m_Inner;
    const btPersistentManifold& m_Pair;
    TriangleMeter& m_Meter;
};

// The contact points of the pair whose walk of a concave shape this is;
// null for a walk of no pair (a sweep's).
btPersistentManifold* PairOf(btTriangleCallback* callback)
{
    const auto* convex = dynamic_cast<const btConvexTriangleCallback*>(callback);
    return convex == nullptr ? nullptr : convex->m_manifoldPtr;
}

// The contact points of a trigger's pair with a concave shape, when the walk
// is one.
btPersistentManifold* TriggerPairOf(btTriangleCallback* callback)
{
    btPersistentManifold* pair = PairOf(callback);
    if (pair == nullptr)
        return nullptr;
    const bool trigger = pair->getBody0()->getUserIndex() == kObjectTrigger ||
                         pair->getBody1()->getUserIndex() == kObjectTrigger;
    return trigger ? pair : nullptr;
}

// A scaled mesh's triangles as its shape scales them.
struct ScaledTriangles final : StoppableTriangles
{
    ScaledTriangles(StoppableTriangles& inner, const btVector3& scaling) : m_Inner(inner), m_Scaling(scaling) {}

    bool Stopped() override { return m_Inner.Stopped(); }
    bool Walked(int nodes) override { return m_Inner.Walked(nodes); }
    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override
    {
        btVector3 scaled[3] = {triangle[0] * m_Scaling, triangle[1] * m_Scaling, triangle[2] * m_Scaling};
        m_Inner.processTriangle(scaled, partId, triangleIndex);
    }

    StoppableTriangles& m_Inner;
    btVector3 m_Scaling;
};

// The triangles of a concave shape under a box, for a receiver that may
// stop: the kit's own walk of a mesh's tree (its box taken into the mesh's
// unscaled frame, a negative scale swapping its ends, as Bullet's scaled
// shape does); a height field's cells under the box.
void WalkTriangles(const btScaledBvhTriangleMeshShape& shape, StoppableTriangles& triangles, const btVector3& low,
                   const btVector3& high)
{
    const btVector3& scaling = shape.getLocalScaling();
    if (scaling == btVector3(1, 1, 1))
    {
        WalkMeshInBox(*shape.getChildShape(), low, high, triangles);
        return;
    }
    btVector3 scaledLow, scaledHigh;
    for (int axis = 0; axis < 3; ++axis)
    {
        const btScalar inverse = 1.0f / scaling[axis];
        scaledLow[axis] = (scaling[axis] >= 0.0f ? low[axis] : high[axis]) * inverse;
        scaledHigh[axis] = (scaling[axis] <= 0.0f ? low[axis] : high[axis]) * inverse;
    }
    ScaledTriangles scaled(triangles, scaling);
    WalkMeshInBox(*shape.getChildShape(), scaledLow, scaledHigh, scaled);
}

void WalkTriangles(const WalkableHeightField& shape, StoppableTriangles& triangles, const btVector3& low,
                   const btVector3& high)
{
    shape.WalkInBox(low, high, triangles);
}

// Bullet's concave shapes give every narrowphase pair their triangles
// under the other shape's bounds through this one walk (contact tests of
// convex shapes and compound children alike, and sweeps).
template <class Concave> struct Metered final : Concave
{
    using Concave::Concave;

    void processAllTriangles(btTriangleCallback* callback, const btVector3& low, const btVector3& high) const override
    {
        TriangleMeter* meter = RunningMeter();
        if (meter == nullptr)
        {
            Concave::processAllTriangles(callback, low, high);
            return;
        }
        const btPersistentManifold* pair = PairOf(callback);
        meter->BeginPair(pair != nullptr ? pair->getBody0() : nullptr, pair != nullptr ? pair->getBody1() : nullptr);
        if (btPersistentManifold* triggerPair = TriggerPairOf(callback))
        {
            // Its points of the last step that still hold (moved with both
            // objects) show it touching without a walk.
            triggerPair->refreshContactPoints(triggerPair->getBody0()->getWorldTransform(),
                                              triggerPair->getBody1()->getWorldTransform());
            if (triggerPair->getNumContacts() > 0)
                return;
            TriangleUntilTouching untilTouching(*callback, *triggerPair, *meter);
            WalkTriangles(*this, untilTouching, low, high);
            return;
        }
        if (!meter->Open())
            return;
        MeteredTriangles metered(*callback, *meter);
        WalkTriangles(*this, metered, low, high);
    }

    // The meter of the shape's scene while a step's narrowphase runs.
    TriangleMeter* RunningMeter() const
    {
        const ShapeImpl* shape = static_cast<const ShapeImpl*>(this->getUserPointer());
        if (shape == nullptr || shape->actor == nullptr || shape->actor->scene == nullptr)
            return nullptr;
        TriangleMeter& meter = shape->actor->scene->triangleMeter;
        return meter.Running() ? &meter : nullptr;
    }
};

// A ray's hits on a mesh's triangles, handed to the query's callback as
// Bullet hands them (the normal turned to the world, the triangle named).
struct MeshRayHits final : btTriangleRaycastCallback
{
    MeshRayHits(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result,
                const btCollisionObject& object, const btMatrix3x3& basis)
        : btTriangleRaycastCallback(from, to, result.m_flags), m_Result(result), m_Object(object), m_Basis(basis)
    {
        m_hitFraction = result.m_closestHitFraction;
    }

    btScalar reportHit(const btVector3& normalLocal, btScalar fraction, int partId, int triangleIndex) override
    {
        btCollisionWorld::LocalShapeInfo triangle;
        triangle.m_shapePart = partId;
        triangle.m_triangleIndex = triangleIndex;
        btCollisionWorld::LocalRayResult hit(&m_Object, &triangle, m_Basis * normalLocal, fraction);
        return m_Result.addSingleResult(hit, true);
    }

    btCollisionWorld::RayResultCallback& m_Result;
    const btCollisionObject& m_Object;
    btMatrix3x3 m_Basis;
};

// A ray's settings a child's hits keep (a sweep's have none).
void CopySettings(const btCollisionWorld::RayResultCallback& from, btCollisionWorld::RayResultCallback& to)
{
    to.m_flags = from.m_flags;
}
void CopySettings(const btCollisionWorld::ConvexResultCallback&, btCollisionWorld::ConvexResultCallback&) {}

// A compound child's hits, a ray's or a sweep's, named as Bullet names a
// child's: part -1, the child's index in place of a triangle (also for a
// mesh or height-field child, whose triangle Bullet would leave there to be
// taken for a child).
template <class Result, class Hit> struct ChildHits final : Result
{
    ChildHits(int child, Result& result) : m_Child(child), m_Result(result)
    {
        this->m_closestHitFraction = result.m_closestHitFraction;
        CopySettings(result, *this);
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override { return m_Result.needsCollision(proxy); }
    btScalar addSingleResult(Hit& hit, bool normalInWorldSpace) override
    {
        btCollisionWorld::LocalShapeInfo child;
        child.m_shapePart = -1;
        child.m_triangleIndex = m_Child;
        hit.m_localShapeInfo = &child;
        const btScalar fraction = m_Result.addSingleResult(hit, normalInWorldSpace);
        this->m_closestHitFraction = m_Result.m_closestHitFraction;
        return fraction;
    }

    int m_Child;
    Result& m_Result;
};
using ChildRayHits = ChildHits<btCollisionWorld::RayResultCallback, btCollisionWorld::LocalRayResult>;
using ChildSweepHits = ChildHits<btCollisionWorld::ConvexResultCallback, btCollisionWorld::LocalConvexResult>;

// A ray's hits on the triangles a walk along it hands, charged to the
// meter. `scale` divides the ray's ends in the shape's frame: a mesh's
// tree is walked unscaled.
template <typename WalkAlong>
void RayTestTriangles(const btTransform& from, const btTransform& to, const btCollisionObject& object,
                      const btVector3& scale, const btTransform& world, btCollisionWorld::RayResultCallback& result,
                      TriangleMeter& meter, WalkAlong walkAlong)
{
    if (!meter.Open())
        return;
    const btTransform toShape = world.inverse();
    const btVector3 localFrom = (toShape * from.getOrigin()) / scale, localTo = (toShape * to.getOrigin()) / scale;
    MeshRayHits hits(localFrom, localTo, result, object, world.getBasis());
    MeteredTriangles metered(hits, meter);
    walkAlong(localFrom, localTo, metered, hits.m_hitFraction);
}

void RayTestMesh(const btTransform& from, const btTransform& to, const btCollisionObject& object,
                 const btScaledBvhTriangleMeshShape& shape, const btTransform& world,
                 btCollisionWorld::RayResultCallback& result, TriangleMeter& meter)
{
    RayTestTriangles(from, to, object, shape.getLocalScaling(), world, result, meter,
                     [&](const btVector3& localFrom, const btVector3& localTo, StoppableTriangles& metered,
                         const btScalar&) { WalkMeshAlongRay(*shape.getChildShape(), localFrom, localTo, metered); });
}

void RayTestHeightField(const btTransform& from, const btTransform& to, const btCollisionObject& object,
                        const WalkableHeightField& field, const btTransform& world,
                        btCollisionWorld::RayResultCallback& result, TriangleMeter& meter)
{
    RayTestTriangles(from, to, object, btVector3(1, 1, 1), world, result, meter,
                     [&](const btVector3& localFrom, const btVector3& localTo, StoppableTriangles& metered,
                         const btScalar& reach) { field.WalkAlongRay(localFrom, localTo, metered, reach); });
}

// Hands each of the compound's children to test, in the order Bullet's
// compound queries meet them: those walkTree finds in its tree, else the
// whole list.
template <class TestChild, class WalkTree>
void ForEachChild(const btCompoundShape& compound, TestChild test, WalkTree walkTree)
{
    struct Leaves final : btDbvt::ICollide
    {
        explicit Leaves(TestChild& test) : m_Test(test) {}
        void Process(const btDbvtNode* leaf) override { m_Test(leaf->dataAsInt); }
        TestChild& m_Test;
    } leaves(test);
    if (const btDbvt* tree = compound.getDynamicAabbTree())
    {
        walkTree(*tree, leaves);
        return;
    }
    for (int child = 0; child < compound.getNumChildShapes(); ++child)
        test(child);
}

// Sets a broadphase walk along the move as Bullet's own walks set theirs.
void AimAlong(btBroadphaseRayCallback& walk, const btVector3& move)
{
    const btVector3 direction = move.fuzzyZero() ? btVector3(0, 0, 0) : move.normalized();
    for (int axis = 0; axis < 3; ++axis)
    {
        walk.m_rayDirectionInverse[axis] =
            direction[axis] == 0.0f ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[axis];
        walk.m_signs[axis] = walk.m_rayDirectionInverse[axis] < 0.0f;
    }
    walk.m_lambda_max = direction.dot(move);
}

// Bullet's walk of the objects along a ray, as its own rayTest does, each
// object's shape tested by the kit's ray test.
struct RayWalk final : btBroadphaseRayCallback
{
    RayWalk(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result,
            TriangleMeter& meter)
        : m_From(btQuaternion::getIdentity(), from), m_To(btQuaternion::getIdentity(), to), m_Result(result),
          m_Meter(meter)
    {
        AimAlong(*this, to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        if (m_Result.m_closestHitFraction == 0.0f)
            return false;
        btCollisionObject& object = *static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (m_Result.needsCollision(object.getBroadphaseHandle()))
            RayTestShape(m_From, m_To, object, *object.getCollisionShape(), object.getWorldTransform(), m_Result,
                         m_Meter);
        return true;
    }

    btTransform m_From, m_To;
    btCollisionWorld::RayResultCallback& m_Result;
    TriangleMeter& m_Meter;
};

// A sweep against one object's shape (world is the shape's place), as
// Bullet's objectQuerySingle, but a compound's children walked here so
// that each hit names its child.
void SweepTestShape(const btConvexShape& cast, const btTransform& from, const btTransform& to,
                    btCollisionObject& object, const btCollisionShape& shape, const btTransform& world,
                    btCollisionWorld::ConvexResultCallback& result, btScalar allowedPenetration)
{
    if (!shape.isCompound())
    {
        btCollisionWorld::objectQuerySingle(&cast, from, to, &object, &shape, world, result, allowedPenetration);
        return;
    }
    const btCompoundShape& compound = static_cast<const btCompoundShape&>(shape);
    ForEachChild(
        compound,
        [&](int child) {
            ChildSweepHits hits(child, result);
            SweepTestShape(cast, from, to, object, *compound.getChildShape(child),
                           world * compound.getChildTransform(child), hits, allowedPenetration);
        },
        [&](const btDbvt& tree, btDbvt::ICollide& leaves) {
            const btTransform toCompound = world.inverse();
            btVector3 low, high, toLow, toHigh;
            cast.getAabb(toCompound * from, low, high);
            cast.getAabb(toCompound * to, toLow, toHigh);
            low.setMin(toLow);
            high.setMax(toHigh);
            tree.collideTV(tree.m_root, btDbvtVolume::FromMM(low, high), leaves);
        });
}

// Bullet's walk of the objects a sweep's bounds pass, as its own
// convexSweepTest does, each object's shape swept by SweepTestShape.
struct SweepWalk final : btBroadphaseRayCallback
{
    SweepWalk(const btConvexShape& cast, const btTransform& from, const btTransform& to,
              btCollisionWorld::ConvexResultCallback& result, btScalar allowedPenetration)
        : m_Cast(cast), m_From(from), m_To(to), m_Result(result), m_AllowedPenetration(allowedPenetration)
    {
        AimAlong(*this, to.getOrigin() - from.getOrigin());
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        if (m_Result.m_closestHitFraction == 0.0f)
            return false;
        btCollisionObject& object = *static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (m_Result.needsCollision(object.getBroadphaseHandle()))
            SweepTestShape(m_Cast, m_From, m_To, object, *object.getCollisionShape(), object.getWorldTransform(),
                           m_Result, m_AllowedPenetration);
        return true;
    }

    const btConvexShape& m_Cast;
    btTransform m_From, m_To;
    btCollisionWorld::ConvexResultCallback& m_Result;
    btScalar m_AllowedPenetration;
};

} // namespace

// Bullet runs a mesh's own ray walk, and a height field's walk of the
// cells along the ray, with a callback of its own, which no meter sees,
// alone or as a compound's child: a ray through a mesh of many triangles
// stacked on its path, through a body of several mesh colliders, or along a
// large field, tested them all. Here the kit's meshes and height fields are
// walked by the kit and charged, whoever holds them; other shapes are
// Bullet's.
void RayTestShape(const btTransform& from, const btTransform& to, btCollisionObject& object,
                  const btCollisionShape& shape, const btTransform& world, btCollisionWorld::RayResultCallback& result,
                  TriangleMeter& meter)
{
    if (shape.getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE)
    {
        RayTestMesh(from, to, object, static_cast<const btScaledBvhTriangleMeshShape&>(shape), world, result, meter);
        return;
    }
    if (shape.getShapeType() == TERRAIN_SHAPE_PROXYTYPE)
    {
        // Every height field of the kit's is one it walks.
        RayTestHeightField(from, to, object, static_cast<const WalkableHeightField&>(shape), world, result, meter);
        return;
    }
    if (!shape.isCompound())
    {
        btCollisionWorld::rayTestSingle(from, to, &object, &shape, world, result);
        return;
    }
    const btCompoundShape& compound = static_cast<const btCompoundShape&>(shape);
    ForEachChild(
        compound,
        [&](int child) {
            ChildRayHits hits(child, result);
            RayTestShape(from, to, object, *compound.getChildShape(child), world * compound.getChildTransform(child),
                         hits, meter);
        },
        [&](const btDbvt& tree, btDbvt::ICollide& leaves) {
            btDbvt::rayTest(tree.m_root, world.inverseTimes(from).getOrigin(), world.inverseTimes(to).getOrigin(),
                            leaves);
        });
}

void KitWorld::rayTest(const btVector3& from, const btVector3& to, RayResultCallback& callback) const
{
    MeteredQuery metered(m_Scene.triangleMeter);
    RayWalk walk(from, to, callback, m_Scene.triangleMeter);
    LayersOfQuery layers(*m_Scene.broadphase, dynamic_cast<const QueryLayers*>(&callback));
    m_broadphasePairCache->rayTest(from, to, walk);
}

void KitWorld::convexSweepTest(const btConvexShape* shape, const btTransform& from, const btTransform& to,
                               ConvexResultCallback& callback, btScalar allowedPenetration) const
{
    MeteredQuery metered(m_Scene.triangleMeter);
    // The bounds of the shape's turn over the sweep, as Bullet takes them.
    btVector3 linear, angular, low, high;
    btTransformUtil::calculateVelocity(from, to, 1.0f, linear, angular);
    btTransform turn(from.getRotation());
    shape->calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, 1.0f, low, high);
    SweepWalk walk(*shape, from, to, callback, allowedPenetration);
    LayersOfQuery layers(*m_Scene.broadphase, dynamic_cast<const QueryLayers*>(&callback));
    m_broadphasePairCache->rayTest(from.getOrigin(), to.getOrigin(), walk, low, high);
}

btCollisionShape* NewMeteredMeshShape(btBvhTriangleMeshShape* mesh)
{
    return new Metered<btScaledBvhTriangleMeshShape>(mesh, btVector3(1, 1, 1));
}

btCollisionShape* NewMeteredHeightField(int rows, int columns, const short* heights, float heightScale, float lowest,
                                        float highest, bool flipQuadEdges)
{
    return new Metered<WalkableHeightField>(rows, columns, heights, heightScale, lowest, highest, flipQuadEdges);
}

} // namespace physkit
