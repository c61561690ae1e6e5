#pragma once
// The kit's objects as Bullet holds them. Private to Platform/PhysicsKit:
// nothing outside this folder includes it.
//
// Every public handle (Sdk, Scene, Actor, Shape, Material) is the empty base
// of one implementation struct here; the kit casts between the two.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitPool.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace physkit
{

struct SceneImpl;
struct ActorImpl;
struct JointImpl;

// The error stream the SDK was made with, null before and after.
void ReportKitError(int code, const char* message, const char* file, int line);
#define KIT_ERROR(code, message) ::physkit::ReportKitError((code), (message), __FILE__, __LINE__)

// What a Bullet collision object's user index says it is. Its second user
// index holds the layers it collides as (an actor's solid shapes', a
// trigger's own), for the pair filter.
enum ObjectKind
{
    kObjectActor = 1,   // an actor's body; user pointer: ActorImpl
    kObjectTrigger = 2, // a trigger shape's own object; user pointer: ShapeImpl
};

inline uint32_t LayersOfObject(const btCollisionObject& object)
{
    return static_cast<uint32_t>(object.getUserIndex2());
}

struct MaterialImpl final : Material
{
    SceneImpl* scene = nullptr;
    MaterialDesc desc;
    int index = 0;

    // After a change of what contacts combine (frictions, restitutions,
    // modes, flags): the default material's reaches its scene's bodies.
    void CombineChanged();
};

// A cooked triangle mesh as Bullet holds it: the arrays and the BVH over
// them. Shared by the mesh's handle and every shape that uses it.
struct TriangleMeshData
{
    std::vector<float> vertices; // x, y, z per vertex
    std::vector<int> indices;    // three per triangle
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

struct TriangleMeshImpl final : TriangleMesh
{
    std::shared_ptr<TriangleMeshData> data;
};

// A cooked convex hull: its points (x, y, z each).
struct ConvexMeshData
{
    std::vector<float> points;
};

struct ConvexMeshImpl final : ConvexMesh
{
    std::shared_ptr<ConvexMeshData> data;
};

// A height field's samples as Bullet reads them: heights column-major
// (index j x rows + i, Bullet's x is the kit's row), and each sample's two
// material bytes in the kit's order (index i x columns + j). Shared by the
// field's handle and every shape made from it, since Bullet keeps a pointer.
struct HeightFieldData
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<short> heights;
    std::vector<uint8_t> material0; // with the tessellation flag in bit 7
    std::vector<uint8_t> material1;
    short lowest = 0;
    short highest = 0;

    // The 7-bit material of the triangle Bullet numbers (part, index) at a quad.
    int TriangleMaterial(int partId, int triangleIndex) const;
    bool Tessellated() const { return (material0[0] & kHeightFieldTessellationFlag) != 0; }
};

struct HeightFieldImpl final : HeightField
{
    std::shared_ptr<const HeightFieldData> data;
};

struct ShapeImpl final : Shape, PoolAllocated<ShapeImpl>
{
    ActorImpl* actor = nullptr;
    std::unique_ptr<btCollisionShape> collisionShape;
    // Its child index in its actor's compound (-1: not a child, a trigger or wheel).
    int childIndex = -1;
    // Its index in its actor's list of shapes.
    int shapeIndex = -1;
    // Only for trigger shapes: their own object without contact response.
    std::unique_ptr<btCollisionObject> triggerObject;
    ShapeType type = kShapeSphere;
    Vector3f halfExtents = Vector3f(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    float height = 0.0f;
    uint32_t capsuleFlags = 0;
    btTransform localPose = btTransform::getIdentity();
    uint32_t flags = 0;
    int group = 0;
    int materialIndex = 0;
    CCDSkeleton* ccdSkeleton = nullptr;
    void* userData = nullptr;
    // Convex and mesh shapes: the handle the shape was made with and the
    // data it keeps alive (the handle may be released before the shape).
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    std::shared_ptr<const ConvexMeshData> convexData;
    std::shared_ptr<const TriangleMeshData> triangleData;
    uint32_t meshFlags = 0;
    // Height-field shapes: the handle, the samples, the scales and the
    // material bits above the samples' own.
    HeightField* heightField = nullptr;
    std::shared_ptr<const HeightFieldData> heightData;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    int materialIndexHighBits = 0;
    int holeMaterial = 0;
    // Where Bullet's shape sits inside the kit's: Bullet centres a height
    // field on its bounds, the kit puts sample (0, 0) at the shape's pose.
    btTransform leafOffset = btTransform::getIdentity();
    // Wheel shapes: their settings, spin and whether the ray touched.
    float suspensionTravel = 0.0f;
    SpringDesc suspension;
    float inverseWheelMass = 1.0f;
    uint32_t wheelFlags = 0;
    TireFunctionDesc longitudalTire;
    TireFunctionDesc lateralTire;
    float wheelSpin = 0.0f;
    bool wheelContact = false;
    // Released while its scene reported: kept until the reports end.
    bool released = false;

    bool IsTrigger() const { return (flags & kShapeTriggerFlags) != 0; }
    // The Bullet shape's pose in the actor's frame.
    btTransform LeafPose() const { return localPose * leafOffset; }
    // The kit material index of a contact on the leaf Bullet names by
    // (part, index): a height field's triangle, or the shape's own.
    int ContactMaterial(int partId, int triangleIndex) const
    {
        return type == kShapeHeightField ? HeightFieldMaterial(partId, triangleIndex) : materialIndex;
    }
    int HeightFieldMaterial(int partId, int triangleIndex) const;
    // Wheels are rays of the kit, not children of the body's compound.
    bool IsWheel() const { return type == kShapeWheel; }
    // Builds collisionShape from the dimensions; the user pointer leads back here.
    void BuildCollisionShape();
    void BuildHeightFieldShape();
    float Volume() const;
};

// A Bullet body with the kit's settings that a step reads: damping as
// v / (1 + d dt) (Bullet's own is (1 - d)^dt with d clamped to [0, 1]) and
// the angular speed limit (Bullet has none). They live on the body, so that
// a step reads the bodies and nothing else of the actors.
struct KitBody final : btRigidBody, PoolAllocated<KitBody>
{
    using btRigidBody::btRigidBody;
    using PoolAllocated<KitBody>::operator new;
    using PoolAllocated<KitBody>::operator delete;

    // Before the step moves the body.
    void Damp(float dt);
    // After the step has moved it.
    void LimitAngularVelocity();
    // Before the step moves it: forces, gravity and contacts of the step may
    // have taken it past the kit's kMaxSpeed (a force of 1e10 on 1e-7 kg).
    void LimitToKitSpeeds();

    // Jointed bodies never touch. Bullet's way (addConstraint's last
    // argument) lists each constraint on both bodies and searches the list
    // on every removal and pair test, so a body of many joints paid their
    // number for each; here each body counts the joints to each other one.
    void CountJointTo(const btCollisionObject& other, int change);
    bool checkCollideWithOverride(const btCollisionObject* other) const override;

    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float maxAngularVelocity = 7.0f;
    std::unordered_map<const btCollisionObject*, int> jointsTo;
};

// Bullet's compound, whose bounds a child resized in place widens at once:
// Bullet widens them only for a child added, and otherwise walks every child.
// Its tree of children can be taken down while many children come or move
// (Bullet's walks of a compound without a tree visit every child: the same
// answers) and built again with the children in a scattered order, since
// children stored in order along a row would make the tree a deep chain.
struct KitCompoundShape : btCompoundShape
{
    using btCompoundShape::btCompoundShape;
    void Enclose(const btVector3& low, const btVector3& high)
    {
        m_localAabbMin.setMin(low);
        m_localAabbMax.setMax(high);
    }
    bool HasTree() const { return m_dynamicAabbTree != nullptr; }
    // Returns whether there was a tree to take down.
    bool TakeDownTree();
    void BuildTree();
};

struct ActorImpl final : Actor, PoolAllocated<ActorImpl>
{
    // Below this many shapes an actor does its owed work at once; above it a
    // compound's tree is built again rather than edited child by child.
    static constexpr size_t kManyChildren = 16;
    SceneImpl* scene = nullptr;
    std::unique_ptr<KitBody> body;
    std::unique_ptr<KitCompoundShape> compound;
    std::vector<ShapeImpl*> shapes;
    void* userData = nullptr;
    int group = 0;
    bool isDynamic = false;
    int sceneIndex = -1;
    // The joints naming this actor, each with the end (0 or 1) that does;
    // an entry's place is in the joint (JointImpl::placeInActor).
    std::vector<std::pair<JointImpl*, int>> joints;
    // Where the Bullet body sits in the actor's frame: a body's centre of
    // mass; a static actor's one solid shape (the origin when it has
    // several). The actor's origin is bodyWorld * centreOfMass^-1.
    btTransform centreOfMass = btTransform::getIdentity();
    // Its inverse, and whether it is the identity (a body of one shape at its
    // frame, the common case): each step's write-back reads every origin.
    btTransform inverseCentreOfMass = btTransform::getIdentity();
    bool centreAtOrigin = true;
    float mass = 1.0f;
    btVector3 massSpaceInertia = btVector3(1, 1, 1);
    uint32_t bodyFlags = 0;
    int solverIterationCount = 4;
    // Layers of the solid shapes, and the layers they collide with.
    uint32_t solidLayers = 0;
    uint32_t collidesWithLayers = 0;
    // Swept-sphere radius of the CCD skeletons (0: none), and whether a
    // shape sweeps against bodies too.
    float ccdRadius = 0.0f;
    bool ccdAgainstBodies = false;
    // Whether any shape is a trigger or a wheel: most actors have neither.
    bool hasTriggers = false;
    bool hasWheels = false;
    // Every solid shape has the default material (and none is a height field).
    bool onlyDefaultMaterial = true;
    // How many shapes give each part of the summary above, so that a shape
    // leaving or changing takes its part out at once, whatever the count.
    struct SummaryCounts
    {
        int solidInLayer[32] = {};
        int triggers = 0;
        int wheels = 0;
        int otherMaterials = 0;
        int swept = 0;
        int sweptAgainstBodies = 0;
    };
    SummaryCounts summaryCounts;
    // Work owed by shapes added or taken out, done once before the actor
    // is next asked anything or stepped (Settle), so that a body built or
    // taken apart one shape at a time costs its shapes, not their square:
    // the mass from the shapes (its density and total mass), the summary
    // (only when the sweeping shape with the smallest radius left) and the
    // compound's bounds after a removal (meanwhile a superset).
    bool massOwed = false;
    float owedDensity = 0.0f;
    float owedTotalMass = 0.0f;
    bool summaryOwed = false;
    bool boundsOwed = false;
    // Children added to the compound since the actor last settled: when
    // they are most of it, its tree is taken down and built when it settles.
    int childrenAddedUnsettled = 0;
    // Released while its scene reported: kept until the reports end.
    bool released = false;
    // A character controller's capsule: released only with its controller.
    bool ofController = false;

    bool IsKinematic() const { return (bodyFlags & kBodyKinematic) != 0; }
    btTransform OriginTransform() const;
    void SetCentreOfMass(const btTransform& frame);
    void PlaceOrigin(const btTransform& origin, bool teleport);
    bool HoldsShape(const ShapeImpl* shape) const;
    void RemoveFromShapeList(ShapeImpl* shape);
    // Puts a shape into the compound, or a trigger into the world on its own.
    void AttachShape(ShapeImpl* shape);
    void DetachShape(ShapeImpl* shape);
    void TurnChildTiesAside(int childIndex);
    // Gives the shape's new Bullet shape, of the kind of the previous one,
    // the previous one's place (a child's, the body's own, a trigger's).
    void ReplaceBulletShape(ShapeImpl& shape, const btCollisionShape* previous);
    // Bullet's compounds cost far more in contact than plain shapes: a body
    // whose one solid shape sits at its frame carries that shape itself,
    // else the compound of its solid shapes.
    void ChooseBodyShape();
    // The solid shape the body carries itself, or null for the compound.
    ShapeImpl* DirectShape() const;
    // The shape behind a compound child index that Bullet reports.
    ShapeImpl* ShapeOfChild(int childIndex) const;
    // Moves the body's frame within the actor, the origin staying put.
    void SetBodyFrame(const btTransform& frame);
    // A static actor's frame follows its one solid shape; then the body's
    // shape is chosen.
    void FitBodyToShapes();
    void RefreshShapeSummary();
    // Counts one shape into the summary (change 1) or out of it (-1); the
    // summary to the body.
    void CountInSummary(const ShapeImpl& shape, int change);
    void ApplySummary();
    // Around a change of a shape's group, flags or material.
    void ShapeChanging(const ShapeImpl& shape) { CountInSummary(shape, -1); }
    void ShapeChanged(const ShapeImpl& shape);
    // Does the owed work above; SettleIfFew only for an actor of a few shapes.
    void Settle();
    void SettleIfFew();
    // The mass properties from the solid shapes' volumes.
    void ComputeMassFromShapes(float density, float totalMass);
    // Whether contacts of the body ask for the materials callback (see
    // SceneImpl::defaultCombine), with Bullet's own values set for when not.
    void ApplyMaterialCombine(bool onlyDefaultMaterial);
    void SyncTriggers();
    void ApplyMassProperties();
    void ApplyFactors();
    // The CCD skeletons' swept sphere while the scene sweeps, none otherwise.
    void ApplySweepRadius();
    void UpdateBounds();
    bool RefuseOnStatic(const char* operation) const;
};

// Bullet's tree broadphase keeps a set of moving objects and a set of fixed
// ones, and pairs only what meets a moving object. Bullet puts a new object
// into the moving set and searches both sets for it, and any change of its
// bounds takes a fixed object back into the moving set: static objects
// piled at one point each searched every other. The kit's static objects
// never pair with each other (SceneImpl::ObjectsMayCollide), so here they
// join, move and stay in the fixed set and search only the moving set.
//
// Bullet's tree puts a leaf beside the nearest one: leaves added in order
// along a row (a level's colliders or bodies as stored) each go to the end
// of the row, a chain that each next one walks. New objects, static or
// moving, wait until the broadphase is next asked anything and then join in
// a scattered order, each as Bullet would have joined it (a moving one
// searching both sets for its pairs).
//
// A body of no collider (an empty compound) has nothing to meet, yet its
// bounds are a point at its place: thousands falling together at one place
// made a tree of coincident leaves that each step's move walked, the square
// of their count. Such an object stays out of both sets (bare) for as long
// as it meets nothing: it joins as any new object once it gains a collider,
// and leaves the tree, with its pairs, when it loses its last one.
// Bullet's pair cache, bounding the pairs of piles, knowing each proxy's
// partners. Each overlapping pair carries its contact manifold and solver
// rows, some 2 KB: bodies piled at one point make every two of them a pair,
// the square of their count from their bytes (1,500 sphere bodies, 415 KB
// stored, held 2.2 GB). A proxy whose search met more than kPileOverlaps
// others it may pair with (KitBroadphase::PairWithSets), or that holds that
// many pairs, is a pile member. A pair of two members is a pile pair: a new
// one is refused (the two do not touch, with one error for the scene) when
// a moving one of the two already holds kPairsInPile pile pairs. Each pair
// is so charged to a non-member or to the moving members under their share,
// and a scene holds at most (kPileOverlaps + kPairsInPile) pairs a proxy. One large object over many
// small ones is no pile (the small ones are no members): a platform keeps
// every crate it carries. The share is each proxy's own, so a pile in one
// place refuses nothing elsewhere, and resting contacts are no pile: a box
// packed among others touches 26, a plank of a crib lies across the 28 below
// and the 28 above it.
// An object leaving the world drops and cleans its own pairs, where Bullet's
// cache walks every pair of the scene (a level of touching bodies then cost
// bodies x pairs at quit). Pairs go in the order Bullet's walk took them,
// ascending place in the pair array, so that the pairs and contacts left
// stand in the same order.
class KitPairCache final : public btHashedOverlappingPairCache
{
public:
    static const int kPileOverlaps = 128;
    static const int kPairsInPile = 16;

    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    // What the proxy's last search found; forgotten when it leaves.
    void SetPileMember(const btBroadphaseProxy* proxy, bool member);
    // Its last search met more than kPileOverlaps others it may pair with,
    // or it holds that many pairs (found by others' searches since).
    bool IsPileMember(const btBroadphaseProxy* proxy) const;
    int64_t GetRefusedPairs() const { return m_Refused; }
    // Drops (and cleans) the proxy's pairs that the filter now refuses.
    void DropRefusedPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher);
    // Drops (and cleans) the proxy's pairs whose leaves no longer meet.
    void DropPairsApart(btBroadphaseProxy* proxy, btDispatcher* dispatcher);
    // Empties the contact manifolds of the proxy's pairs (a compound pair's
    // of every child), found through its partners.
    void ForgetContactPointsOf(const btBroadphaseProxy* proxy);

private:
    using PartnerSets = std::unordered_map<const btBroadphaseProxy*, std::unordered_set<btBroadphaseProxy*>>;
    static size_t PartnerCount(const PartnerSets& sets, const btBroadphaseProxy* proxy);
    template <class Drop> void DropPairsWhere(btBroadphaseProxy* proxy, btDispatcher* dispatcher, Drop drop);
    bool HasSpentPileShare(const btBroadphaseProxy* proxy) const;
    void ReportPileRefused(const btBroadphaseProxy& member) const;
    // Places in the pair array of the proxy's pairs, ascending.
    std::vector<int> PlacesOfPairs(btBroadphaseProxy* proxy);

    PartnerSets m_Partners;
    // The pairs made while both proxies were pile members.
    PartnerSets m_PilePartners;
    std::unordered_set<const btBroadphaseProxy*> m_PileMembers;
    int64_t m_Refused = 0;
};

// The narrowphase's work against concave shapes (meshes and height fields):
// the triangles a step tests. Bullet tests a body against every triangle
// under its bounds of every concave shape it overlaps, so a body over many
// colliders naming one large mesh costs colliders x triangles a step. Past
// the budget the step's concave pairs test no more triangles (their
// contacts are left out), with one error a scene.
class TriangleMeter
{
public:
    // A thousand bodies each resting on a few dozen triangles, or a hundred
    // large boxes across a fine grid, fit; a step at the budget costs a few
    // hundredths of a second of contact generation.
    static constexpr int64_t kTrianglesPerStep = 32768;

    // A query (a ray or a sweep) tests triangles under its own bounds: a
    // capsule swept across a mesh of cells a tenth of its size, or a sweep
    // some units long, fits.
    static constexpr int64_t kTrianglesPerQuery = 4096;

    // The nodes of meshes' trees a step or query walks, per triangle of its
    // budget: a walk that hands T triangles of a tree D deep walks at most
    // 2 D T nodes besides those that hold its box or ray but lead to no
    // triangle, and Bullet's trees of a few million triangles are under 32
    // deep, so only trees shaped to hold the box in nodes and not in
    // triangles meet this (262,144 nodes a query, under a millisecond).
    static constexpr int64_t kNodesPerTriangle = 64;

    // A moving object tests this many triangles (and their nodes) a step
    // of its own for each of its colliders, up to a most, across all its
    // pairs, before it draws on the budget: a crate on a mesh ground tests
    // some 70, a plank of twenty colliders landing on cells of an eighth of
    // a unit some 1,250, so honest bodies are never cut, however many, and
    // a pile elsewhere spends only what it tests past its bodies' shares. A
    // share is a moving object's, not a pair's: a body over a thousand mesh
    // colliders at one place has one, and a body of a thousand colliders
    // has the most, so the step's shares stay in proportion to the bodies
    // stored, whatever lies under them or however many colliders each
    // lists.
    static constexpr int64_t kFreeTrianglesPerCollider = 128;
    static constexpr int64_t kFreeTrianglesPerBody = 4096;

    void BeginStep();
    void EndStep();
    // A query charges its own allowance, in or between steps; what the
    // step had spent is kept for it.
    void BeginQuery();
    void EndQuery();
    // Whether a shape's walk of its triangles may begin: false while
    // neither a step nor a query runs ...
    bool Running() const { return m_Running; }
    // A step's walk for the pair of the two objects begins (null: a walk of
    // no pair, which has no share): it draws on the share of the pair's
    // moving object. A pair's walks (a body's colliders over a mesh) come
    // one after another, so only a pair not seen just before looks its
    // share up.
    void BeginPair(const btCollisionObject* objectA, const btCollisionObject* objectB);
    // ... and false, noted, once the pair's share and the step's budget
    // are spent.
    bool Open();
    // Counts one triangle about to be tested; false when it is left out.
    bool Charge();
    // Counts nodes of a mesh's tree walked; false, noted, past the budget.
    bool ChargeNodes(int64_t nodes);
    // The same for a trigger's pair: from its moving object's share, as a
    // body's, then from the triggers' own allowance (a trigger's pair stops
    // at its first touching triangle), so that an honest trigger zone keeps
    // its floor whatever other triggers spent.
    bool TriggerOpen();
    bool ChargeTrigger();
    // Tested within the pairs' shares and from the budget.
    int64_t GetTestedLastStep() const { return m_Tested + m_OwnTested; }
    int64_t GetTestedLastQuery() const { return m_QueryTested; }

private:
    // What a moving object has left of its share this step.
    struct Share
    {
        int64_t triangles = 0;
        int64_t nodes = 0;
    };
    // A moving object's whole share: in proportion to its colliders (the
    // children of its compound), up to the most.
    static Share ShareOf(const btCollisionObject& owner);
    // The pair being walked and what its moving object has left, written
    // back to that object's share when another pair begins.
    struct PairShare
    {
        const void* objects[2] = {nullptr, nullptr};
        const void* owner = nullptr;
        int64_t triangles = 0;
        int64_t nodes = 0;
    };
    void KeepShare();
    // Counts one triangle to the pair's moving object's share; false once
    // it is spent.
    bool DrawShare();

    PairShare m_Share;
    PairShare m_StepShare;
    std::unordered_map<const void*, Share> m_Shares;
    int64_t m_OwnTested = 0;
    int64_t m_Tested = 0;
    int64_t m_Nodes = 0;
    int64_t m_TriggerTested = 0;
    int64_t m_Budget = kTrianglesPerStep;
    int64_t m_StepsCut = 0;
    bool m_Running = false;
    bool m_LeftOut = false;
    // The step's count, budget and state while a query runs.
    int64_t m_StepTested = 0;
    int64_t m_StepNodes = 0;
    bool m_StepRunning = false;
    bool m_StepLeftOut = false;
    int64_t m_QueryTested = 0;
    int64_t m_QueriesCut = 0;
};

// A query's allowance of the scene's meter, from its start to its end.
struct MeteredQuery
{
    explicit MeteredQuery(TriangleMeter& meter) : m_Meter(meter) { m_Meter.BeginQuery(); }
    ~MeteredQuery() { m_Meter.EndQuery(); }
    MeteredQuery(const MeteredQuery&) = delete;
    MeteredQuery& operator=(const MeteredQuery&) = delete;

    TriangleMeter& m_Meter;
};

// A ray against one object's shape (world is the shape's place), as
// Bullet's rayTestSingle, but the kit's meshes, alone or as a compound's
// children, walked by the kit with their triangles charged to the meter:
// every query's ray meets mesh triangles here.
void RayTestShape(const btTransform& from, const btTransform& to, btCollisionObject& object,
                  const btCollisionShape& shape, const btTransform& world, btCollisionWorld::RayResultCallback& result,
                  TriangleMeter& meter);

// Whether the shape swept from its start begins with its core (its axis,
// centre or inner box) inside the object's convex shape: deeper than any
// touch. A sweep from there would find each such shape at once with a
// penetration depth (EPA), and a shape moves out of such overlaps by being
// pushed apart, not by sweeping them, so sweeps skip them.
bool StartsInside(const btConvexShape& swept, const btTransform& from, const btCollisionObject& object);
// Whether a sweep from from to to skips the object as one it starts inside
// of: not a fixed one the move takes it deeper into.
bool SweepSkips(const btConvexShape& swept, const btTransform& from, const btTransform& to,
                const btCollisionObject& object);
// Whether a ray from the point starts well inside the shape at the pose, a
// sphere, box, capsule or convex hull (other shapes are never said to hold
// it). Bullet's ray test of a convex shape finds no hit from inside it: each
// support point it looks for lies ahead of the start, so the ray never
// steps. A trigger zone the ray starts in is no hit, whatever the ray's
// layers. A triangle mesh, closed or open, holds no start: its test reports
// a triangle's back face, so a ray from inside a closed mesh hits its far
// wall. A compound's children are asked one by one (KitBroadphase).
bool RayStartsInside(const btVector3& from, const btCollisionShape& shape, const btTransform& pose);
bool RayStartsInside(const btVector3& from, const btCollisionObject& object);

// Every actor is a compound of its shapes, and Bullet pairs the children of
// two compounds whose bounds overlap one by one, each pair with a contact
// manifold of its own (some 3.5 KB): two bodies of N colliders at one place
// would hold N x N of them. The child pairs a step makes are counted: the
// first few of each pair of actors are free while either actor has free
// ones left, so touching actors never spend the budget; past it the step
// makes no further child pairs (their contacts are left out), with one
// error a scene.
class ChildPairMeter
{
public:
    // Two crates of eight boxes face to face meet in four pairs, a body of
    // a few colliders on another in a handful.
    static constexpr int kFreePairsPerActorPair = 8;
    // Those first few are free only while one of the two actors has free
    // ones of its own left, this many a step for each of its colliders up
    // to a most, across all its pairs: a crate of eight packed among 26
    // others pays for some 50 (a pair draws on whichever of the two has
    // more left, so a floor under many crates leaves them to pay; a block
    // of crates on a floor draws some 26 a crate). So the step's free pairs
    // stay in proportion to the actors, not to their pairs: K crates heaped
    // at one place hold at most K x 64 free, not K x K x 4.
    static constexpr int64_t kFreePairsPerCollider = 16;
    static constexpr int64_t kFreePairsPerActor = 64;
    // A heap of a thousand such crates draws at most 8,192 more a step; the
    // budget's manifolds hold some 30 MB.
    static constexpr int64_t kExtraPairsPerStep = 8192;
    // The walks of child trees visit node pairs wherever bounds meet,
    // whether or not any children touch (children side by side without
    // touching, in trees whose nodes overlap): they are counted too. A
    // pair of crates walks some tens; the first 512 of each pair of actors
    // are free, and past them a step walks at most 64 for each pair of its
    // extra allowance (524,288), as a mesh's walk counts its tree's nodes.
    static constexpr int64_t kFreeNodesPerActorPair = 512;
    static constexpr int64_t kNodesPerPair = 64;
    // Past its first few, a pair draws on its actors' own allowances, this
    // many a step for each of an actor's colliders across all its pairs,
    // and only then on the budget: a plank of twenty colliders lying on a
    // floor is never cut, whatever a pile elsewhere spent, and the step's
    // own allowances stay in proportion to the colliders stored.
    static constexpr int64_t kOwnPairsPerCollider = 1;

    // A pair the filter refuses costs only its visit (a tree walk and the
    // filter's question, some 70 ns), but two piled bodies on layers that
    // never collide visit the product of their colliders: an actor visits
    // free as many as this for each of its colliders up to a most, across
    // all its pairs (a pair draws on whichever of its two actors has more
    // left: two ragdolls of twenty at one place visit 400), so that bodies
    // heaped at one place visit in proportion to their colliders, not to
    // their pairs, ...
    static constexpr int64_t kFreeRefusedPerCollider = 32;
    static constexpr int64_t kFreeRefusedPerActor = 4096;
    // ... and the scene's step then as many as this more, a few
    // milliseconds.
    static constexpr int64_t kExtraRefusedPerStep = 65536;

    void BeginStep();
    void EndStep();
    // Whether a child pair of these two actors may be made; charges it
    // unless it is among the first of their pair. Outside a step always
    // true. A pair held from an earlier step is charged again each step
    // before its actors' walk, so that what a step holds is bounded as what
    // it makes: a pile moving through another keeps no more.
    bool Charge(const void* actorA, int64_t collidersA, const void* actorB, int64_t collidersB);
    // Whether a walk of these two actors' children may go on after
    // visiting `nodes` more node pairs; charges those past the free ones.
    bool ChargeNodes(const void* actorA, const void* actorB, int64_t nodes);
    // Whether the walk of these two actors' children may go on past a pair
    // the filter refused; charges the visit unless one of the actors has
    // free visits left. Outside a step always true.
    bool ChargeRefused(const void* actorA, int64_t collidersA, const void* actorB, int64_t collidersB);
    int64_t GetExtraLastStep() const { return m_Extra; }
    int64_t GetExtraNodesLastStep() const { return m_ExtraNodes; }
    int64_t GetExtraRefusedLastStep() const { return m_ExtraRefused; }
    // The child pairs held (with their manifolds) at the end of the step.
    void Hold(int64_t pairs)
    {
        if (m_Running)
            m_Held += pairs;
    }
    int64_t GetHeldLastStep() const { return m_Held; }

private:
    // A compound pair's children are paired in one walk, so a pair of
    // actors not seen just before starts a new pair.
    void Meet(const void* actorA, const void* actorB);
    // Draws one on the free ones (pairs or refused visits, `kind`) of
    // whichever actor has more left, each actor having `perCollider` of
    // them for each collider up to `most`; false once both are spent.
    struct Drawn;
    bool DrawFree(int64_t Drawn::*kind, int64_t perCollider, int64_t most, const void* actorA, int64_t collidersA,
                  const void* actorB, int64_t collidersB);
    // Draws one pair on the actor's own allowance; false once it is spent.
    bool DrawOwn(const void* actor, int64_t colliders);
    // Counts `amount` first to the pair of actors' free ones, then to the
    // step's extra; false where the extra would pass its limit.
    bool Count(int64_t amount, int64_t& ofPair, int64_t freeOfPair, int64_t& extra, int64_t extraLimit);

    // Pairs past their actor pair's first few, and those of them drawn on
    // the actors' own allowances rather than the budget.
    int64_t m_Extra = 0;
    int64_t m_ExtraOwn = 0;
    int64_t m_ExtraNodes = 0;
    int64_t m_ExtraRefused = 0;
    int64_t m_Held = 0;
    int64_t m_StepsCut = 0;
    bool m_Running = false;
    // What a step cut first, which its error names: an honest block of
    // many bodies touching spends the pairs' budget as a pile at one place
    // does, so the error says what was left out, not where.
    enum class Cut
    {
        kNone,
        kPairs,
        kNodes,
        kRefused,
    };
    static const char* MessageOf(Cut cut);
    void NoteCut(Cut cut);
    Cut m_Cut = Cut::kNone;
    const void* m_LastActors[2] = {nullptr, nullptr};
    int m_PairsOfLastActors = 0;
    int64_t m_NodesOfLastActors = 0;
    // What each actor drew on its free pairs, its own allowance and its
    // free refused visits this step.
    struct Drawn
    {
        int64_t free = 0;
        int64_t own = 0;
        int64_t refused = 0;
    };
    std::unordered_map<const void*, Drawn> m_Drawn;
};

// What becomes of a pair of two touching actors' children: made, refused by
// the filter (their layers, an ignored pair), or refused by the step's
// child-pair budget (and so every later pair of the two actors this step),
// or refused by the filter when the step's refused visits are spent (the
// same).
enum class ChildPairVerdict
{
    kMade,
    kFiltered,
    kOverBudget,
    kFilteredOverBudget,
};
// Whether the filter refused the pair, whatever the budget says.
inline bool IsFiltered(ChildPairVerdict verdict)
{
    return verdict == ChildPairVerdict::kFiltered || verdict == ChildPairVerdict::kFilteredOverBudget;
}
// Filters and meters a child pair of two touching actors (either a leaf
// shape of a compound); a shape that is no kit shape is made. A pair held
// from an earlier step was charged before the walk: it is only filtered.
ChildPairVerdict ConsiderChildPair(const btCollisionShape* a, const btCollisionShape* b, bool held = false);
// Counts the child pairs a pair of actors holds after its walk (child is a
// leaf shape of either).
void NoteChildPairsHeld(const btCollisionShape* child, int64_t pairs);

// The dispatcher pairs two actors' compounds with the kit's walk of their
// children, which ends where the step's child pairs run out.
void UseKitCompoundPairs(btCollisionDispatcher& dispatcher);

// A mesh shape (over the mesh's shared BVH) and a height-field shape whose
// walks of their triangles are charged to their scene's meter.
btCollisionShape* NewMeteredMeshShape(btBvhTriangleMeshShape* mesh);
btCollisionShape* NewMeteredHeightField(int rows, int columns, const short* heights, float heightScale, float lowest,
                                        float highest, bool flipQuadEdges);

// How many objects a query has handed on over each stretch of its path,
// the path's points as distances along it: the stretches where a leaf's
// bounds (grown by the swept shape's) lie along it, each counted as many
// times as the object has shapes there at once. While no more than a
// pile's count are handed on in all, no point can hold more: the stretches
// are only listed, and a query meeting a few objects pays no more.
class PathDepth
{
public:
    explicit PathDepth(int limit) : m_Limit(limit) {}
    void Clear();
    // Whether count more objects over enter..leave keep each point of it at
    // most at the limit.
    bool Fits(btScalar enter, btScalar leave, int count);
    // Whether every point of enter..leave holds at least limit (at most the
    // limit given at construction).
    bool FullWithin(btScalar enter, btScalar leave, int limit);
    void Add(btScalar enter, btScalar leave, int count);
    // The most objects held at one point of the path.
    int Most();
    // Whether a point holds more than the limit.
    bool Exceeded() const { return m_Mapped && m_Most > m_Limit; }

private:
    struct Counted
    {
        btScalar enter, end;
        int count;
    };
    // The stretch holds at least one point (a ray grazing a corner).
    static btScalar End(btScalar leave);
    // From a list to the map of depths, once past the limit.
    void Map();
    void AddToMap(const Counted& counted);
    int MostWithin(btScalar enter, btScalar end) const;

    int m_Limit;
    int m_Total = 0;
    std::vector<Counted> m_Listed;
    bool m_Mapped = false;
    // The depth from each key up to the next, and the most of them.
    std::map<btScalar, int> m_DepthFrom;
    int m_Most = 0;
    std::vector<std::pair<btScalar, int>> m_Ends;
};

// The cheap part of a query callback's filter (layers, triggers, what the
// object is), which the broadphase asks before it counts an object toward a
// pile along the query's path: an object the query never meets fills no
// pile. A sweep's callback also says which objects it skips as ones its
// shape starts inside of (a test of its own, GJK's): the broadphase asks
// it, within the query's allowance of such asks, of the objects whose
// bounds hold the sweep's start before it counts them, and the callback
// asks it again of whatever it is handed, which the last answer serves.
class QueryLayers
{
public:
    virtual bool MayMeet(const btCollisionObject& object) const = 0;
    bool SkipsFromInside(const btCollisionObject& object) const
    {
        if (&object == m_LastNotSkipped)
            return false;
        const bool skips = SkipsAsStartedIn(object);
        m_LastNotSkipped = skips ? nullptr : &object;
        return skips;
    }

private:
    virtual bool SkipsAsStartedIn(const btCollisionObject& /*object*/) const { return false; }
    mutable const btCollisionObject* m_LastNotSkipped = nullptr;

protected:
    ~QueryLayers() = default;
};

struct KitBroadphase final : btDbvtBroadphase
{
    KitBroadphase();
    const KitPairCache& GetPairs() const { return *m_Pairs; }
    // Leaves the searches for pairs have met: the broadphase's work.
    int64_t GetLeavesMet() const { return m_LeavesMet; }
    // Leaves the queries' walks handed to their narrowphase: their work.
    int64_t GetQueryLeavesMet() const { return m_QueryLeavesMet; }
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin, const btVector3& aabbMax) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void resetPool(btDispatcher* dispatcher) override;
    // Offers the cache the pair of two joined proxies whose bounds meet: a
    // pair the filter refused may be taken now (two bodies whose last joint
    // went), and Bullet searches an object's pairs again only when it moves.
    void PairIfMeeting(btBroadphaseProxy* a, btBroadphaseProxy* b);
    // Drops the pair of two proxies (and its contacts) when it is held: the
    // filter now refuses it (two bodies just jointed).
    void Unpair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher);
    // The filter's rules for the proxy changed (its layer, the layer table,
    // a shape pair ignored): it owes the drop of its pairs now refused and a
    // search again for those now allowed, in place. Taking the object out and
    // putting it back cost the tree's re-join besides its own pairs.
    void Refilter(btBroadphaseProxy* proxy);
    // The engine places the proxy (rather than the step): move(), which sets
    // its bounds, moves its leaf at once (queries see it), and the proxy owes
    // the search for its new pairs and the drop of those it left.
    template <class Move> void Place(btBroadphaseProxy* proxy, Move move)
    {
        m_Placing = proxy;
        move();
        m_Placing = nullptr;
        Owe(*static_cast<btDbvtProxy*>(proxy), kOwesDropApart);
    }
    // Each edit of an object met all its pairs (a platform's tiles each
    // edited under the crates it carries cost tiles x crates): the work the
    // proxies owe is done here, once a proxy however many edits it had, in
    // the order they were first owed. Whatever reads pairs calls it first:
    // the step, and each report before it reads the contacts.
    void SettleOwed(btDispatcher* dispatcher);
    void ForgetContactPointsOf(const btBroadphaseProxy* proxy) { m_Pairs->ForgetContactPointsOf(proxy); }
    // The running query's layers, from its start to its end (null: none).
    void SetQueryLayers(const QueryLayers* layers) { m_QueryLayers = layers; }
    const QueryLayers* GetQueryLayers() const { return m_QueryLayers; }

private:
    // What a proxy owes its pairs (or-ed together).
    enum : uint8_t
    {
        kOwesSearch = 1,
        kOwesDropApart = 2,
        kOwesRefilter = 4,
    };
    struct Owed
    {
        btDbvtProxy* proxy; // null once it left
        uint8_t work;
    };
    // One waiting is searched and filtered when it joins: it owes nothing.
    void Owe(btDbvtProxy& proxy, uint8_t work);
    // A proxy leaving owes nothing: its place is left as a hole, the holes
    // closed (the order kept) by the next Owe once they outnumber the
    // proxies owing.
    void ForgetOwed(const btDbvtProxy* proxy);
    void CloseOwedHoles();
    void DoOwed(btDbvtProxy* proxy, uint8_t work, btDispatcher* dispatcher);
    // The search a proxy makes when it leaves its leaf's margin (a fixed one
    // of the moving set), at once or, placed by the engine, owed.
    void SearchMoved(btDbvtProxy* proxy);
    void SearchMovedOrOwe(btDbvtProxy* proxy);
    static bool InFixedSet(const btDbvtProxy& proxy);
    void JoinWaiting() const;
    void JoinFixedSet(btDbvtProxy* proxy);
    void JoinMovingSet(btDbvtProxy* proxy);
    // Gives the proxy its leaf in the set and puts it on the stage's list.
    void InsertLeaf(btDbvtProxy* proxy, int set, int stage);
    // Bare objects (see above): one out of the tree that gained a collider
    // waits to join; one in it that lost its last leaves it, pairs and all.
    void JoinIfClothed(btDbvtProxy* proxy);
    void LeaveBare(btDbvtProxy* proxy, btDispatcher* dispatcher);
    void Wait(btDbvtProxy* proxy) const;
    void SetMovingAabb(btDbvtProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                       btDispatcher* dispatcher);
    // Offers the cache the proxy's pair with each leaf of the sets that its
    // leaf meets, up to a pile's count of those that pair on no account of
    // their own (a member's share of them for a known pile member).
    void PairWithSets(btDbvtProxy* proxy, std::initializer_list<int> sets);
    // Appends to m_Met the leaves of the set meeting the proxy's leaf, until
    // more than limit of those met (counted in unchargedMet) are pile members
    // or kept apart from it by the filter; mayPair counts those the filter
    // lets it pair with.
    void GatherMeeting(const btDbvt& set, btDbvtProxy& proxy, size_t limit, size_t& unchargedMet,
                       size_t& mayPair);
    // Hands the callback the leaves of the set along the query's path, but
    // those at a point of it already held by a pile's count of objects
    // handed on (by this set's walk or the other's: m_QueryDepth and
    // acrossPile are the query's); true when it cut one.
    // The large objects across a pile (reaching where it does not) that a
    // query meets past the pile's count.
    static constexpr int kQueriedAcrossPile = 16;
    // What a query may spend asking whether it starts inside the objects
    // and compound children whose bounds hold its start: a ray's ask of a
    // sphere, box or capsule costs one (a few tens of nanoseconds), one that
    // runs GJK (a ray's of a hull, every sweep's; up to a microsecond)
    // kGjkAskCost. A crowd of thousands of plain zones at one place, or of
    // 128 hulls, or 128 capsules a controller is piled with; past it they
    // count as any other.
    static constexpr int kStartsInsideAsksPerQuery = 4096;
    static constexpr int kGjkAskCost = 32;
    // Whether the query passes the shape (the object's, or a compound
    // child's at the pose, its world bounds low..high) as one it starts
    // inside of, asked within the allowance.
    bool PassesFromInside(const btCollisionObject& object, const btCollisionShape& shape, const btTransform& pose,
                          const btVector3& low, const btVector3& high);
    bool WalkQuery(const btDbvt& set, const btVector3& rayFrom, btBroadphaseRayCallback& callback,
                   const btVector3& aabbMin, const btVector3& aabbMax, int& acrossPile);
    // The stretch of the query's path (fractions enter..leave of its length)
    // along which the world bounds low..high, grown by the swept shape's
    // aabbMin..aabbMax, lie; false when the path misses them.
    static bool Stretch(const btVector3& rayFrom, const btBroadphaseRayCallback& callback, const btVector3& low,
                        const btVector3& high, const btVector3& aabbMin, const btVector3& aabbMax, btScalar& enter,
                        btScalar& leave);
    // Builds the tree of a compound's children that its actor builds when it
    // settles, if it has none yet.
    static void SeeChildTree(const btDbvtProxy& proxy);
    // How many of the object's shapes the query's path meets at one point
    // at most, counted up to one past limit: a compound's children but those
    // a ray starts inside of (none when it starts inside every one on its
    // path), one for any other object.
    int ShapesAtOnePoint(const btDbvtProxy& proxy, const btVector3& rayFrom, const btBroadphaseRayCallback& callback,
                         const btVector3& aabbMin, const btVector3& aabbMax, int limit);
    void ReportQueryCut(const btVector3& at);
    // The cache Bullet's broadphase owns (and frees).
    KitPairCache* m_Pairs;
    // The proxies owing work, in the order first owed, and where each is listed.
    std::vector<Owed> m_Owed;
    std::unordered_map<const btDbvtProxy*, size_t> m_OwedIndex;
    size_t m_OwedHoles = 0;
    // The proxy the engine is placing (see Place).
    const btBroadphaseProxy* m_Placing = nullptr;
    // Proxies not yet in the tree (no leaf), and where each is listed.
    mutable std::vector<btDbvtProxy*> m_Waiting;
    mutable std::unordered_map<const btDbvtProxy*, size_t> m_WaitingIndex;
    // Proxies of objects that meet nothing, kept out of the tree.
    mutable std::unordered_set<const btDbvtProxy*> m_Bare;
    // A search's leaves met and the nodes left to walk, kept between searches.
    std::vector<btDbvtProxy*> m_Met;
    std::vector<const btDbvtNode*> m_Walk;
    int64_t m_LeavesMet = 0;
    // A query's nodes left to walk, kept between queries.
    std::vector<const btDbvtNode*> m_QueryWalk;
    std::vector<const btDbvtNode*> m_ChildWalk;
    PathDepth m_QueryDepth{KitPairCache::kPileOverlaps};
    PathDepth m_ChildDepth{KitPairCache::kPileOverlaps};
    int64_t m_QueryLeavesMet = 0;
    int64_t m_QueriesCut = 0;
    const QueryLayers* m_QueryLayers = nullptr;
    // The running query's start, its swept shape's bounds about it (a ray's
    // are a point), and what it may still spend in PassesFromInside.
    btVector3 m_QueryFrom{0, 0, 0};
    btVector3 m_QuerySweptMin{0, 0, 0}, m_QuerySweptMax{0, 0, 0};
    bool m_QueryIsRay = false;
    int m_StartsInsideAsksLeft = 0;
};

// Bullet's trees (the broadphase's, a compound's) put a leaf beside the
// nearest one, and go the same way on a tie: leaves of equal bounds make a
// chain, each added one walking all the others. Called on a leaf just
// inserted, this swaps the children of every node above it, so that the
// next tie goes the other way at each level and equal leaves fill a
// balanced tree (one level per doubling). Which child is which means
// nothing else to the tree.
void TurnTiesAside(btDbvtNode* insertedLeaf);

// Lists whose items each keep their own place in the list (place is the
// item's member holding it): an item joins at the end and leaves with the
// last taking its place, so taking a list apart in any order costs its
// items. Nothing walks these lists in an order that means anything.
template <class Item> void AddToPlacedList(std::vector<Item*>& list, Item* item, int Item::*place)
{
    item->*place = static_cast<int>(list.size());
    list.push_back(item);
}

template <class Item> void RemoveFromPlacedList(std::vector<Item*>& list, Item* item, int Item::*place)
{
    Item* last = list.back();
    list[item->*place] = last;
    last->*place = item->*place;
    list.pop_back();
    item->*place = -1;
}

// Calls visit(i) once for each i below count, in a scattered order: a fixed
// stride through them (about 0.618 of the count, prime to it), so that items
// stored in order along a row do not join a tree as one.
template <class Visit> void InScatteredOrder(size_t count, Visit visit)
{
    size_t stride = std::max<size_t>(1, count * 618 / 1000);
    while (std::gcd(stride, count) != 1)
        ++stride;
    for (size_t i = 0, at = 0; i < count; ++i, at = (at + stride) % count)
        visit(at);
}

// The world of a scene. It integrates the bodies itself, so that bodies
// (compounds too) get Bullet's continuous-collision clamp, which Bullet
// gives single convex shapes only; the sweeps go through the kit's filter.
class KitWorld final : public btDiscreteDynamicsWorld
{
public:
    KitWorld(SceneImpl& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
             btConstraintSolver* solver, btCollisionConfiguration* configuration);

    // Bullet recomputes every object's bounds each step; the kit tells the
    // broadphase of a static object's new place when it places it, so a
    // step reads only the others' bounds.
    void updateAabbs() override;
    // The narrowphase of a step, its triangles of concave shapes charged to
    // the scene's meter.
    void performDiscreteCollisionDetection() override;
    // Rays and sweeps, each charging the triangles it tests to its own
    // allowance of the scene's meter (the kit's sweeps call this one).
    void rayTest(const btVector3& from, const btVector3& to, RayResultCallback& callback) const override;
    void convexSweepTest(const btConvexShape* shape, const btTransform& from, const btTransform& to,
                         ConvexResultCallback& callback, btScalar allowedPenetration = 0.0f) const;

    // Bullet finds a body or constraint leaving the world by a search of its
    // list, so a level of many bodies or joints took the square of their
    // number to unload. The kit keeps each one's place in those lists and
    // takes it out as Bullet would (the last one moves into its place), so
    // the lists keep Bullet's order.
    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;
    void addConstraint(btTypedConstraint* constraint, bool disableCollisionsBetweenLinkedBodies) override;
    void removeConstraint(btTypedConstraint* constraint) override;

protected:
    // As Bullet solves, island by island, but each island finds its joints
    // in the sorted list by a binary search: Bullet's callback scanned the
    // whole list for each island, so bodies jointed to the world (each its
    // own island) made every step the square of their number.
    void solveConstraints(btContactSolverInfo& solverInfo) override;
    // Damps the moving bodies, then predicts their motion as Bullet does.
    void predictUnconstraintMotion(btScalar timeStep) override;
    void integrateTransforms(btScalar timeStep) override;
    // Bullet's predictive contacts for fast convex bodies would stop them
    // at every body: the kit's own sweep above is the one clamp.
    void createPredictiveContacts(btScalar) override {}

private:
    // Notes the place of what Bullet's add appended to the list.
    template <class T>
    static void NoteAppended(btAlignedObjectArray<T*>& list, T* item, std::unordered_map<const T*, int>& places);
    // Takes the item out of the list as btAlignedObjectArray::remove does
    // (nothing when the list does not hold it).
    template <class T>
    static void TakeOut(btAlignedObjectArray<T*>& list, T* item, std::unordered_map<const T*, int>& places);

    SceneImpl& m_Scene;
    std::unordered_map<const btRigidBody*, int> m_MovingBodyPlaces;
    std::unordered_map<const btTypedConstraint*, int> m_ConstraintPlaces;
};

// One owner's handle of the SDK: each Create hands out its own, with the
// owner's error stream; every handle reaches the one SDK.
struct SdkOwner final : Sdk
{
    ErrorStream* errorStream = nullptr;
};

// The SDK the owners share. The kit reports to the stream of the owner that
// has held it longest: once that owner releases it, the next one's hears
// (an owner's stream need only outlive its own hold).
struct SdkImpl
{
    std::vector<SdkOwner*> owners;
    float parameters[kParamCount] = {};
    std::vector<SceneImpl*> scenes;
};

SdkImpl* GetSdkImpl();
float CCDSkeletonRadius(const CCDSkeleton* skeleton);
// A hit of a ray at the distance along it, with the surface normal.
void FillRaycastHit(Shape* shape, const Vector3f& origin, const Vector3f& direction, float distance,
                    const btVector3& normal, RaycastHit& hit);

struct SceneImpl final : Scene
{
    SceneImpl();
    ~SceneImpl();

    struct OverlapFilter : btOverlapFilterCallback
    {
        SceneImpl* scene = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
    };

    bool ObjectsMayCollide(const btCollisionObject* a, const btCollisionObject* b) const;
    // The report flags of two actor groups; groups past 31 ask for none.
    uint32_t PairFlags(int a, int b) const;
    // Whether two actors of the scene's groups may be reported as touching.
    bool MayReportContacts() const;
    void CountActorInGroup(int group, int change);
    bool ShapesMayCollide(const ShapeImpl* a, const ShapeImpl* b) const;
    bool GroupsCollide(int a, int b) const { return (groupCollision[a] >> b) & 1u; }
    uint32_t RowOfLayers(uint32_t layers) const;
    void ForgetShapePair(const ShapeImpl* a, const ShapeImpl* b);
    void ForgetShapePairs(const ShapeImpl* shape);
    // The object's pairs under the filter's new rules (its own pairs and one
    // search, owed to the next step or report: KitBroadphase::SettleOwed) ...
    void Refilter(btCollisionObject* object);
    // The object placed by the engine rather than by the step (a pose set,
    // a kinematic target, a trigger following its actor, a shape changed):
    // its bounds at once, and the pairs it left end before the next step or
    // report reads them. Bullet drops pairs apart only a few a step and only
    // while something moves, and a point left along its normal stays valid,
    // so a pair with a sleeping body kept its points (and a trigger its
    // "inside") for good.
    void PlaceBounds(btCollisionObject* object);
    // ... and under a new kind (static, kinematic or moving): it leaves the
    // world and comes back, joining the set of its kind.
    void Rejoin(btCollisionObject* object);
    // Empties the contact manifolds of the object (the next step finds its
    // points again): those of its own pairs, not a walk of the scene's.
    void ForgetContactPointsOf(const btCollisionObject* object);
    void ApplyPendingRefilter();
    const MaterialDesc& MaterialAt(int index) const;
    // Bullet combines two objects' friction and restitution as products;
    // the kit combines the materials of the two shapes a contact joins. For
    // two shapes of the default material, the kit's value is that of the
    // default combined with itself: objects whose solid shapes all use it
    // carry that value's square root and take Bullet's product, skipping
    // the per-contact callback (most scenes use the default material
    // throughout). Not usable when no float's square gives the value to
    // the last bit or Bullet's clamp of friction to 10 would bite: then
    // every body asks for the callback.
    struct DefaultCombine
    {
        bool usable = false;
        float frictionRoot = 0.0f;
        float restitutionRoot = 0.0f;
    };
    // Worked out again, and given to every actor, when the default material changes.
    void RefreshDefaultCombine();
    DefaultCombine defaultCombine;
    // The ray's length, clipped to the scene's bounds; 0 when nothing can be hit.
    float ClipRayLength(const btVector3& origin, float maxDistance) const;

    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<KitBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<KitWorld> world;
    OverlapFilter overlapFilter;
    TriangleMeter triangleMeter;
    ChildPairMeter childPairMeter;
    std::vector<ActorImpl*> actors;
    std::vector<MaterialImpl*> materials;
    uint32_t groupCollision[32];
    uint32_t actorGroupPairFlags[32][32];
    int actorsInGroup[32] = {};
    int triggerObjectCount = 0;
    int wheelCount = 0;
    // The SDK's continuous collision as the bodies' sweep radii were set for it.
    bool continuousCollision = false;
    // Bullet's solver iterates the whole world alike: as often as the most
    // demanding moving body asks, worked out again when a count or body changes.
    int SolverIterations();
    int solverIterations = 0;
    bool solverIterationsStale = true;
    // Each shape of an ignored pair, with the shapes it ignores (both ways):
    // asked for every pair of a moving body each step, and when a shape goes.
    std::unordered_map<const ShapeImpl*, std::unordered_set<const ShapeImpl*>> ignoredPartners;
    bool IgnoresPair(const ShapeImpl* a, const ShapeImpl* b) const;
    void IgnorePair(const ShapeImpl* a, const ShapeImpl* b);
    bool refilterPending = false;

    // Reports: the pairs that touched at the last step, in creation order.
    struct TriggerPair
    {
        ShapeImpl* trigger;
        ShapeImpl* other;
    };
    struct TouchingPair
    {
        ActorImpl* actors[2];
    };
    void Report(float dt);
    std::vector<TriggerPair> TriggersTouching() const;
    void ReportTriggers(const std::vector<TriggerPair>& touching);
    void ReportContacts(float dt);
    // No later report names a released shape or actor.
    void PurgeReportsOf(const ShapeImpl* shape);
    void PurgeReportsOf(const ActorImpl* actor);
    TriggerReport* triggerReport = nullptr;
    ContactReport* contactReport = nullptr;
    UserNotify* userNotify = nullptr;

    // Joints: frames follow the bodies' centres of mass before each step;
    // after it, joints over their maxima break and are reported.
    void PrepareJoints(float dt);
    // The wheels' suspension and tire impulses for the coming step.
    void UpdateWheels(float dt);
    void BreakOverloadedJoints(float dt);
    // A released actor's joints stop acting, unreported (state 2).
    void DetachJointsOf(ActorImpl* actor);
    void DeleteJoint(JointImpl* joint);
    // The scene's joints in the order they were made (the order of break
    // reports). A joint leaving takes its place out of its actors' lists and
    // leaves a hole here (null), closed when holes outnumber the joints: a
    // level of many joints leaves in time of their number.
    std::vector<JointImpl*> joints;
    size_t jointHoles = 0;
    // The listed joints, so that a handle released already is told apart
    // without reading it.
    std::unordered_set<const Joint*> listedJoints;
    void ListJoint(JointImpl* joint);
    void UnlistJoint(JointImpl* joint);
    void CloseJointHoles();
    // A released shape's or actor's pairs are found by key, not by a walk of
    // the list: their places, listed when the first of them leaves after the
    // list was last written, each left as a hole (all null) that the next
    // report passes over. Releasing many costs their own pairs.
    struct PairPlaces
    {
        std::unordered_map<const void*, std::vector<size_t>> of;
        bool listed = false;
    };
    std::vector<TriggerPair> triggerPairs;
    std::vector<TouchingPair> touchingPairs;
    PairPlaces triggerPairPlaces;
    PairPlaces touchingPairPlaces;
    int64_t releaseWork = 0;
    int64_t contactReportWork = 0;
    // Set while the world sweeps bodies for continuous collision.
    bool sweeping = false;

    // A report may release shapes, actors and joints that later records of
    // the same step name: while the scene reports, released objects leave
    // the scene at once but their memory is freed only after the last
    // report, and records naming them are skipped.
    void BeginReports() { ++reporting; }
    void EndReports();
    void Discard(ShapeImpl* shape);
    void Discard(ActorImpl* actor);
    void Discard(JointImpl* joint);
    // Takes the actor out of the scene, whoever owns it.
    void RemoveActor(ActorImpl* actor);
    int reporting = 0;
    std::vector<ShapeImpl*> releasedShapes;
    std::vector<ActorImpl*> releasedActors;
    std::vector<JointImpl*> releasedJoints;
};

// A joint and its Bullet constraint. Bullet's body A is actor 1 (or the
// world), body B actor 0, so that Bullet's angles are those of actor 0
// relative to actor 1.
struct JointImpl final : Joint
{
    SceneImpl* scene = nullptr;
    JointType type = kJointD6;
    JointState state = kJointSimulating;
    ActorImpl* actors[2] = {nullptr, nullptr};
    void* userData = nullptr;
    // The descriptor last loaded, of the joint's kind.
    RevoluteJointDesc revolute;
    DistanceJointDesc distance;
    D6JointDesc d6;
    std::unique_ptr<btTypedConstraint> constraint;
    btJointFeedback feedback;
    // The step the soft parts were last worked out for.
    float step = 0.02f;
    // Released while its scene reported: kept until the reports end.
    bool released = false;
    // Its place in the scene's list and in each of its actors' lists.
    size_t placeInScene = 0;
    size_t placeInActor[2] = {0, 0};

    const JointDesc& Desc() const;
    JointDesc& Desc();
    // Builds the constraint from the descriptor, or reconfigures the one there is.
    void Configure();
    // Each actor's frame of the joint, in its Bullet body's frame.
    btTransform FrameInBody(int actorIndex) const;
    void SyncFrames();
    // Out of the world: the actors collide again.
    void StopActing();
    void WakeActors();
    // While it acts, its two bodies never touch (a joint to the world has
    // no second body); when their last joint stops, they meet again at
    // once. Its actors stay the same meanwhile.
    void CountBodiesApart(int change);
};

// From a handle to its implementation.
// Every owner's handle reaches the one SDK.
inline SdkImpl& Impl(Sdk*) { return *GetSdkImpl(); }
inline const SdkImpl& Impl(const Sdk*) { return *GetSdkImpl(); }
inline SceneImpl& Impl(Scene* scene) { return *static_cast<SceneImpl*>(scene); }
inline const SceneImpl& Impl(const Scene* scene) { return *static_cast<const SceneImpl*>(scene); }
// An actor reached through its handle is settled first (ActorImpl::Settle):
// whatever asks sees the mass and bounds of all its shapes.
inline ActorImpl& Impl(Actor* actor)
{
    ActorImpl& impl = *static_cast<ActorImpl*>(actor);
    impl.Settle();
    return impl;
}
inline const ActorImpl& Impl(const Actor* actor) { return Impl(const_cast<Actor*>(actor)); }
// Without settling: the shape and mass calls that only owe work.
inline ActorImpl& Unsettled(Actor* actor) { return *static_cast<ActorImpl*>(actor); }
inline const ActorImpl& Unsettled(const Actor* actor) { return *static_cast<const ActorImpl*>(actor); }
inline ShapeImpl& Impl(Shape* shape) { return *static_cast<ShapeImpl*>(shape); }
inline const ShapeImpl& Impl(const Shape* shape) { return *static_cast<const ShapeImpl*>(shape); }
inline JointImpl& Impl(Joint* joint) { return *static_cast<JointImpl*>(joint); }
inline const JointImpl& Impl(const Joint* joint) { return *static_cast<const JointImpl*>(joint); }
inline MaterialImpl& Impl(Material* material) { return *static_cast<MaterialImpl*>(material); }
inline const MaterialImpl& Impl(const Material* material) { return *static_cast<const MaterialImpl*>(material); }

inline TriangleMeshImpl& Impl(TriangleMesh* mesh) { return *static_cast<TriangleMeshImpl*>(mesh); }
inline const TriangleMeshImpl& Impl(const TriangleMesh* mesh) { return *static_cast<const TriangleMeshImpl*>(mesh); }
inline HeightFieldImpl& Impl(HeightField* field) { return *static_cast<HeightFieldImpl*>(field); }
inline const HeightFieldImpl& Impl(const HeightField* field) { return *static_cast<const HeightFieldImpl*>(field); }
inline ConvexMeshImpl& Impl(ConvexMesh* mesh) { return *static_cast<ConvexMeshImpl*>(mesh); }
inline const ConvexMeshImpl& Impl(const ConvexMesh* mesh) { return *static_cast<const ConvexMeshImpl*>(mesh); }

inline const ActorImpl* ActorOfObject(const btCollisionObject& object)
{
    return object.getUserIndex() == kObjectTrigger ? static_cast<const ShapeImpl*>(object.getUserPointer())->actor
                                                   : static_cast<const ActorImpl*>(object.getUserPointer());
}

inline btVector3 ToBullet(const Vector3f& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline Vector3f FromBullet(const btVector3& v)
{
    return Vector3f(v.x(), v.y(), v.z());
}
inline btTransform ToBullet(const Pose& pose)
{
    return btTransform(btQuaternion(pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w),
                       ToBullet(pose.position));
}
Pose FromBullet(const btTransform& transform);

// Whether the value, or each component, is finite and its magnitude at most limit.
inline bool IsWithin(float value, float limit)
{
    return value >= -limit && value <= limit;
}
inline bool IsWithin(const Vector3f& v, float limit)
{
    return IsWithin(v.x, limit) && IsWithin(v.y, limit) && IsWithin(v.z, limit);
}
// A size the kit's shapes take: above 0 (or 0 where allowed) and at most kMaxShapeSize.
inline bool IsShapeSize(float size, bool zeroAllowed = false)
{
    return (zeroAllowed ? size >= 0.0f : size > 0.0f) && size <= kMaxShapeSize;
}
// A wheel's inverse mass: that of a body's smallest mass at most.
inline bool IsInverseWheelMass(float inverseMass)
{
    return inverseMass > 0.0f && inverseMass <= 1.0f / kMinBodyMass;
}
// False, reported as the operation's error, for a vector past the limit (or non-finite).
bool CheckWithin(const Vector3f& v, float limit, const char* operation);
// A mass in kMinBodyMass to kMaxBodyMass; principal inertias each 0 (a locked
// axis) or in kMinBodyInertia to kMaxBodyInertia.
bool IsBodyMass(float mass);
bool IsBodyInertia(const Vector3f& inertia);

} // namespace physkit
