// Contacts with concave shapes (meshes, height fields): the triangles a
// step tests are bounded whatever the colliders naming one mesh, and pairs
// that can give no response (kinematic bodies and controllers' capsules
// against static shapes) test none, while triggers still see them. The
// pairs of colliders two touching bodies carry are bounded too.

#include "Platform/PhysicsKit/MemoryStream.h"
#include "Platform/PhysicsKit/PhysicsKitInternal.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Tests/Platform/PhysicsKit/CookedMesh.h"
#include "Tests/Platform/PhysicsKit/KitSceneTest.h"
#include "Tests/Platform/PhysicsKit/PoseHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace physkit;

const char kBudgetError[] = "Physics contact budget exceeded";

// A 16 x 16 ground of 64 x 64 cells (8,192 triangles) centred on the origin.
const int kCells = 64;
const float kSide = 16.0f;
const int64_t kGroundTriangles = 2 * kCells * kCells;

enum GroundKind
{
    kMeshGround,
    kFieldGround,
};

// Entries and leaves of triggers with shapes of one type.
struct TriggerCounts final : TriggerReport
{
    explicit TriggerCounts(ShapeType counted) : counted(counted) {}
    void OnTrigger(Shape&, Shape& other, uint32_t status) override
    {
        if (other.GetType() != counted)
            return;
        entered += status == kShapeTriggerOnEnter;
        left += status == kShapeTriggerOnLeave;
    }
    ShapeType counted;
    int entered = 0;
    int left = 0;
};

struct NarrowphaseTest : KitSceneTest
{
    void SetUp() override
    {
        KitSceneTest::SetUp();
        mesh = GridMesh();
        ASSERT_NE(nullptr, mesh);
        field = FlatField();
        ASSERT_NE(nullptr, field);
    }
    void TearDown() override
    {
        KitSceneTest::TearDown();
        ReleaseTriangleMesh(mesh);
        ReleaseHeightField(field);
    }

    static TriangleMesh* GridMesh()
    {
        std::vector<float> points;
        for (int i = 0; i <= kCells; ++i)
            for (int j = 0; j <= kCells; ++j)
                points.insert(points.end(), {kSide * (float(i) / kCells - 0.5f), 0.0f,
                                             kSide * (float(j) / kCells - 0.5f)});
        std::vector<uint32_t> triangles;
        for (uint32_t i = 0; i < kCells; ++i)
            for (uint32_t j = 0; j < kCells; ++j)
            {
                const uint32_t corner = i * (kCells + 1) + j;
                triangles.insert(triangles.end(), {corner, corner + 1, corner + kCells + 2, corner,
                                                   corner + kCells + 2, corner + kCells + 1});
            }
        return Cooked(points, triangles);
    }
    static TriangleMesh* Cooked(const std::vector<float>& points, const std::vector<uint32_t>& triangles)
    {
        return CookedTriangleMesh(points, triangles);
    }
    // Copies of one 8 x 8 triangle at the origin, stacked on one another.
    static TriangleMesh* StackedMesh(uint32_t copies)
    {
        std::vector<float> points;
        std::vector<uint32_t> triangles;
        for (uint32_t i = 0; i < copies; ++i)
        {
            points.insert(points.end(), {-4.0f, 0.0f, -4.0f, 4.0f, 0.0f, -4.0f, 0.0f, 0.0f, 4.0f});
            triangles.insert(triangles.end(), {3 * i, 3 * i + 1, 3 * i + 2});
        }
        return Cooked(points, triangles);
    }
    static HeightField* FlatField()
    {
        std::vector<HeightFieldSample> samples((kCells + 1) * (kCells + 1), HeightFieldSample{0, 0x80, 0});
        HeightFieldDesc desc;
        desc.rows = kCells + 1;
        desc.columns = kCells + 1;
        desc.samples = samples.data();
        return CreateHeightField(desc);
    }

    // A static actor of the ground at the origin.
    Actor* Ground(GroundKind kind)
    {
        ShapeDesc shape;
        Vector3f position(0, 0, 0);
        if (kind == kMeshGround)
        {
            shape.type = kShapeMesh;
            shape.triangleMesh = mesh;
        }
        else
        {
            shape.type = kShapeHeightField;
            shape.heightField = field;
            shape.rowScale = shape.columnScale = kSide / kCells;
            position = Vector3f(-0.5f * kSide, 0, -0.5f * kSide); // sample (0, 0) at a corner
        }
        return Make(shape, position, nullptr);
    }
    // A 17 x 2 x 17 box (wider than the ground) just settling onto it.
    Actor* Slab(bool kinematic, float height = 0.99f)
    {
        BodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1, 1, 1);
        body.flags |= kinematic ? kBodyKinematic : 0;
        ShapeDesc box;
        box.type = kShapeBox;
        box.dimensions = Vector3f(8.5f, 1.0f, 8.5f);
        return Make(box, Vector3f(0, height, 0), &body);
    }
    // A crate of a kilogram, the half side given, at the place.
    Actor* Crate(float half, const Vector3f& at)
    {
        BodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1, 1, 1);
        ShapeDesc crate;
        crate.type = kShapeBox;
        crate.dimensions = Vector3f(half, half, half);
        return Make(crate, at, &body);
    }
    // A static actor of the mesh ground at the place.
    Actor* MeshGroundAt(const Vector3f& at)
    {
        ShapeDesc ground;
        ground.type = kShapeMesh;
        ground.triangleMesh = mesh;
        return Make(ground, at, nullptr);
    }
    // Mesh grounds side by side along x, each under 15 x 15 crates of 0.9
    // a side resting on it: the crates.
    std::vector<Actor*> CratesOnMeshGrounds(int grounds)
    {
        std::vector<Actor*> crates;
        for (int g = 0; g < grounds; ++g)
        {
            const float x0 = kSide * float(g);
            EXPECT_NE(nullptr, MeshGroundAt(Vector3f(x0, 0, 0)));
            for (int i = 0; i < 15; ++i)
                for (int k = 0; k < 15; ++k)
                    crates.push_back(Crate(0.45f, Vector3f(x0 - 7.0f + float(i), 0.45f, -7.0f + float(k))));
        }
        return crates;
    }
    // On a new scene, a crate of the half side resting on a mesh ground of
    // its own, and elsewhere a slab over copies of the ground (none for 0)
    // that spends the step's triangles, made before the crate or after: the
    // crate.
    Actor* CrateBesideASpentPile(float half, int copies, bool pileFirst)
    {
        ReplaceScene();
        const auto makePile = [&] {
            for (int i = 0; i < copies; ++i)
                EXPECT_NE(nullptr, Ground(kMeshGround));
            if (copies > 0)
            {
                EXPECT_NE(nullptr, Slab(false));
            }
        };
        if (pileFirst)
            makePile();
        EXPECT_NE(nullptr, MeshGroundAt(Vector3f(100, 0, 0)));
        Actor* crate = Crate(half, Vector3f(100.3f, half, 0.2f));
        if (!pileFirst)
            makePile();
        return crate;
    }
    Actor* Make(const ShapeDesc& shape, const Vector3f& position, const BodyDesc* body)
    {
        const ShapeDesc* shapes[] = {&shape};
        ActorDesc desc;
        desc.globalPose.position = position;
        desc.body = body;
        desc.shapes = shapes;
        desc.shapeCount = 1;
        return scene->CreateActor(desc);
    }
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            scene->Simulate(0.02f);
    }

    TriangleMesh* mesh = nullptr;
    HeightField* field = nullptr;
};

// One slab over N colliders naming one ground: every collider's triangles
// under the slab would be tested each step. One ground is tested whole;
// ten and a hundred cost the same bounded work, with one error, and the
// slab still rests on what was tested.
TEST_F(NarrowphaseTest, TrianglesTestedAStepAreBoundedWhateverTheCollidersNamingOneGround)
{
    for (GroundKind kind : {kMeshGround, kFieldGround})
    {
        int64_t boundedWork = 0;
        for (int colliders : {1, 10, 100})
        {
            SCOPED_TRACE(std::string(kind == kMeshGround ? "mesh" : "height field") + " x " +
                         std::to_string(colliders));
            ReplaceScene();
            for (int i = 0; i < colliders; ++i)
                ASSERT_NE(nullptr, Ground(kind));
            Actor* slab = Slab(false);
            ASSERT_NE(nullptr, slab);
            Run(25); // long enough to fall a metre through nothing
            const int64_t tested = scene->GetTrianglesTestedLastStep();
            if (colliders == 1)
            {
                EXPECT_EQ(kGroundTriangles, tested);
                EXPECT_EQ(0u, errors.Count(kBudgetError));
            }
            else
            {
                EXPECT_LT(tested, colliders * kGroundTriangles);
                EXPECT_EQ(1u, errors.Count(kBudgetError)) << "one error for every step cut";
                if (boundedWork == 0)
                    boundedWork = tested;
                EXPECT_EQ(boundedWork, tested) << "ten colliders and a hundred cost the same";
            }
            EXPECT_GT(slab->GetGlobalPose().position.y, 0.5f) << "held up by the ground";
        }
    }
}

// Two bodies whose N colliders each lie at one place would pair N x N
// colliders, each pair with a manifold of its own. A step tests the first
// eight pairs of each two bodies, one more for each collider of the two,
// and a bounded number more: ten colliders each are tested whole, two and
// four hundred cost the budget and their colliders with one error, and a
// floor under ten thousand single boxes (as many
// pairs of bodies as that) spends nothing of it.
TEST_F(NarrowphaseTest, ColliderPairsOfTouchingBodiesAStepAreBoundedWhateverTheirColliders)
{
    BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    const auto makeBody = [&](int colliders, const Vector3f& position) {
        std::vector<ShapeDesc> boxes(static_cast<size_t>(colliders));
        std::vector<const ShapeDesc*> shapes;
        for (ShapeDesc& box : boxes)
        {
            box.type = kShapeBox;
            box.dimensions = Vector3f(0.5f, 0.5f, 0.5f);
            shapes.push_back(&box);
        }
        ActorDesc desc;
        desc.globalPose.position = position;
        desc.body = &body;
        desc.shapes = shapes.data();
        desc.shapeCount = colliders;
        return scene->CreateActor(desc);
    };
    for (int colliders : {10, 200, 400})
    {
        SCOPED_TRACE(std::to_string(colliders) + " colliders a body");
        ReplaceScene();
        Actor* first = makeBody(colliders, Vector3f(0, 10, 0));
        Actor* second = makeBody(colliders, Vector3f(0.3f, 10.3f, 0));
        ASSERT_NE(nullptr, first);
        ASSERT_NE(nullptr, second);
        Run(1);
        const int64_t tested = scene->GetExtraChildPairsTestedLastStep();
        if (colliders == 10)
        {
            EXPECT_EQ(10 * 10 - 8, tested);
            EXPECT_EQ(0u, errors.Count(kBudgetError));
            continue;
        }
        EXPECT_LT(tested, colliders * colliders / 4);
        EXPECT_EQ(1u, errors.Count(kBudgetError));
        EXPECT_EQ(8192 + 2 * colliders, tested) << "the step's budget and each body's own allowance, one a collider";
        Run(2);
        EXPECT_EQ(1u, errors.Count(kBudgetError)) << "one error a scene";
        EXPECT_TRUE(std::isfinite(second->GetGlobalPose().position.y));
    }

    ReplaceScene();
    ShapeDesc floor;
    floor.type = kShapeBox;
    floor.dimensions = Vector3f(60, 0.5f, 60);
    ASSERT_NE(nullptr, Make(floor, Vector3f(0, -0.5f, 0), nullptr));
    for (int x = 0; x < 100; ++x)
        for (int z = 0; z < 100; ++z)
            ASSERT_NE(nullptr, makeBody(1, Vector3f(float(x) - 50, 0.5f, float(z) - 50)));
    Run(2);
    EXPECT_EQ(0, scene->GetExtraChildPairsTestedLastStep());
    EXPECT_EQ(0u, errors.Count(kBudgetError));
}

// Two bars of 400 boxes overlapping along their length (each box meeting
// some forty of the other bar's), the second slid along the first a step at
// a time and as often put back: the pairs its walk makes stop at the step's
// budget, and the pairs made in earlier steps that still overlap are
// charged again each step, so the pairs held (with their manifolds) stay
// within the budget however the walk's order moves.
TEST_F(NarrowphaseTest, ColliderPairsHeldByBodiesSlidingThroughEachOtherStayWithinAStepsBudget)
{
    // The pair's free ones, the two bars' own allowances (one a collider)
    // and the step's budget.
    const int64_t mostHeld = ChildPairMeter::kFreePairsPerActorPair + 2 * 400 * ChildPairMeter::kOwnPairsPerCollider +
                             ChildPairMeter::kExtraPairsPerStep;
    scene->SetGravity(Vector3f(0, 0, 0));
    BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    std::vector<ShapeDesc> parts(400);
    std::vector<const ShapeDesc*> shapes;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        parts[i].type = kShapeBox;
        parts[i].dimensions = Vector3f(1.0f, 0.5f, 0.5f);
        parts[i].localPose.position = Vector3f(0.05f * float(i), 0, 0);
        shapes.push_back(&parts[i]);
    }
    ActorDesc desc;
    desc.body = &body;
    desc.shapes = shapes.data();
    desc.shapeCount = int(shapes.size());
    Actor* bar = scene->CreateActor(desc);
    Actor* other = scene->CreateActor(desc);
    ASSERT_NE(nullptr, bar);
    ASSERT_NE(nullptr, other);
    int64_t held = 0;
    for (int step = 0; step < 24; ++step)
    {
        bar->SetGlobalPosition(Vector3f(0, 0, 0));
        other->SetGlobalPosition(Vector3f(0.35f * float(step % 12), 0.2f, 0.1f));
        for (Actor* actor : {bar, other})
            actor->SetLinearVelocity(Vector3f(0, 0, 0));
        Run(1);
        held = std::max(held, scene->GetChildPairsHeldLastStep());
        EXPECT_LE(scene->GetChildPairsHeldLastStep(), mostHeld) << "step " << step;
    }
    EXPECT_GT(held, 4000) << "the pairs the budget allows are held";
    EXPECT_EQ(1u, errors.Count(kBudgetError));
}

// A body of N colliders over N static boxes at one place: N pairs of
// actors, each pairing its static box with every collider. The first eight
// of each pair are free: ten over ten test two more each, with no error;
// three hundred over three hundred spend the actors' own allowances and
// the step's budget whole, with one error, and stop there.
TEST_F(NarrowphaseTest, ColliderPairsOfABodyOverStaticBoxesAreBoundedAlike)
{
    BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    for (int colliders : {10, 300})
    {
        SCOPED_TRACE(std::to_string(colliders) + " colliders over as many static boxes");
        ReplaceScene();
        ShapeDesc box;
        box.type = kShapeBox;
        box.dimensions = Vector3f(0.5f, 0.5f, 0.5f);
        std::vector<ShapeDesc> boxes(static_cast<size_t>(colliders), box);
        std::vector<const ShapeDesc*> shapes;
        for (int i = 0; i < colliders; ++i)
        {
            boxes[size_t(i)].localPose.position = Vector3f(0.001f * float(i), 0, 0);
            shapes.push_back(&boxes[size_t(i)]);
            ASSERT_NE(nullptr, Make(box, Vector3f(0, 10, 0), nullptr));
        }
        ActorDesc desc;
        desc.globalPose.position = Vector3f(0, 10.2f, 0);
        desc.body = &body;
        desc.shapes = shapes.data();
        desc.shapeCount = colliders;
        Actor* actor = scene->CreateActor(desc);
        ASSERT_NE(nullptr, actor);
        Run(1);
        const bool withinBudget = colliders == 10;
        const int64_t stepBudget = 8192;
        // Past the budget, also the body's own allowance and each box's.
        EXPECT_EQ(withinBudget ? 10 * (10 - 8) : stepBudget + 2 * colliders,
                  scene->GetExtraChildPairsTestedLastStep());
        EXPECT_EQ(withinBudget ? 0u : 1u, errors.Count(kBudgetError));
        EXPECT_TRUE(std::isfinite(actor->GetGlobalPose().position.y));
    }
}

// Two actors of small boxes on interleaved cubic lattices, a body's half a
// cell off a static one's: nodes of their trees meet nodes of the other's
// all through them and no two boxes touch, so a step's walk of their trees
// makes no pair but visits node pairs in proportion to the boxes (times
// their trees' depth). Those past the free ones are counted against the
// step's allowance; 12^3 boxes each spend a few percent of it.
TEST_F(NarrowphaseTest, NodePairsOfTwoBodiesWhoseCollidersNeverTouchAreCounted)
{
    const int side = 12;
    ShapeDesc box;
    box.type = kShapeBox;
    box.dimensions = Vector3f(0.1f, 0.1f, 0.1f);
    std::vector<ShapeDesc> boxes(size_t(side * side * side), box);
    std::vector<const ShapeDesc*> shapes;
    for (int i = 0; i < side * side * side; ++i)
    {
        boxes[size_t(i)].localPose.position = Vector3f(float(i % side), float(i / side / side), float(i / side % side));
        shapes.push_back(&boxes[size_t(i)]);
    }
    ActorDesc desc;
    desc.shapes = shapes.data();
    desc.shapeCount = uint32_t(shapes.size());
    ASSERT_NE(nullptr, scene->CreateActor(desc));
    BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    desc.globalPose.position = Vector3f(0.5f, 0.5f, 0.5f);
    desc.body = &body;
    Actor* actor = scene->CreateActor(desc);
    ASSERT_NE(nullptr, actor);
    Run(1);
    const ChildPairMeter& meter = Impl(scene).childPairMeter;
    EXPECT_EQ(0, meter.GetExtraLastStep());
    EXPECT_GT(meter.GetExtraNodesLastStep(), 4 * side * side * side);
    EXPECT_LT(meter.GetExtraNodesLastStep(), ChildPairMeter::kExtraPairsPerStep * ChildPairMeter::kNodesPerPair / 10);
    EXPECT_EQ(0u, errors.Count(kBudgetError));
    EXPECT_LT(actor->GetGlobalPose().position.y, 0.5f) << "falls through the static lattice";
}

// The node pairs a step's walks visit: the first of each pair of actors
// free, the rest counted to the step's allowance, past which a walk is
// refused, with the step's one error.
TEST_F(NarrowphaseTest, TheChildPairMetersNodeAllowanceHoldsFreeOnesPerPairAndOneForTheStep)
{
    ChildPairMeter meter;
    const int a = 0, b = 0, c = 0;
    const int64_t allowance = ChildPairMeter::kExtraPairsPerStep * ChildPairMeter::kNodesPerPair;
    EXPECT_TRUE(meter.ChargeNodes(&a, &b, allowance * 4)) << "outside a step";
    meter.BeginStep();
    EXPECT_TRUE(meter.ChargeNodes(&a, &b, ChildPairMeter::kFreeNodesPerActorPair));
    EXPECT_TRUE(meter.ChargeNodes(&a, &c, ChildPairMeter::kFreeNodesPerActorPair));
    EXPECT_EQ(0, meter.GetExtraNodesLastStep());
    EXPECT_TRUE(meter.ChargeNodes(&a, &c, allowance));
    EXPECT_FALSE(meter.ChargeNodes(&b, &c, ChildPairMeter::kFreeNodesPerActorPair + 1));
    EXPECT_TRUE(meter.Charge(&b, 1, &c, 1)) << "the pairs' own allowance is apart";
    meter.EndStep();
    EXPECT_EQ(1u, errors.Count(kBudgetError));
    meter.BeginStep();
    EXPECT_TRUE(meter.ChargeNodes(&a, &b, allowance));
    meter.EndStep();
    EXPECT_EQ(1u, errors.Count(kBudgetError));
}

// Visits the filter refuses across every pair of actors heaped at one
// place: what a step lets through is each actor's free visits and the
// step's extra, in proportion to the actors, not to their pairs, while two
// ragdolls of twenty colliders visit all theirs free.
TEST_F(NarrowphaseTest, RefusedVisitsOfHeapedActorsAreBoundedByTheActorsNotTheirPairs)
{
    struct Case
    {
        int actors;
        int64_t colliders;
    };
    for (const Case c : {Case{2, 20}, Case{64, 20}, Case{16, 300}})
    {
        ChildPairMeter meter;
        std::vector<int> actors(size_t(c.actors), 0);
        meter.BeginStep();
        int64_t letThrough = 0;
        for (size_t i = 0; i < actors.size(); ++i)
            for (size_t j = i + 1; j < actors.size(); ++j)
                for (int64_t visit = 0; visit < c.colliders * c.colliders; ++visit)
                {
                    if (!meter.ChargeRefused(&actors[i], c.colliders, &actors[j], c.colliders))
                        break;
                    ++letThrough;
                }
        meter.EndStep();
        SCOPED_TRACE(testing::Message() << c.actors << " actors of " << c.colliders << " colliders");
        const int64_t freeEach =
            std::min(ChildPairMeter::kFreeRefusedPerActor, ChildPairMeter::kFreeRefusedPerCollider * c.colliders);
        EXPECT_LE(letThrough, c.actors * freeEach + ChildPairMeter::kExtraRefusedPerStep);
        EXPECT_EQ(c.actors == 2 ? 0 : ChildPairMeter::kExtraRefusedPerStep, meter.GetExtraRefusedLastStep());
    }
    EXPECT_EQ(2u, errors.Count(kBudgetError));
}

// Bodies of several colliders each (crates of eight boxes, dumbbells of two
// spheres and a capsule) and of one (a box, a ball) tumble onto a floor of
// two boxes, a step of one, and onto each other for 300 steps: every pair of their colliders is made within the
// free allowance, and the poses hash to a pinned value. How the kit walks
// the colliders of two touching bodies must not move a contact.
TEST_F(NarrowphaseTest, BodiesOfSeveralCollidersSettleToTheirPinnedPoses)
{
    MaterialDesc rough;
    rough.dynamicFriction = rough.staticFriction = 0.6f;
    scene->GetMaterialFromIndex(0)->LoadFromDesc(rough);
    const auto makeActor = [&](const std::vector<ShapeDesc>& parts, const Pose& pose, const BodyDesc* body) {
        std::vector<const ShapeDesc*> shapes;
        for (const ShapeDesc& part : parts)
            shapes.push_back(&part);
        ActorDesc desc;
        desc.globalPose = pose;
        desc.body = body;
        desc.shapes = shapes.data();
        desc.shapeCount = int(shapes.size());
        return scene->CreateActor(desc);
    };
    const auto box = [](const Vector3f& halfExtents, const Vector3f& at) {
        ShapeDesc shape;
        shape.type = kShapeBox;
        shape.dimensions = halfExtents;
        shape.localPose.position = at;
        return shape;
    };
    std::vector<ShapeDesc> floor = {box(Vector3f(30, 0.5f, 60), Vector3f(-30, -0.5f, 0)),
                                    box(Vector3f(30, 0.5f, 60), Vector3f(30, -0.5f, 0))};
    ASSERT_NE(nullptr, makeActor(floor, Pose(), nullptr));
    Pose stepPose;
    stepPose.position = Vector3f(0.4f, 0.1f, 0.0f);
    ASSERT_NE(nullptr, makeActor({box(Vector3f(0.3f, 0.1f, 0.3f), Vector3f(0, 0, 0))}, stepPose, nullptr));

    std::vector<ShapeDesc> crate;
    for (int i = 0; i < 8; ++i)
        crate.push_back(box(Vector3f(0.25f, 0.25f, 0.25f),
                            Vector3f(i & 1 ? 0.25f : -0.25f, i & 2 ? 0.25f : -0.25f, i & 4 ? 0.25f : -0.25f)));
    std::vector<ShapeDesc> dumbbell(3);
    dumbbell[0].radius = dumbbell[1].radius = 0.35f;
    dumbbell[0].localPose.position = Vector3f(0, 0.7f, 0);
    dumbbell[1].localPose.position = Vector3f(0, -0.7f, 0);
    dumbbell[2].type = kShapeCapsule;
    dumbbell[2].radius = 0.1f;
    dumbbell[2].height = 1.0f;
    ShapeDesc ball;
    ball.radius = 0.35f;

    BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    std::vector<Actor*> bodies;
    for (int i = 0; i < 14; ++i)
    {
        Pose pose;
        pose.position = Vector3f(0.15f * float(i % 3) - 0.1f, 0.6f + 1.1f * float(i), 0.07f * float(i % 4));
        pose.rotation = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.2f * float(i));
        const std::vector<ShapeDesc> single = {i % 2 == 0 ? box(Vector3f(0.3f, 0.2f, 0.3f), Vector3f(0, 0, 0)) : ball};
        Actor* actor = makeActor(i % 5 == 4 || i >= 12 ? single : i % 4 == 3 ? dumbbell : crate, pose, &body);
        ASSERT_NE(nullptr, actor);
        actor->UpdateMassFromShapes(0.0f, 1.0f + float(i % 3));
        bodies.push_back(actor);
    }
    int64_t extraPairs = 0;
    for (int step = 0; step < 300; ++step)
    {
        Run(1);
        extraPairs += scene->GetExtraChildPairsTestedLastStep();
    }
    for (const Actor* actor : bodies)
        EXPECT_GT(actor->GetGlobalPose().position.y, 0.0f) << "resting on the floor or on each other";
    EXPECT_EQ(0u, errors.Count(kBudgetError));
    EXPECT_GT(extraPairs, 0) << "bodies that pair more colliders than the free ones";
    const uint64_t hash = HashPoses(bodies);
    EXPECT_EQ(0xf70ec356ee7fd1eeull, hash) << std::hex << hash;
}

// Neither a kinematic body nor a controller's capsule is pushed by static
// shapes: over a hundred mesh colliders they test no triangle. A
// controller's own sweeps still stand it on the mesh, a kinematic body
// still enters a static trigger, and a body turning kinematic stops testing
// while one turning dynamic again meets the mesh it lies on at once.
TEST_F(NarrowphaseTest, PairsThatCanGiveNoResponseTestNoTriangles)
{
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(nullptr, Ground(kMeshGround));

    Actor* kinematic = Slab(true);
    ASSERT_NE(nullptr, kinematic);
    Run(3);
    EXPECT_EQ(0, scene->GetTrianglesTestedLastStep()) << "a kinematic body";

    ControllerManager* manager = ControllerManager::Create();
    CapsuleControllerDesc controllerDesc;
    controllerDesc.position = ExtendedVec3{2.0, 0.9, 2.0}; // a little into the mesh
    controllerDesc.radius = 0.5f;
    controllerDesc.height = 1.0f;
    Controller* controller = manager->CreateController(scene, controllerDesc);
    ASSERT_NE(nullptr, controller);
    scene->ReleaseActor(kinematic);
    Run(3);
    EXPECT_EQ(0, scene->GetTrianglesTestedLastStep()) << "a controller's capsule";
    controller->SetPosition(ExtendedVec3{2.0, 3.0, 2.0});
    EXPECT_NE(0u, controller->Move(Vector3f(0, -5, 0), ~0u, 0.0f) & kControllerCollisionDown);
    EXPECT_NEAR(1.0 + controllerDesc.skinWidth, controller->GetPosition().y, 0.05) << "standing on the mesh";
    manager->Release();

    struct Triggers final : TriggerReport
    {
        void OnTrigger(Shape&, Shape&, uint32_t status) override { statuses.push_back(status); }
        std::vector<uint32_t> statuses;
    } triggers;
    scene->SetTriggerReport(&triggers);
    ShapeDesc zone;
    zone.type = kShapeBox;
    zone.dimensions = Vector3f(1, 1, 1);
    zone.flags = kShapeTriggerOnEnter;
    ASSERT_NE(nullptr, Make(zone, Vector3f(20, 5, 0), nullptr));
    Actor* mover = Slab(true, 5.0f);
    mover->MoveGlobalPosition(Vector3f(20, 5, 0));
    Run(2);
    EXPECT_EQ(std::vector<uint32_t>{kShapeTriggerOnEnter}, triggers.statuses) << "a static trigger";
    scene->SetTriggerReport(nullptr);
    scene->ReleaseActor(mover);

    Actor* turning = Slab(false);
    Run(3);
    EXPECT_GT(scene->GetTrianglesTestedLastStep(), 0);
    turning->RaiseBodyFlag(kBodyKinematic);
    Run(1);
    EXPECT_EQ(0, scene->GetTrianglesTestedLastStep()) << "a body turned kinematic";
    turning->ClearBodyFlag(kBodyKinematic);
    Run(1);
    EXPECT_GT(scene->GetTrianglesTestedLastStep(), 0) << "a body turned dynamic meets the mesh it lies on at once";
    Run(24);
    EXPECT_GT(turning->GetGlobalPose().position.y, 0.5f) << "and is held up by it";
}

// A trigger needs only to overlap a mesh, not its contacts: a slab over a
// hundred colliders naming one ground spends the step's triangles, and a
// trigger moved onto the ground afterwards still enters (its pair stops at
// the first touching triangle), stays while it slides, and leaves when
// moved off.
TEST_F(NarrowphaseTest, ATriggerOverAMeshEntersWhateverTheContactsSpent)
{
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(nullptr, Ground(kMeshGround));
    ASSERT_NE(nullptr, Slab(false));
    TriggerCounts triggers(kShapeMesh);
    scene->SetTriggerReport(&triggers);
    BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    body.flags |= kBodyKinematic;
    ShapeDesc zone;
    zone.type = kShapeBox;
    zone.dimensions = Vector3f(2, 1, 2);
    zone.flags = kShapeTriggerFlags;
    Actor* carrier = Make(zone, Vector3f(0, 20, 0), &body);
    ASSERT_NE(nullptr, carrier);
    Run(2);
    carrier->MoveGlobalPosition(Vector3f(0, 0, 0));
    Run(2);
    EXPECT_EQ(100, triggers.entered) << "one entry a collider";
    for (int step = 1; step <= 10; ++step)
    {
        carrier->MoveGlobalPosition(Vector3f(0.3f * float(step), 0, 0));
        Run(1);
    }
    EXPECT_EQ(0, triggers.left) << "sliding over the ground, it stays";
    carrier->MoveGlobalPosition(Vector3f(0, 20, 0));
    Run(2);
    EXPECT_EQ(100, triggers.left);
    EXPECT_EQ(1u, errors.Count(kBudgetError));
    scene->SetTriggerReport(nullptr);
}

// A controller's sweep over N colliders naming one ground tests each one's
// triangles under it: one ground is tested whole, a hundred cost the
// query's allowance, with one error, and the controller still lands.
TEST_F(NarrowphaseTest, TrianglesASweepTestsAreBoundedWhateverTheCollidersNamingOneGround)
{
    for (int colliders : {1, 100})
    {
        SCOPED_TRACE(std::to_string(colliders) + " colliders");
        ReplaceScene();
        for (int i = 0; i < colliders; ++i)
            ASSERT_NE(nullptr, Ground(kMeshGround));
        ControllerManager* manager = ControllerManager::Create();
        CapsuleControllerDesc desc;
        desc.position = ExtendedVec3{0.1, 4.1, 0.1};
        desc.radius = 1.99f;
        desc.height = 0.1f;
        desc.skinWidth = 0.0f;
        Controller* controller = manager->CreateController(scene, desc);
        ASSERT_NE(nullptr, controller);
        EXPECT_NE(0u, controller->Move(Vector3f(0, -3, 0), ~0u, 0.0f) & kControllerCollisionDown);
        EXPECT_NEAR(2.04, controller->GetPosition().y, 0.02) << "standing on the mesh";
        const int64_t tested = scene->GetTrianglesTestedLastQuery();
        if (colliders == 1)
        {
            EXPECT_GT(tested, 2 * 16 * 16) << "the cells under the capsule's 4 x 4 footprint, at least";
            EXPECT_LT(tested, 4096);
            EXPECT_EQ(0u, errors.Count("Physics query budget exceeded"));
        }
        else
        {
            EXPECT_EQ(4096, tested);
            EXPECT_EQ(1u, errors.Count("Physics query budget exceeded"));
        }
        manager->Release();
    }
}

// A ray's triangles are charged to the query's allowance as a sweep's are:
// through 5,000 triangles stacked on its path it tests 4,096, with one
// error, and still hits; over the plain ground it tests a few and hits.
TEST_F(NarrowphaseTest, TrianglesARayTestsAreBoundedWhateverTheMeshStacksOnItsPath)
{
    TriangleMesh* stacked = StackedMesh(5000);
    ASSERT_NE(nullptr, stacked);
    ShapeDesc shape;
    shape.type = kShapeMesh;
    shape.triangleMesh = stacked;
    ASSERT_NE(nullptr, Make(shape, Vector3f(0, 0, 0), nullptr));
    ASSERT_NE(nullptr, Ground(kMeshGround));
    const struct
    {
        float x;
        int64_t atMost;
        size_t errorsAfter;
    } rays[] = {{0.0f, 4096, 1}, {6.0f, 16, 1}};
    for (const auto& ray : rays)
    {
        RaycastHit hit;
        ASSERT_TRUE(scene->RaycastClosestShape(Vector3f(ray.x, 2, 0.5f), Vector3f(0, -1, 0), kAllShapes, ~0u, 5.0f, hit));
        EXPECT_NEAR(2.0f, hit.distance, 1e-3f) << ray.x;
        EXPECT_LE(scene->GetTrianglesTestedLastQuery(), ray.atMost) << ray.x;
        EXPECT_GT(scene->GetTrianglesTestedLastQuery(), 0) << ray.x;
        EXPECT_EQ(ray.errorsAfter, errors.Count("Physics query budget exceeded")) << ray.x;
    }
    ReplaceScene();
    ReleaseTriangleMesh(stacked);
}

// A ray down a ladder of 150,000 triangles in pairs either side of its
// line holds in the pairs' nodes and in no triangle's: it walks nodes to
// the query's allowance of them, with one error; a ray down a ladder of
// 2,000 walks it whole without one. Neither meets a triangle.
TEST_F(NarrowphaseTest, TheNodesARayWalksAreBoundedWhateverTheMeshsTree)
{
    for (uint32_t rungs : {1000u, 75000u})
    {
        std::vector<float> points;
        std::vector<uint32_t> triangles;
        for (uint32_t i = 0; i < 2 * rungs; ++i)
        {
            const float y = 0.1f * float(i / 2), side = i % 2 == 0 ? -1.0f : 1.0f;
            points.insert(points.end(), {side * 0.01f, y, -0.01f, side * 0.03f, y, -0.01f, side * 0.02f, y, 0.01f});
            triangles.insert(triangles.end(), {3 * i, 3 * i + 1, 3 * i + 2});
        }
        TriangleMesh* ladder = Cooked(points, triangles);
        ASSERT_NE(nullptr, ladder);
        ShapeDesc shape;
        shape.type = kShapeMesh;
        shape.triangleMesh = ladder;
        Actor* actor = Make(shape, Vector3f(0, 0, 0), nullptr);
        ASSERT_NE(nullptr, actor);
        const float top = 0.1f * float(rungs) + 1.0f;
        RaycastHit hit;
        EXPECT_FALSE(scene->RaycastClosestShape(Vector3f(0, top, 0), Vector3f(0, -1, 0), kAllShapes, ~0u, top + 1, hit));
        EXPECT_EQ(0, scene->GetTrianglesTestedLastQuery()) << rungs;
        EXPECT_EQ(rungs > 1000u ? 1u : 0u, errors.Count("Physics query budget exceeded")) << rungs;
        scene->ReleaseActor(actor);
        ReleaseTriangleMesh(ladder);
    }
}

// A body of several colliders is one compound: a ray meets its mesh
// colliders through the same meter as a lone mesh's, and its hit names the
// collider it hit. One static actor holds a box, the 5,000 stacked
// triangles and the plain ground, side by side; each is rayed, and the
// actor's own shapes are rayed one by one.
TEST_F(NarrowphaseTest, ARayThroughABodyOfMeshCollidersIsChargedAndNamesTheColliderHit)
{
    TriangleMesh* stacked = StackedMesh(5000);
    ASSERT_NE(nullptr, stacked);
    ShapeDesc box, stack, ground;
    box.type = kShapeBox;
    box.dimensions = Vector3f(1.0f, 0.5f, 1.0f);
    box.localPose.position = Vector3f(-20, -0.5f, 0);
    stack.type = kShapeMesh;
    stack.triangleMesh = stacked;
    ground.type = kShapeMesh;
    ground.triangleMesh = mesh;
    ground.localPose.position = Vector3f(20, 0, 0);
    const ShapeDesc* shapes[] = {&box, &stack, &ground};
    ActorDesc desc;
    desc.shapes = shapes;
    desc.shapeCount = 3;
    Actor* actor = scene->CreateActor(desc);
    ASSERT_NE(nullptr, actor);
    const struct
    {
        float x;
        int shape;
        int64_t atLeast, atMost;
    } rays[] = {{-20.0f, 0, 0, 0}, {0.0f, 1, 4096, 4096}, {20.3f, 2, 1, 16}};
    for (const auto& ray : rays)
    {
        const Vector3f origin(ray.x, 2, 0.5f), down(0, -1, 0);
        Shape* expected = actor->GetShape(ray.shape);
        RaycastHit hit;
        ASSERT_TRUE(scene->RaycastClosestShape(origin, down, kAllShapes, ~0u, 5.0f, hit)) << ray.x;
        EXPECT_EQ(expected, hit.shape) << ray.x;
        EXPECT_NEAR(2.0f, hit.distance, 1e-3f) << ray.x;
        EXPECT_GE(scene->GetTrianglesTestedLastQuery(), ray.atLeast) << ray.x;
        EXPECT_LE(scene->GetTrianglesTestedLastQuery(), ray.atMost) << ray.x;
        RaycastHit own;
        ASSERT_TRUE(expected->Raycast(origin, down, 5.0f, own)) << ray.x;
        EXPECT_NEAR(2.0f, own.distance, 1e-3f) << ray.x;
        EXPECT_LE(scene->GetTrianglesTestedLastQuery(), ray.atMost) << ray.x;
    }
    EXPECT_EQ(1u, errors.Count("Physics query budget exceeded"));
    ReplaceScene();
    ReleaseTriangleMesh(stacked);
}

// A controller swept down onto one body of a box, a mesh and a height
// field side by side names the collider it lands on: a sweep's hit on a
// mesh's or a field's triangle carries the triangle's name, which is not
// to be taken for the collider's.
TEST_F(NarrowphaseTest, AControllerSweptOntoABodyOfCollidersNamesTheColliderItLandsOn)
{
    ShapeDesc box, ground, terrain;
    box.type = kShapeBox;
    box.dimensions = Vector3f(1.0f, 0.5f, 1.0f);
    box.localPose.position = Vector3f(-20, -0.5f, 0);
    ground.type = kShapeMesh;
    ground.triangleMesh = mesh;
    ground.localPose.position = Vector3f(20, 0, 0);
    terrain.type = kShapeHeightField;
    terrain.heightField = field;
    terrain.rowScale = terrain.columnScale = kSide / kCells;
    terrain.localPose.position = Vector3f(60 - 0.5f * kSide, 0, -0.5f * kSide);
    const ShapeDesc* shapes[] = {&box, &ground, &terrain};
    ActorDesc desc;
    desc.shapes = shapes;
    desc.shapeCount = 3;
    Actor* actor = scene->CreateActor(desc);
    ASSERT_NE(nullptr, actor);
    struct Landings final : ControllerHitReport
    {
        int OnShapeHit(const ControllerShapeHit& hit) override
        {
            shapes.push_back(hit.shape);
            return 0;
        }
        int OnControllerHit(Controller&, Controller&) override { return 0; }
        std::vector<Shape*> shapes;
    } landings;
    ControllerManager* manager = ControllerManager::Create();
    for (int shape = 0; shape < 3; ++shape)
    {
        CapsuleControllerDesc capsule;
        capsule.position = ExtendedVec3{-20.0 + 40.0 * shape + 0.3, 3.0, 0.4};
        capsule.radius = 0.3f;
        capsule.height = 0.5f;
        capsule.callback = &landings;
        Controller* controller = manager->CreateController(scene, capsule);
        ASSERT_NE(nullptr, controller);
        landings.shapes.clear();
        EXPECT_NE(0u, controller->Move(Vector3f(0, -5, 0), ~0u, 0.0f) & kControllerCollisionDown) << shape;
        ASSERT_FALSE(landings.shapes.empty()) << shape;
        for (Shape* landed : landings.shapes)
            EXPECT_EQ(actor->GetShape(shape), landed) << shape;
        manager->ReleaseController(controller);
    }
    manager->Release();
}

// Whatever the engine moves (a kinematic body, a static actor, a shape set
// in place) leaves the pairs it left the step after, also against a slab
// asleep on the ground, and wakes no one: a trigger touches nothing. Each
// row lowers a trigger into the slab's top, or a solid body into the
// slab's own trigger, and lifts it straight off along the contacts' normal,
// where the points it left would still hold.
TEST_F(NarrowphaseTest, WhatTheEngineMovesLeavesASleepingSlabsPairs)
{
    enum Mover
    {
        kKinematicTrigger,
        kStaticTrigger,
        kShapeOfAStaticTrigger,
        kKinematicIntoTheSlabsTrigger,
    };
    const struct
    {
        const char* name;
        Mover mover;
    } cases[] = {
        {"a kinematic body's trigger", kKinematicTrigger},
        {"a static actor's trigger", kStaticTrigger},
        {"a static trigger shape set in place", kShapeOfAStaticTrigger},
        {"a kinematic body into the slab's own trigger", kKinematicIntoTheSlabsTrigger},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplaceScene();
        ASSERT_NE(nullptr, Ground(kMeshGround));
        TriggerCounts triggers(kShapeBox);
        scene->SetTriggerReport(&triggers);
        // The slab at rest on the ground (its top at 2), asleep from the
        // start; for the last row with a trigger over it (its top at 3).
        const bool slabsTrigger = c.mover == kKinematicIntoTheSlabsTrigger;
        ShapeDesc slabShapes[2];
        slabShapes[0].type = kShapeBox;
        slabShapes[0].dimensions = Vector3f(8.5f, 1.0f, 8.5f);
        slabShapes[1].type = kShapeBox;
        slabShapes[1].dimensions = Vector3f(2.0f, 1.0f, 2.0f);
        slabShapes[1].localPose.position = Vector3f(11, 0, 0);
        slabShapes[1].flags = kShapeTriggerFlags;
        const ShapeDesc* slabList[] = {&slabShapes[0], &slabShapes[1]};
        BodyDesc slabBody;
        slabBody.mass = 1.0f;
        slabBody.massSpaceInertia = Vector3f(1, 1, 1);
        slabBody.sleeping = true;
        ActorDesc slabDesc;
        slabDesc.globalPose.position = Vector3f(0, 1, 0);
        slabDesc.body = &slabBody;
        slabDesc.shapes = slabList;
        slabDesc.shapeCount = slabsTrigger ? 2 : 1;
        Actor* slab = scene->CreateActor(slabDesc);
        ASSERT_NE(nullptr, slab);

        ShapeDesc zone;
        zone.type = kShapeBox;
        zone.dimensions = Vector3f(2.0f, 1.0f, 2.0f);
        zone.flags = slabsTrigger ? 0 : kShapeTriggerFlags;
        BodyDesc kinematic;
        kinematic.mass = 1.0f;
        kinematic.massSpaceInertia = Vector3f(1, 1, 1);
        kinematic.flags |= kBodyKinematic;
        const bool movedAsKinematic = c.mover == kKinematicTrigger || slabsTrigger;
        const Vector3f away(0, 20, 0);
        Actor* mover = Make(zone, away, movedAsKinematic ? &kinematic : nullptr);
        ASSERT_NE(nullptr, mover);
        Run(30);

        // Its lower half reaches into the top it is lowered onto.
        const Vector3f into(slabsTrigger ? 11.0f : 0.0f, 0, 0);
        for (const Vector3f& target : {into, away})
        {
            Pose pose;
            pose.position = target;
            if (movedAsKinematic)
                mover->MoveGlobalPosition(target);
            else if (c.mover == kStaticTrigger)
                mover->SetGlobalPosition(target);
            else
                mover->GetShape(0)->SetGlobalPose(pose);
            Run(2);
            EXPECT_TRUE(slab->IsSleeping()) << "a trigger wakes no one";
        }
        EXPECT_EQ(1, triggers.entered);
        EXPECT_EQ(1, triggers.left);
        scene->SetTriggerReport(nullptr);
    }
}

// A body resting on a floor whose colliders then stop colliding with the
// floor's, by ignored shape pairs or by a group change of the ones that
// touch (one collider above stays in its group): the pairs of colliders
// the bodies made while touching go with their contacts, and it falls, on
// a floor of one collider (a body against a single shape) or of two (two
// bodies' colliders), until the collider above lands on the floor.
TEST_F(NarrowphaseTest, CollidersRefusedWhileTouchingLetGo)
{
    enum Refusal
    {
        kIgnoredPairs,
        kGroupChange,
    };
    BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    for (int floorColliders : {1, 2})
        for (Refusal refusal : {kIgnoredPairs, kGroupChange})
        {
            SCOPED_TRACE(std::to_string(floorColliders) + " floor colliders, refused by " +
                         (refusal == kIgnoredPairs ? "ignored pairs" : "a group change"));
            ReplaceScene();
            scene->SetGroupCollisionFlag(0, 5, false);
            std::vector<ShapeDesc> floor(static_cast<size_t>(floorColliders));
            std::vector<const ShapeDesc*> floorShapes;
            for (ShapeDesc& part : floor)
            {
                part.type = kShapeBox;
                part.dimensions = Vector3f(5, 0.5f, 5);
                part.localPose.position = Vector3f(0, -0.5f - 0.01f * float(floorShapes.size()), 0);
                floorShapes.push_back(&part);
            }
            ActorDesc floorDesc;
            floorDesc.shapes = floorShapes.data();
            floorDesc.shapeCount = floorColliders;
            Actor* ground = scene->CreateActor(floorDesc);
            ASSERT_NE(nullptr, ground);
            // Two boxes side by side on the floor, a third on them.
            ShapeDesc boxes[3];
            const Vector3f places[3] = {Vector3f(-0.5f, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(0, 1, 0)};
            const ShapeDesc* shapes[3];
            for (int i = 0; i < 3; ++i)
            {
                boxes[i].type = kShapeBox;
                boxes[i].dimensions = Vector3f(0.5f, 0.5f, 0.5f);
                boxes[i].localPose.position = places[i];
                shapes[i] = &boxes[i];
            }
            ActorDesc desc;
            desc.body = &body;
            desc.shapes = shapes;
            desc.shapeCount = 3;
            desc.globalPose.position = Vector3f(0, 0.5f, 0);
            Actor* crate = scene->CreateActor(desc);
            ASSERT_NE(nullptr, crate);
            Run(100);
            ASSERT_NEAR(0.5f, crate->GetGlobalPose().position.y, 0.05f) << "rests on the floor";
            for (int i = 0; i < 2; ++i)
            {
                Shape& touching = *crate->GetShape(i);
                if (refusal == kGroupChange)
                    touching.SetGroup(5);
                for (int j = 0; j < ground->GetShapeCount() && refusal == kIgnoredPairs; ++j)
                    scene->SetShapePairFlags(&touching, ground->GetShape(j), kShapePairIgnore);
            }
            crate->WakeUp(0.4f);
            Run(50);
            EXPECT_NEAR(-0.5f, crate->GetGlobalPose().position.y, 0.05f)
                << "sank until the collider above, still colliding, rests on the floor";
        }
}

// Probe, run by hand: an honest crate resting on a mesh ground of its own,
// while elsewhere a slab over a hundred copies of the ground spends the
// step's triangles. Expected: the crate stays on its ground.
TEST_F(NarrowphaseTest, DISABLED_HonestCrateOnAMeshBesideASpentPile)
{
    for (int copies : {0, 100})
        for (bool pileFirst : {true, false})
        {
            Actor* honest = CrateBesideASpentPile(0.5f, copies, pileFirst);
            ASSERT_NE(nullptr, honest);
            Run(100);
            std::printf("%d copies (%s): crate at y %.3f (expected 0.5), triangles %lld, errors %zu\n", copies,
                        pileFirst ? "made first" : "made after", double(honest->GetGlobalPose().position.y),
                        (long long)scene->GetTrianglesTestedLastStep(), errors.errors.size());
        }
}

// Probe, run by hand: honest crates of a metre side by side on mesh
// grounds (each crate over some 70 triangles): expected all to stay up.
TEST_F(NarrowphaseTest, DISABLED_HonestCratesSideBySideOnMeshGrounds)
{
    for (int grounds : {1, 5, 7})
    {
        ReplaceScene();
        const std::vector<Actor*> crates = CratesOnMeshGrounds(grounds);
        Run(100);
        int fallen = 0;
        for (Actor* c : crates)
            fallen += c->GetGlobalPose().position.y < 0.0f;
        std::printf("%d grounds, %zu crates: %d fell through, triangles last step %lld, errors %zu\n", grounds,
                    crates.size(), fallen, (long long)scene->GetTrianglesTestedLastStep(), errors.errors.size());
    }
}

// Each pair tests its own share of triangles before the step's budget:
// honest crates side by side on mesh grounds, more of them than the budget
// would hold, all stay up, and so does a crate on a ground of its own while
// a slab over a hundred copies of a ground spends the budget, made before
// the crate or after.
TEST_F(NarrowphaseTest, HonestCratesOnMeshGroundsStayUpWhateverTheirCountOrAPileBeside)
{
    const std::vector<Actor*> crates = CratesOnMeshGrounds(5);
    Run(1);
    EXPECT_GT(scene->GetTrianglesTestedLastStep(), 32768) << "more than the step's budget";
    Run(9);
    int fallen = 0;
    for (Actor* c : crates)
        fallen += c->GetGlobalPose().position.y < 0.4f ? 1 : 0; // 0.25 a fall of ten steps
    EXPECT_EQ(0, fallen);
    EXPECT_EQ(0u, errors.errors.size());

    for (bool pileFirst : {true, false})
    {
        Actor* honest = CrateBesideASpentPile(0.45f, 100, pileFirst);
        ASSERT_NE(nullptr, honest);
        Run(15);
        EXPECT_NEAR(0.45f, honest->GetGlobalPose().position.y, 0.05f) << (pileFirst ? "pile first" : "pile after");
        EXPECT_EQ(1u, errors.Count(kBudgetError)) << "the pile is cut";
    }
}

} // namespace
