// Timed probes of the kit's step and query costs, run by hand with
// --gtest_also_run_disabled_tests: each prints the CPU time of a step or a
// query for a few sizes, so that cost per element can be read across sizes.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitInternal.h"
#include "Tests/Platform/PhysicsKit/CookedMesh.h"
#include "Tests/Platform/PhysicsKit/KitSceneTest.h"
#include "Tests/Platform/PhysicsKit/KitShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <map>
#include <vector>

namespace
{

using namespace physkit;

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Heap bytes in use (glibc's count): what a scene's steps hold, read
// before and after.
double HeapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// A body of 1 kg of boxes of the half extents at the offsets, its origin at
// the place given.
Actor* BodyOfBoxes(Scene& scene, const Vector3f& halfExtents, const std::vector<Vector3f>& offsets,
                   const Vector3f& at)
{
    BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    std::vector<ShapeDesc> boxes(offsets.size());
    std::vector<const ShapeDesc*> shapes;
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        boxes[i].type = kShapeBox;
        boxes[i].dimensions = halfExtents;
        boxes[i].localPose.position = offsets[i];
        shapes.push_back(&boxes[i]);
    }
    ActorDesc desc;
    desc.globalPose.position = at;
    desc.body = &body;
    desc.shapes = shapes.data();
    desc.shapeCount = int(shapes.size());
    return scene.CreateActor(desc);
}

// The offsets of `columns` x `rows` colliders half a unit apart in x and z,
// centred on the body's origin.
std::vector<Vector3f> HalfAUnitApart(int columns, int rows)
{
    std::vector<Vector3f> offsets;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            offsets.push_back(Vector3f(0.5f * float(c) - 0.25f * float(columns - 1), 0,
                                       0.5f * float(r) - 0.25f * float(rows - 1)));
    return offsets;
}

// A plank of twenty box colliders in a row, 10 units long, lying on the
// floor at y 0.
Actor* Plank(Scene& scene)
{
    return BodyOfBoxes(scene, Vector3f(0.25f, 0.1f, 0.25f), HalfAUnitApart(20, 1), Vector3f(0, 0.1f, 0));
}

// A crate of eight half-unit boxes in a 2 x 2 x 2 block, its centre at the
// place given.
Actor* CrateOfEight(Scene& scene, const Vector3f& at)
{
    std::vector<Vector3f> offsets;
    for (int i = 0; i < 8; ++i)
        offsets.push_back(Vector3f((i & 1) ? 0.25f : -0.25f, (i & 2) ? 0.25f : -0.25f, (i & 4) ? 0.25f : -0.25f));
    return BodyOfBoxes(scene, Vector3f(0.25f, 0.25f, 0.25f), offsets, at);
}

// Counts a trigger zone's entries into and exits from a mesh.
struct ZoneOnFloor final : TriggerReport
{
    void OnTrigger(Shape& trigger, Shape& other, uint32_t status) override
    {
        if (&trigger != zone || other.GetType() != kShapeMesh)
            return;
        entered += status == kShapeTriggerOnEnter;
        left += status == kShapeTriggerOnLeave;
    }
    Shape* zone = nullptr;
    int entered = 0;
    int left = 0;
};

// A kinematic actor of one shape, placed as given.
Actor* KinematicActorOf(Scene& scene, const ShapeDesc& shape, const Pose& pose)
{
    BodyDesc kinematic;
    kinematic.mass = 1.0f;
    kinematic.massSpaceInertia = Vector3f(1, 1, 1);
    kinematic.flags = kBodyKinematic;
    const ShapeDesc* shapes[] = {&shape};
    ActorDesc desc;
    desc.body = &kinematic;
    desc.shapes = shapes;
    desc.shapeCount = 1;
    desc.globalPose = pose;
    return scene.CreateActor(desc);
}

// A kinematic actor of one trigger shape, placed as given.
Actor* KinematicTrigger(Scene& scene, ShapeDesc shape, const Pose& pose)
{
    shape.flags = kShapeTriggerOnEnter | kShapeTriggerOnLeave;
    return KinematicActorOf(scene, shape, pose);
}

// Thin kinematic trigger bars `length` units long laid diagonally across
// the origin at y 0: each touches a strip of a floor there, but its bounds
// cover a square of it.
void DiagonalTriggerBars(Scene& scene, int bars, float length)
{
    ShapeDesc bar;
    bar.type = kShapeBox;
    bar.dimensions = Vector3f(length, 0.05f, 0.05f);
    for (int i = 0; i < bars; ++i)
    {
        Pose pose;
        pose.rotation = Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f);
        pose.position = Vector3f(0.0f, 0.0f, 0.01f * float(i));
        ASSERT_NE(nullptr, KinematicTrigger(scene, bar, pose));
    }
}

// A kinematic trigger sphere of radius half a unit at the place given.
Actor* ZoneOfHalfAUnit(Scene& scene, const Vector3f& at)
{
    ShapeDesc sphere;
    sphere.type = kShapeSphere;
    sphere.radius = 0.5f;
    Pose pose;
    pose.position = at;
    return KinematicTrigger(scene, sphere, pose);
}

// A flat square mesh at y 0 of cells x cells squares, side units across,
// its first corner at the place given.
TriangleMesh* FlatGridMesh(int cells, float side, const Vector3f& corner)
{
    std::vector<float> points;
    for (int i = 0; i <= cells; ++i)
        for (int j = 0; j <= cells; ++j)
            points.insert(points.end(), {corner.x + side * float(i) / float(cells), corner.y,
                                         corner.z + side * float(j) / float(cells)});
    std::vector<uint32_t> triangles;
    const uint32_t row = uint32_t(cells) + 1;
    for (uint32_t i = 0; i < uint32_t(cells); ++i)
        for (uint32_t j = 0; j < uint32_t(cells); ++j)
        {
            const uint32_t at = i * row + j;
            triangles.insert(triangles.end(), {at, at + 1, at + row, at + 1, at + row + 1, at + row});
        }
    return CookedTriangleMesh(points, triangles);
}

// A fine mesh floor: 320 x 320 cells of an eighth of a unit, 204,800
// triangles, 40 units across, centred on the origin.
TriangleMesh* FineFloorMesh()
{
    return FlatGridMesh(320, 40.0f, Vector3f(-20.0f, 0.0f, -20.0f));
}

// A static actor of one shape, its frame at the place given.
Actor* StaticActorOf(Scene& scene, const ShapeDesc& shape, const Vector3f& at)
{
    const ShapeDesc* shapes[] = {&shape};
    ActorDesc desc;
    desc.shapes = shapes;
    desc.shapeCount = 1;
    desc.globalPose.position = at;
    return scene.CreateActor(desc);
}

// A static actor of the mesh at the origin.
Actor* MeshGround(Scene& scene, TriangleMesh* mesh)
{
    ShapeDesc ground;
    ground.type = kShapeMesh;
    ground.triangleMesh = mesh;
    return StaticActorOf(scene, ground, Vector3f(0, 0, 0));
}

struct ProbeTest : KitSceneTest
{
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            scene->Simulate(0.02f);
    }
    // CPU seconds a step, over the steps run.
    double TimedStep(int steps)
    {
        const double start = CpuSeconds();
        Run(steps);
        return (CpuSeconds() - start) / steps;
    }
    // A body of `colliders` unit boxes at one place, all of `group` but the
    // first, which is of group 0.
    Actor* PileBody(int colliders, int group, const Vector3f& at, bool dynamic)
    {
        BodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1, 1, 1);
        std::vector<ShapeDesc> boxes(static_cast<size_t>(colliders));
        std::vector<const ShapeDesc*> shapes;
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            boxes[i].type = kShapeBox;
            boxes[i].dimensions = Vector3f(0.5f, 0.5f, 0.5f);
            boxes[i].group = i == 0 ? 0 : group;
            shapes.push_back(&boxes[i]);
        }
        ActorDesc desc;
        desc.globalPose.position = at;
        desc.body = dynamic ? &body : nullptr;
        desc.shapes = shapes.data();
        desc.shapeCount = colliders;
        return scene->CreateActor(desc);
    }
    // A static box of its own actor.
    Actor* FixedBox(const Vector3f& halfExtents, const Vector3f& at)
    {
        ShapeDesc box;
        box.type = kShapeBox;
        box.dimensions = halfExtents;
        return StaticActorOf(*scene, box, at);
    }
    // Where a capsule controller standing at the origin stops, walked 5 m
    // along +x (falling as it goes) against the groups of the mask.
    float WalkAlongX(float fall, uint32_t groupMask)
    {
        ControllerManager* manager = ControllerManager::Create();
        CapsuleControllerDesc desc;
        desc.position.y = 1.6;
        desc.radius = 0.5f;
        desc.height = 1.0f;
        Controller* controller = manager->CreateController(scene, desc);
        float stopped = NAN;
        if (controller != nullptr)
        {
            for (int i = 0; i < 100; ++i)
                controller->Move(Vector3f(0.05f, -fall, 0), groupMask, 0.0f);
            stopped = float(controller->GetPosition().x);
        }
        manager->Release();
        return stopped;
    }
    // A new scene of a floor, a plank of twenty colliders on it and,
    // elsewhere, two bodies of `pile` colliders each at one place (none for
    // 0), made before the plank or after: the plank's pose after the steps.
    Pose PlankBesideAPile(int pile, bool pileFirst, int steps)
    {
        ReplaceScene();
        EXPECT_NE(nullptr, FixedBox(Vector3f(50, 0.5f, 50), Vector3f(0, -0.5f, 0)));
        const auto makePile = [&] {
            if (pile == 0)
                return;
            EXPECT_NE(nullptr, PileBody(pile, 0, Vector3f(30, 0.5f, 30), true));
            EXPECT_NE(nullptr, PileBody(pile, 0, Vector3f(30.3f, 0.8f, 30), true));
        };
        if (pileFirst)
            makePile();
        Actor* plank = Plank(*scene);
        if (plank == nullptr)
        {
            ADD_FAILURE() << "no plank";
            return Pose();
        }
        if (!pileFirst)
            makePile();
        Run(steps);
        return plank->GetGlobalPose();
    }
    // A sphere of radius 30, a box 60 across, a capsule of radius 30 and 10
    // between the caps, or a hull or closed mesh of a cube 60 across: a
    // trigger zone or a solid one of the group, with the flags besides.
    ShapeDesc Zone(bool trigger, int group, uint32_t flags = 0, ShapeType type = kShapeSphere)
    {
        ShapeDesc zone;
        zone.type = type;
        zone.radius = 30.0f;
        zone.dimensions = Vector3f(30, 30, 30);
        zone.height = 10.0f;
        if (type == kShapeConvex && m_CubeHull == nullptr)
            m_CubeHull = CookedConvexMesh(CubePoints(30.0f), CubeTriangles());
        if (type == kShapeMesh && m_CubeMesh == nullptr)
            m_CubeMesh = CookedTriangleMesh(CubePoints(30.0f), CubeTriangles());
        zone.convexMesh = type == kShapeConvex ? m_CubeHull : nullptr;
        zone.triangleMesh = type == kShapeMesh ? m_CubeMesh : nullptr;
        zone.flags = flags | (trigger ? uint32_t(kShapeTriggerOnEnter | kShapeTriggerOnLeave) : 0u);
        zone.group = group;
        return zone;
    }
    void TearDown() override
    {
        KitSceneTest::TearDown();
        ReleaseConvexMesh(m_CubeHull);
        ReleaseTriangleMesh(m_CubeMesh);
    }
    // Zones in rows of 20, spacing apart, fixed or kinematic.
    void Zones(int count, float spacing, bool trigger, int group, bool kinematic, uint32_t flags = 0,
               ShapeType type = kShapeSphere)
    {
        ZonesOf(count, spacing, kinematic, {Zone(trigger, group, flags, type)});
    }
    // Zones of the shapes each, in rows of 20, spacing apart.
    void ZonesOf(int count, float spacing, bool kinematic, const std::vector<ShapeDesc>& shapes)
    {
        BodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1, 1, 1);
        body.flags = kBodyKinematic;
        std::vector<const ShapeDesc*> pointers;
        for (const ShapeDesc& shape : shapes)
            pointers.push_back(&shape);
        for (int i = 0; i < count; ++i)
        {
            ActorDesc desc;
            desc.shapes = pointers.data();
            desc.shapeCount = int(pointers.size());
            desc.body = kinematic ? &body : nullptr;
            desc.globalPose.position = Vector3f(spacing * float(i % 20), 0, spacing * float(i / 20));
            ASSERT_NE(nullptr, scene->CreateActor(desc));
        }
    }

    // What a scene's bodies landing on a floor show after steps: the step's
    // mean CPU seconds and most triangles tested, and how many bodies are
    // below y 0.05 (resting at 0.1) and below -0.5 (through the floor).
    struct Landing
    {
        double perStep = 0.0;
        int64_t mostTested = 0;
        int sunk = 0;
        int through = 0;
        float lowest = 1.0f;
    };
    Landing StepLanding(const std::vector<Actor*>& bodies, int steps)
    {
        Landing landing;
        for (int s = 0; s < steps; ++s)
        {
            const double start = CpuSeconds();
            Run(1);
            landing.perStep += (CpuSeconds() - start) / steps;
            landing.mostTested = std::max(landing.mostTested, scene->GetTrianglesTestedLastStep());
        }
        for (Actor* body : bodies)
        {
            const float y = body->GetGlobalPose().position.y;
            landing.lowest = std::min(landing.lowest, y);
            landing.sunk += y < 0.05f ? 1 : 0;
            landing.through += y < -0.5f ? 1 : 0;
        }
        return landing;
    }

    ConvexMesh* m_CubeHull = nullptr;
    TriangleMesh* m_CubeMesh = nullptr;
};

// Two bodies of N colliders at one place whose colliders' groups do not
// collide, but for one of each: every child pair is refused by the filter.
TEST_F(ProbeTest, DISABLED_FilteredChildPairsOfTwoPiles)
{
    for (int colliders : {250, 500, 1000, 2000, 4096, 8192})
    {
        ReplaceScene();
        scene->SetGroupCollisionFlag(8, 9, false);
        ASSERT_NE(nullptr, PileBody(colliders, 8, Vector3f(0, 10, 0), true));
        ASSERT_NE(nullptr, PileBody(colliders, 9, Vector3f(0.3f, 10.3f, 0), true));
        Run(1);
        const double start = CpuSeconds();
        Run(5);
        const double perStep = (CpuSeconds() - start) / 5;
        std::printf("filtered: %d colliders a body: %.4f s a step, %.1f ns a child pair, extra pairs %lld, errors %zu\n",
                    colliders, perStep, 1e9 * perStep / (double(colliders) * colliders),
                    (long long)scene->GetExtraChildPairsTestedLastStep(), errors.errors.size());
    }
}

// A body of N colliders at one place over M static boxes there, each its
// own actor, whose groups do not collide with the body's colliders but for
// one: every collider is refused by the filter against every box.
TEST_F(ProbeTest, DISABLED_FilteredChildrenOverStaticBoxes)
{
    for (int colliders : {1000, 10000})
        for (int boxes : {100, 400})
        {
            ReplaceScene();
            scene->SetGroupCollisionFlag(8, 9, false);
            ShapeDesc box;
            box.type = kShapeBox;
            box.dimensions = Vector3f(0.5f, 0.5f, 0.5f);
            box.group = 9;
            const ShapeDesc* shapes[] = {&box};
            for (int i = 0; i < boxes; ++i)
            {
                ActorDesc desc;
                desc.shapes = shapes;
                desc.shapeCount = 1;
                desc.globalPose.position = Vector3f(0, 10, 0);
                ASSERT_NE(nullptr, scene->CreateActor(desc));
            }
            ASSERT_NE(nullptr, PileBody(colliders, 8, Vector3f(0.3f, 10.3f, 0), true));
            Run(1);
            const double start = CpuSeconds();
            Run(5);
            const double perStep = (CpuSeconds() - start) / 5;
            std::printf("filtered: %d colliders over %d boxes: %.4f s a step, %.1f ns a collider, errors %zu\n",
                        colliders, boxes, perStep, 1e9 * perStep / colliders, errors.errors.size());
        }
}

// A controller walking into a wall of small static bricks (one layer thick,
// each its own actor): its capsule's bounds cover more bricks at the face
// than a pile's count. Expected: stopped at the wall's face.
TEST_F(ProbeTest, DISABLED_ControllerIntoAWallOfSmallBricks)
{
    for (float brick : {0.5f, 0.25f, 0.1f})
    {
        ReplaceScene();
        ASSERT_NE(nullptr, FixedBox(Vector3f(20, 0.5f, 20), Vector3f(0, -0.5f, 0)));
        // Wall in the plane x = 2 .. 2 + brick, 6 m wide and 4 m high.
        int bricks = 0;
        for (float y = brick / 2; y < 4.0f; y += brick)
            for (float z = -3.0f + brick / 2; z < 3.0f; z += brick)
            {
                const float half = brick / 2;
                ASSERT_NE(nullptr, FixedBox(Vector3f(half, half, half), Vector3f(2.0f + half, y, z)));
                ++bricks;
            }
        Run(1);
        errors.errors.clear();
        const float stopped = WalkAlongX(0.01f, ~0u);
        std::printf("brick %.2f (%d bricks): controller at x %.3f (the face at 2, stopped at 1.5), errors %zu\n", brick,
                    bricks, double(stopped), errors.errors.size());
        for (const auto& e : errors.errors)
            std::printf("  %s\n", e.c_str());
    }
}

// An honest plank of 20 box colliders in a row resting on a floor, while
// elsewhere two bodies of many colliders at one place spend the step's
// child-pair budget. Expected: the plank stays on the floor.
TEST_F(ProbeTest, DISABLED_HonestPlankBesideAPile)
{
    for (int pile : {0, 400})
    {
        for (bool pileFirst : {true, false})
        {
            const Pose pose = PlankBesideAPile(pile, pileFirst, 150);
            std::printf("pile %d (%s): plank at y %.3f (expected 0.1), rotation (%.3f %.3f %.3f %.3f), errors %zu\n",
                        pile, pileFirst ? "made first" : "made after", double(pose.position.y),
                        double(pose.rotation.x), double(pose.rotation.y), double(pose.rotation.z),
                        double(pose.rotation.w), errors.errors.size());
        }
    }
}

// A controller among large static objects a move never meets (trigger
// zones, or solid ones of a group outside its mask), all holding its path,
// walking into a wall: expected to stop at the wall's face.
TEST_F(ProbeTest, DISABLED_ControllerAmongZonesIntoAWall)
{
    for (int zones : {100, 140})
        for (bool trigger : {true, false})
            for (bool wallFirst : {true, false})
        {
            ReplaceScene();
            const auto makeZones = [&] { Zones(zones, 0.01f, trigger, trigger ? 0 : 7, false); };
            if (!wallFirst)
                makeZones();
            ASSERT_NE(nullptr, FixedBox(Vector3f(0.1f, 3, 3), Vector3f(2.1f, 1.5f, 0)));
            if (wallFirst)
                makeZones();
            Run(1);
            errors.errors.clear();
            const float stopped = WalkAlongX(0.0f, ~(1u << 7));
            RaycastHit hit;
            const bool rayHit = scene->RaycastClosestShape(Vector3f(0, 2.8f, 0.05f), Vector3f(1, 0, 0), kAllShapes,
                                                           ~(1u << 7), 100.0f, hit);
            std::printf("%d %s zones: controller at x %.3f (the wall's face at 2, stopped at 1.5); ray hit %d at %.3f "
                        "(expected 2), wall %s, errors %zu\n",
                        zones, trigger ? "trigger" : "masked-out", double(stopped), int(rayHit),
                        double(hit.distance), wallFirst ? "first" : "last", errors.errors.size());
        }
}

// Two bodies of many colliders at one place whose group asks for contact
// reports: the step's child pairs are bounded, but gathering their points
// for the report matches each point's collider pair by a walk of the pairs
// gathered so far.
TEST_F(ProbeTest, DISABLED_ContactReportOfTwoPiles)
{
    struct Quiet final : ContactReport
    {
        void OnContactNotify(const ContactPair&, uint32_t) override { ++reports; }
        int reports = 0;
    } quiet;
    for (int colliders : {100, 400})
        for (bool reported : {false, true})
        {
            ReplaceScene();
            if (reported)
            {
                scene->SetActorGroupPairFlags(0, 0, kNotifyOnStartTouch | kNotifyOnTouch);
                scene->SetContactReport(&quiet);
            }
            ASSERT_NE(nullptr, PileBody(colliders, 0, Vector3f(0, 10, 0), true));
            ASSERT_NE(nullptr, PileBody(colliders, 0, Vector3f(0.3f, 10.3f, 0), true));
            Run(1);
            const double start = CpuSeconds();
            Run(5);
            std::printf("%d colliders a body, %s: %.4f s a step, extra pairs %lld\n", colliders,
                        reported ? "reported" : "not reported", (CpuSeconds() - start) / 5,
                        (long long)scene->GetExtraChildPairsTestedLastStep());
            scene->SetContactReport(nullptr);
        }
}

// Crates of eight colliders heaped at one place, in heaps of fewer than a
// pile's count (so that no crate is a pile member), and several such heaps
// apart, or a heap over static unit boxes at its place: each pair of a
// crate and another crate or a box carries its free child pairs, so a heap
// of K crates holds 8 x K x K / 2 child pairs and their manifolds, and 8 x
// K more for each box under it. Expected: held pairs, memory and step time
// per crate within 2x from 13 to 128 a heap, and per box under it (the
// budget's own note: a heap of a thousand crates makes at most 3,528 extra
// pairs, some 30 MB).
TEST_F(ProbeTest, DISABLED_CratesHeapedAtOnePlace)
{
    struct Case
    {
        int heaps;
        int cratesEach;
        int boxesUnder;
    };
    for (const Case c : {Case{1, 13, 0}, Case{1, 40, 0}, Case{1, 128, 0}, Case{1, 130, 0}, Case{4, 128, 0},
                         Case{1, 128, 25}, Case{1, 128, 250}})
    {
        ReplaceScene();
        const double heapBefore = HeapMegabytes();
        for (int i = 0; i < c.boxesUnder; ++i)
            ASSERT_NE(nullptr, FixedBox(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.0f, 10.0f, 0.0f)));
        for (int h = 0; h < c.heaps; ++h)
            for (int i = 0; i < c.cratesEach; ++i)
                ASSERT_NE(nullptr, CrateOfEight(*scene, Vector3f(50.0f * float(h) + 0.003f * float(i), 10.0f,
                                                                  0.002f * float(i))));
        const int crates = c.heaps * c.cratesEach;
        double start = CpuSeconds();
        Run(1);
        const double first = CpuSeconds() - start;
        const int64_t heldFirst = scene->GetChildPairsHeldLastStep();
        const double heapFirst = HeapMegabytes() - heapBefore;
        start = CpuSeconds();
        Run(2);
        const double next = (CpuSeconds() - start) / 2;
        std::printf("%d heap(s) of %d crates over %d boxes: first step %.3f s (%.1f us a crate), next %.3f s; child pairs held %lld "
                    "(%.1f a crate), extra %lld; heap +%.1f MB after the first step (%.1f KB a crate), errors %zu\n",
                    c.heaps, c.cratesEach, c.boxesUnder, first, 1e6 * first / crates, next, (long long)heldFirst,
                    double(heldFirst) / crates, (long long)scene->GetExtraChildPairsTestedLastStep(), heapFirst,
                    1024.0 * heapFirst / crates, errors.errors.size());
        start = CpuSeconds();
        ReplaceScene();
        std::printf("  the scene released in %.3f s\n", CpuSeconds() - start);
    }
}

// A kinematic platform of C tile colliders carrying P crates, whose every
// tile a script (or an animation of the tiles' game objects) edits each
// step: its layer toggled, or its local pose nudged; or each crate's
// collision with the first tile ignored and restored. Each edit refilters
// or re-places the platform's one broadphase object, whose pairs are the P
// crates. Expected: cost per edit flat from 100 tiles under 100 crates to
// 1,000 under 1,000 (within 2x); the crates stay on the platform.
TEST_F(ProbeTest, DISABLED_PlatformEditedColliderByCollider)
{
    const char* names[] = {"none", "layer", "pose", "ignore"};
    for (int count : {100, 1000, 3000})
        for (TileEdit edit : {TileEdit::kNone, TileEdit::kLayer, TileEdit::kPose, TileEdit::kIgnore})
        {
            ReplaceScene();
            const TiledPlatform made = PlatformUnderCrates(*scene, count);
            ASSERT_NE(nullptr, made.platform);
            ASSERT_EQ(0, std::count(made.crates.begin(), made.crates.end(), nullptr));
            Run(20);
            double editing = 0.0;
            double stepping = 0.0;
            const int steps = 5;
            for (int s = 0; s < steps; ++s)
            {
                const double start = CpuSeconds();
                EditEveryTile(*scene, made, edit, s);
                const double edited = CpuSeconds();
                Run(1);
                editing += edited - start;
                stepping += CpuSeconds() - edited;
            }
            int fallen = 0;
            for (Actor* crate : made.crates)
                fallen += crate->GetGlobalPose().position.y < 0.0f ? 1 : 0;
            std::printf("%d tiles under %d crates, edit %s: %.2f us an edit, step %.4f s (%.2f us a crate), crates "
                        "fallen %d, errors %zu\n",
                        count, count, names[int(edit)],
                        edit == TileEdit::kNone ? 0.0 : 1e6 * editing / (double(steps) * count), stepping / steps,
                        1e6 * stepping / (double(steps) * count), fallen, errors.errors.size());
        }
}

// Crates of eight colliders resting apart on one mesh ground: each crate's
// own share of triangles and child pairs, however many crates. Expected:
// step time per crate within 2x from 100 to 1,000 crates; none falls; a ray
// between them finds the floor.
TEST_F(ProbeTest, DISABLED_CratesOfEightOverOneMesh)
{
    for (int count : {100, 1000})
    {
        ReplaceScene();
        const int side = int(std::ceil(std::sqrt(double(count))));
        // Cells of a quarter unit under the crates' rows, two units apart.
        TriangleMesh* mesh = FlatGridMesh(8 * side, 2.0f * float(side), Vector3f(-1.0f, 0.0f, -1.0f));
        ASSERT_NE(nullptr, mesh);
        ASSERT_NE(nullptr, MeshGround(*scene, mesh));
        std::vector<Actor*> crates;
        for (int i = 0; i < count; ++i)
        {
            crates.push_back(CrateOfEight(*scene, Vector3f(2.0f * float(i % side), 0.5f, 2.0f * float(i / side))));
            ASSERT_NE(nullptr, crates.back());
        }
        // Timed while the crates are awake (they sleep after some 20 steps at rest).
        Run(1);
        const double start = CpuSeconds();
        Run(10);
        const double perStep = (CpuSeconds() - start) / 10;
        const int64_t tested = scene->GetTrianglesTestedLastStep();
        Run(30);
        int fallen = 0;
        for (Actor* crate : crates)
            fallen += crate->GetGlobalPose().position.y < 0.4f ? 1 : 0;
        RaycastHit hit;
        const bool floor =
            scene->RaycastClosestShape(Vector3f(1.0f, 5.0f, 1.0f), Vector3f(0, -1, 0), kAllShapes, ~0u, 100.0f, hit);
        std::printf("%d crates of eight over one mesh of %d triangles: %.4f s a step (%.2f us a crate), triangles "
                    "%lld, fallen %d, ray hit %d at %.3f (expected 5), errors %zu\n",
                    count, mesh->GetTriangleCount(), perStep, 1e6 * perStep / count,
                    (long long)tested, fallen, int(floor), double(hit.distance),
                    errors.errors.size());
        ReplaceScene();
        ReleaseTriangleMesh(mesh);
    }
}

// An honest kinematic trigger zone sliding along a fine mesh floor it
// crosses, beside a few kinematic trigger bars laid across the same floor
// diagonally (a long thin box turned 45 degrees about the vertical): a
// bar's bounds cover the whole floor but the bar touches a strip of it, so
// its walk for a first touching triangle tests many that do not touch.
// Triggers share one allowance of triangles a step. Expected: the honest
// zone enters the floor once and never leaves it, bars or none.
TEST_F(ProbeTest, DISABLED_HonestZoneOnAMeshBesideDiagonalTriggerBars)
{
    // 400 x 400 cells of a tenth of a unit: 320,000 triangles.
    TriangleMesh* mesh = FlatGridMesh(400, 40.0f, Vector3f(-20.0f, 0.0f, -20.0f));
    ASSERT_NE(nullptr, mesh);
    for (int bars : {0, 1, 4})
        for (bool barsFirst : {true, false})
        {
            ReplaceScene();
            ZoneOnFloor report;
            scene->SetTriggerReport(&report);
            ASSERT_NE(nullptr, MeshGround(*scene, mesh));
            if (barsFirst)
                DiagonalTriggerBars(*scene, bars, 27.0f);
            Actor* zone = ZoneOfHalfAUnit(*scene, Vector3f(-10.0f, 0.0f, 5.0f));
            ASSERT_NE(nullptr, zone);
            report.zone = zone->GetShape(0);
            if (!barsFirst)
                DiagonalTriggerBars(*scene, bars, 27.0f);
            double stepping = 0.0;
            for (int s = 0; s < 100; ++s)
            {
                zone->MoveGlobalPosition(Vector3f(-10.0f + 0.1f * float(s), 0.0f, 5.0f));
                const double start = CpuSeconds();
                Run(1);
                stepping += CpuSeconds() - start;
            }
            std::printf("%d diagonal bars (%s): zone entered %d, left %d (expected 1, 0); %.4f s a step, errors %zu\n",
                        bars, barsFirst ? "made first" : "made after", report.entered, report.left, stepping / 100,
                        errors.errors.size());
            scene->SetTriggerReport(nullptr);
        }
    ReplaceScene();
    ReleaseTriangleMesh(mesh);
}

// A capsule controller (radius 0.5, height 1) walking 4 units along a flat
// height field of fine cells, pressed down by gravity each move: the field
// alone or beside a second field in one static actor (a compound), with
// its heights scaled. Expected: it stays standing on the field (its centre
// at 1.1, the skin width above the capsule's foot), and a ray down finds the
// field 5 below, whatever the cells' size.
TEST_F(ProbeTest, DISABLED_ControllerAcrossAFineHeightField)
{
    struct Case
    {
        float cell;
        float step; // length of each move along x
        bool compound;
    };
    for (const Case c : {Case{0.25f, 0.1f, false}, Case{0.1f, 0.1f, false}, Case{0.05f, 0.1f, false},
                         Case{0.025f, 0.1f, false}, Case{0.1f, 1.0f, false}, Case{0.05f, 1.0f, false},
                         Case{0.1f, 0.1f, true}, Case{0.05f, 0.1f, true}})
    {
        ReplaceScene();
        const uint32_t samples = uint32_t(12.0f / c.cell) + 1;
        std::vector<HeightFieldSample> flat(size_t(samples) * samples,
                                            HeightFieldSample{100, kHeightFieldTessellationFlag, 0});
        HeightFieldDesc fieldDesc;
        fieldDesc.rows = samples;
        fieldDesc.columns = samples;
        fieldDesc.samples = flat.data();
        HeightField* field = CreateHeightField(fieldDesc);
        ASSERT_NE(nullptr, field);
        // Sample value 100 at a height scale of 0.01, the field's pose 1
        // below: the surface at y 0.
        ShapeDesc ground;
        ground.type = kShapeHeightField;
        ground.heightField = field;
        ground.heightScale = 0.01f;
        ground.rowScale = c.cell;
        ground.columnScale = c.cell;
        ground.localPose.position = Vector3f(-6.0f, -1.0f, -6.0f);
        ShapeDesc beside = ground;
        beside.localPose.position = Vector3f(100.0f, -1.0f, 100.0f);
        const ShapeDesc* groundShapes[] = {&ground, &beside};
        ActorDesc groundDesc;
        groundDesc.shapes = groundShapes;
        groundDesc.shapeCount = c.compound ? 2 : 1;
        ASSERT_NE(nullptr, scene->CreateActor(groundDesc));
        Run(1);
        errors.errors.clear();
        ControllerManager* manager = ControllerManager::Create();
        CapsuleControllerDesc desc;
        desc.position.x = -2.0;
        desc.position.y = 1.1;
        desc.radius = 0.5f;
        desc.height = 1.0f;
        Controller* controller = manager->CreateController(scene, desc);
        ASSERT_NE(nullptr, controller);
        double lowest = 1e9;
        const int moves = int(4.0f / c.step);
        for (int i = 0; i < moves; ++i)
        {
            controller->Move(Vector3f(c.step, -0.2f, 0.0f), ~0u, 0.0f);
            lowest = std::min(lowest, controller->GetPosition().y);
        }
        const ExtendedVec3 at = controller->GetPosition();
        RaycastHit hit;
        const bool found =
            scene->RaycastClosestShape(Vector3f(3.0f, 5.0f, 3.0f), Vector3f(0, -1, 0), kAllShapes, ~0u, 100.0f, hit);
        std::printf("cell %.3f, moves of %.1f, %s: controller at x %.2f y %.3f, lowest y %.3f (expected 1.1), "
                    "ray hit %d at %.3f (expected 5), "
                    "query triangles %lld, errors %zu\n",
                    double(c.cell), double(c.step), c.compound ? "in a compound" : "alone", at.x, at.y, lowest,
                    int(found), double(hit.distance), (long long)scene->GetTrianglesTestedLastQuery(),
                    errors.errors.size());
        for (size_t e = 0; e < errors.errors.size() && e < 3; ++e)
            std::printf("  %s\n", errors.errors[e].c_str());
        manager->Release();
        ReplaceScene();
        ReleaseHeightField(field);
    }
}

// Bodies of C colliders (no gravity) heaped at one place whose colliders'
// layers never collide, but for one tiny collider each, set apart from the
// others': every child pair of two bodies is refused by the filter, so
// nothing moves and every step walks them again. Each pair of bodies visits
// its free node pairs and refused pairs. Expected: a step's cost per
// collider within 2x from 13 to 128 bodies, and a few milliseconds at most
// (the refused visits' own note).
TEST_F(ProbeTest, DISABLED_LayeredBodiesHeapedAtOnePlace)
{
    const int colliders = 50;
    for (int bodies : {13, 40, 128})
    {
        ReplaceScene();
        scene->SetGravity(Vector3f(0, 0, 0));
        scene->SetGroupCollisionFlag(8, 8, false);
        scene->SetGroupCollisionFlag(0, 8, false);
        for (int b = 0; b < bodies; ++b)
        {
            Actor* body = PileBody(colliders, 8, Vector3f(0.001f * float(b), 10.0f, 0.0f), true);
            ASSERT_NE(nullptr, body);
            Pose apart;
            apart.position = Vector3f(0.05f * float(b) - 3.0f, 0.0f, 0.0f);
            body->GetShape(0)->SetDimensions(Vector3f(0.01f, 0.01f, 0.01f));
            body->GetShape(0)->SetLocalPose(apart);
        }
        Run(2);
        const double start = CpuSeconds();
        Run(5);
        const double perStep = (CpuSeconds() - start) / 5;
        std::printf("%d bodies of %d layered colliders: %.4f s a step (%.2f us a collider), extra refused %lld, "
                    "errors %zu\n",
                    bodies, colliders, perStep, 1e6 * perStep / (double(bodies) * colliders),
                    (long long)scene->GetExtraRefusedChildPairsLastStep(), errors.errors.size());
    }
}

// A capsule controller walking along +x into a heap of sleeping crates of
// eight colliders at x 3 (each crate's face at 2.5), and a ray along its
// path: the heap holds more colliders at one point than a query hands on.
// Expected: the controller stops at the heap's face (its centre at 1.9 to
// 2.0) and the ray hits at 2.5, whatever the heap's size.
TEST_F(ProbeTest, DISABLED_ControllerIntoAHeapOfCrates)
{
    for (int crates : {1, 13, 128, 300})
    {
        ReplaceScene();
        ASSERT_NE(nullptr, FixedBox(Vector3f(20, 0.5f, 20), Vector3f(0, -0.5f, 0)));
        for (int i = 0; i < crates; ++i)
        {
            Actor* crate = CrateOfEight(*scene, Vector3f(3.0f + 0.001f * float(i), 0.5f, 0.001f * float(i)));
            ASSERT_NE(nullptr, crate);
            crate->PutToSleep();
        }
        errors.errors.clear();
        RaycastHit hit;
        const bool rayHit =
            scene->RaycastClosestShape(Vector3f(0, 0.5f, 0), Vector3f(1, 0, 0), kAllShapes, ~0u, 100.0f, hit);
        const float stopped = WalkAlongX(0.01f, ~0u);
        std::printf("%d crates heaped: controller at x %.3f (expected 1.9-2.0), ray hit %d at %.3f (expected 2.5), "
                    "errors %zu\n",
                    crates, double(stopped), int(rayHit), double(hit.distance), errors.errors.size());
        for (size_t e = 0; e < errors.errors.size() && e < 2; ++e)
            std::printf("  %s\n", errors.errors[e].c_str());
    }
}

// A block of side x side x side crates of eight packed face to face on a
// floor: an inner crate touches its 26 neighbours, each pair with child
// pairs past the eight a pair of actors gets free. An honest stack, however
// large. Expected: every crate stays where it was put (within 2 cm) and the
// step's cost per crate stays within 2x across sizes.
TEST_F(ProbeTest, DISABLED_BlockOfPackedCrates)
{
    for (int side : {3, 5, 8, 10, 12})
    {
        ReplaceScene();
        ASSERT_NE(nullptr, FixedBox(Vector3f(100.0f, 0.5f, 100.0f), Vector3f(0.0f, -0.5f, 0.0f)));
        std::vector<Actor*> crates;
        std::vector<float> heights;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int z = 0; z < side; ++z)
                {
                    crates.push_back(CrateOfEight(*scene, Vector3f(float(x), 0.5f + float(y), float(z))));
                    ASSERT_NE(nullptr, crates.back());
                    heights.push_back(0.5f + float(y));
                }
        Run(1);
        const double perStep = TimedStep(10);
        const int64_t held = scene->GetChildPairsHeldLastStep();
        const int64_t extra = scene->GetExtraChildPairsTestedLastStep();
        Run(89);
        int moved = 0;
        float worst = 0.0f;
        for (size_t i = 0; i < crates.size(); ++i)
        {
            const float off = std::fabs(crates[i]->GetGlobalPose().position.y - heights[i]);
            worst = std::max(worst, off);
            moved += off > 0.02f ? 1 : 0;
        }
        std::printf("block %d^3 = %zu crates: %.4f s a step (%.1f us a crate), child pairs held %lld (%.1f a crate), "
                    "extra %lld; after 100 steps %d crates off by more than 2 cm, worst %.3f m; errors %zu\n",
                    side, crates.size(), perStep, 1e6 * perStep / double(crates.size()), (long long)held,
                    double(held) / double(crates.size()), (long long)extra, moved, double(worst),
                    errors.errors.size());
        for (size_t e = 0; e < errors.errors.size() && e < 2; ++e)
            std::printf("  %s\n", errors.errors[e].c_str());
    }
}

// Planks of twenty box colliders (ragdolls, fences, bridges: honest bodies
// of many colliders) lying apart on one fine mesh floor, or dropped onto it
// from a metre up: each plank tests some fifty triangles a collider, past
// its own share of 128 a step. Expected: no plank sinks into the floor or
// falls through it, however many there are; cost per plank within 2x
// across counts.
TEST_F(ProbeTest, DISABLED_PlanksOnAFineMesh)
{
    // 320 x 320 cells of an eighth of a unit: 204,800 triangles, 40 units across.
    TriangleMesh* mesh = FineFloorMesh();
    ASSERT_NE(nullptr, mesh);
    for (float drop : {0.0f, 1.0f})
        for (int count : {1, 16, 32, 64, 128, 256})
        {
            ReplaceScene();
            ASSERT_NE(nullptr, MeshGround(*scene, mesh));
            std::vector<Actor*> planks;
            for (int i = 0; i < count; ++i)
            {
                // Four columns of planks 10 units long, rows 0.6 apart.
                const Vector3f at(-15.0f + 10.0f * float(i % 4), 0.1f + drop, -19.5f + 0.6f * float(i / 4));
                planks.push_back(BodyOfBoxes(*scene, Vector3f(0.25f, 0.1f, 0.25f), HalfAUnitApart(20, 1), at));
                ASSERT_NE(nullptr, planks.back());
            }
            const Landing landed = StepLanding(planks, 100);
            std::printf("%d planks of twenty %s a mesh of %d triangles: %.4f s a step (%.1f us a plank), most "
                        "triangles a step %lld (%.0f a plank); after 100 steps %d below y 0.05 (rest 0.1), %d "
                        "through the floor, lowest %.3f; errors %zu\n",
                        count, drop > 0.0f ? "dropped a metre onto" : "lying on", mesh->GetTriangleCount(),
                        landed.perStep, 1e6 * landed.perStep / count, (long long)landed.mostTested,
                        double(landed.mostTested) / count, landed.sunk, landed.through, double(landed.lowest),
                        errors.errors.size());
            for (size_t e = 0; e < errors.errors.size() && e < 1; ++e)
                std::printf("  %s\n", errors.errors[e].c_str());
        }
    ReplaceScene();
    ReleaseTriangleMesh(mesh);
}

// A ray starting inside a crowd of overlapping zones that are one actor's
// colliders (a compound: a kinematic body's trigger spheres, or a static
// actor's solid ones), with a box beyond them. The same zones as separate
// actors are passed (a ray never hits a convex shape it starts inside).
// Expected: the box is hit at 9.5 whether the zones are one actor or many.
TEST_F(ProbeTest, DISABLED_RayFromInsideACompoundOfZones)
{
    for (int zones : {100, 300, 1000})
        for (bool trigger : {true, false})
        {
            ReplaceScene();
            const ShapeDesc zone = Zone(trigger, 0);
            std::vector<ShapeDesc> children(static_cast<size_t>(zones), zone);
            std::vector<const ShapeDesc*> shapes;
            for (size_t i = 0; i < children.size(); ++i)
            {
                children[i].localPose.position = Vector3f(0.01f * float(i % 20), 0, 0.01f * float(i / 20));
                shapes.push_back(&children[i]);
            }
            BodyDesc kinematic;
            kinematic.mass = 1.0f;
            kinematic.massSpaceInertia = Vector3f(1, 1, 1);
            kinematic.flags = kBodyKinematic;
            ActorDesc desc;
            desc.body = trigger ? &kinematic : nullptr;
            desc.shapes = shapes.data();
            desc.shapeCount = zones;
            ASSERT_NE(nullptr, scene->CreateActor(desc));
            Actor* target = FixedBox(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0, 0, 40));
            ASSERT_NE(nullptr, target);
            Run(1);
            errors.errors.clear();
            RaycastHit hit;
            const bool any = scene->RaycastClosestShape(Vector3f(0.1f, 0.1f, 0), Vector3f(0, 0, 1), kAllShapes, ~0u,
                                                        100.0f, hit);
            std::printf("%d %s zones in one actor: ray hit %d, the box %d, at %.3f (expected the box at 39.5); "
                        "errors %zu\n",
                        zones, trigger ? "kinematic trigger" : "static solid", int(any),
                        int(any && hit.shape == target->GetShape(0)), double(hit.distance), errors.errors.size());
            for (size_t e = 0; e < errors.errors.size() && e < 1; ++e)
                std::printf("  %s\n", errors.errors[e].c_str());
        }
}

// Bodies falling together at one place: of no collider (a stored game
// object listing many rigid bodies makes each its actor with an empty
// compound), or of one small sphere each. Expected: the step's cost per
// body within 2x from 1,000 to 20,000.
TEST_F(ProbeTest, DISABLED_BodiesFallingAtOnePlace)
{
    for (bool shapeless : {true, false})
        for (int count : {1000, 3000, 10000, 20000})
        {
            ReplaceScene();
            BodyDesc body;
            body.mass = 1.0f;
            body.massSpaceInertia = Vector3f(1, 1, 1);
            ShapeDesc sphere;
            sphere.type = kShapeSphere;
            sphere.radius = 0.1f;
            const ShapeDesc* shapes[] = {&sphere};
            ActorDesc desc;
            desc.body = &body;
            desc.shapes = shapeless ? nullptr : shapes;
            desc.shapeCount = shapeless ? 0 : 1;
            desc.globalPose.position = Vector3f(0, 10, 0);
            const double start = CpuSeconds();
            for (int i = 0; i < count; ++i)
                ASSERT_NE(nullptr, scene->CreateActor(desc));
            const double made = CpuSeconds() - start;
            const double first = TimedStep(1);
            const double next = TimedStep(4);
            std::printf("%d bodies of %s at one place: made in %.3f s, first step %.3f s (%.2f us a body), next "
                        "%.3f s (%.2f us a body); broadphase work %lld; errors %zu\n",
                        count, shapeless ? "no collider" : "one sphere", made, first, 1e6 * first / count, next,
                        1e6 * next / count, (long long)scene->GetBroadphaseWork(), errors.errors.size());
            std::fflush(stdout);
        }
}

// Many capsule controllers (a stored game object listing many character
// controllers), released in the order they were made, as a level change or
// the quit destroys their components. Expected: release cost per
// controller within 2x from 1,000 to 40,000.
TEST_F(ProbeTest, DISABLED_ControllersReleasedInOrder)
{
    for (int count : {1000, 10000, 40000})
    {
        ReplaceScene();
        ControllerManager* manager = ControllerManager::Create();
        CapsuleControllerDesc desc;
        desc.radius = 0.4f;
        desc.height = 1.0f;
        std::vector<Controller*> controllers;
        for (int i = 0; i < count; ++i)
        {
            desc.position.x = double(i % 200) * 2.0;
            desc.position.y = 1.0;
            desc.position.z = double(i / 200) * 2.0;
            controllers.push_back(manager->CreateController(scene, desc));
            ASSERT_NE(nullptr, controllers.back());
        }
        const double start = CpuSeconds();
        for (Controller* controller : controllers)
            manager->ReleaseController(controller);
        const double released = CpuSeconds() - start;
        std::printf("%d controllers released in order: %.3f s (%.2f us a controller); errors %zu\n", count,
                    released, 1e6 * released / count, errors.errors.size());
        std::fflush(stdout);
        manager->Release();
    }
}

// Many hinges holding one body to the world (a stored game object listing
// many hinge joints). Expected: making them, a step and releasing them cost
// per joint within 2x from 1,000 to 20,000.
TEST_F(ProbeTest, DISABLED_HingesOfOneBody)
{
    for (int count : {1000, 5000, 20000})
    {
        ReplaceScene();
        Actor* body = CrateOfEight(*scene, Vector3f(0, 10, 0));
        ASSERT_NE(nullptr, body);
        RevoluteJointDesc hinge;
        hinge.actors[0] = body;
        std::vector<Joint*> joints;
        double start = CpuSeconds();
        for (int i = 0; i < count; ++i)
        {
            joints.push_back(scene->CreateJoint(hinge));
            ASSERT_NE(nullptr, joints.back());
        }
        const double made = CpuSeconds() - start;
        const double stepping = TimedStep(5);
        start = CpuSeconds();
        for (Joint* joint : joints)
            scene->ReleaseJoint(joint);
        const double released = CpuSeconds() - start;
        std::printf("%d hinges of one body: made %.3f s (%.2f us a joint), a step %.3f s (%.2f us a joint), "
                    "released %.3f s (%.2f us a joint); errors %zu\n",
                    count, made, 1e6 * made / count, stepping, 1e6 * stepping / count, released,
                    1e6 * released / count, errors.errors.size());
        std::fflush(stdout);
    }
}

// Counts each trigger's entries into and exits from meshes.
struct ZonesOnFloor final : TriggerReport
{
    void OnTrigger(Shape& trigger, Shape& other, uint32_t status) override
    {
        if (other.GetType() != kShapeMesh)
            return;
        entered[&trigger] += status == kShapeTriggerOnEnter;
        left[&trigger] += status == kShapeTriggerOnLeave;
    }
    std::map<Shape*, int> entered;
    std::map<Shape*, int> left;
};

// Kinematic bodies each of a trigger sphere and a solid box (a compound:
// a pickup's zone on a moving crate), sliding in rows along one fine mesh
// floor they touch. Expected: every zone enters the floor once and never
// leaves it, however many slide.
TEST_F(ProbeTest, DISABLED_CompoundZonesSlidingOnAFineMesh)
{
    // 320 x 320 cells of an eighth of a unit: 204,800 triangles.
    TriangleMesh* mesh = FineFloorMesh();
    ASSERT_NE(nullptr, mesh);
    for (int count : {1, 64, 256, 1024})
    {
        ReplaceScene();
        ZonesOnFloor report;
        scene->SetTriggerReport(&report);
        ASSERT_NE(nullptr, MeshGround(*scene, mesh));
        ShapeDesc zone;
        zone.type = kShapeSphere;
        zone.radius = 0.5f;
        zone.flags = kShapeTriggerOnEnter | kShapeTriggerOnLeave;
        ShapeDesc box;
        box.type = kShapeBox;
        box.dimensions = Vector3f(0.2f, 0.2f, 0.2f);
        box.localPose.position = Vector3f(0, 1.0f, 0);
        const ShapeDesc* shapes[] = {&zone, &box};
        BodyDesc kinematic;
        kinematic.mass = 1.0f;
        kinematic.massSpaceInertia = Vector3f(1, 1, 1);
        kinematic.flags = kBodyKinematic;
        std::vector<Actor*> zones;
        const auto placeOf = [](int i, int s) {
            return Vector3f(-18.0f + 1.1f * float(i % 32) + 0.05f * float(s), 0.0f, -18.0f + 1.1f * float(i / 32));
        };
        for (int i = 0; i < count; ++i)
        {
            ActorDesc desc;
            desc.body = &kinematic;
            desc.shapes = shapes;
            desc.shapeCount = 2;
            desc.globalPose.position = placeOf(i, 0);
            zones.push_back(scene->CreateActor(desc));
            ASSERT_NE(nullptr, zones.back());
        }
        double stepping = 0.0;
        for (int s = 1; s <= 40; ++s)
        {
            for (int i = 0; i < count; ++i)
                zones[size_t(i)]->MoveGlobalPosition(placeOf(i, s));
            const double start = CpuSeconds();
            Run(1);
            stepping += CpuSeconds() - start;
        }
        int enteredOnce = 0;
        int leftAny = 0;
        for (Actor* actor : zones)
        {
            Shape* trigger = actor->GetShape(0)->GetFlags() & kShapeTriggerOnEnter ? actor->GetShape(0) : actor->GetShape(1);
            enteredOnce += report.entered[trigger] == 1 ? 1 : 0;
            leftAny += report.left[trigger] > 0 ? 1 : 0;
        }
        std::printf("%d compound zones sliding on a mesh: %d entered once (expected all), %d left (expected 0); "
                    "%.4f s a step (%.2f us a zone); errors %zu\n",
                    count, enteredOnce, leftAny, stepping / 40, 1e6 * stepping / 40 / count, errors.errors.size());
        std::fflush(stdout);
        scene->SetTriggerReport(nullptr);
    }
    ReplaceScene();
    ReleaseTriangleMesh(mesh);
}

// Bodies of 16 or 64 small colliders (each body past the 64 free child
// pairs an actor has) heaped at one place, 13 to 128 of them (under a
// pile's count). Expected: held pairs, heap and first step per body within
// 2x from 13 to 128 bodies.
TEST_F(ProbeTest, DISABLED_BodiesAtTheirCapHeapedAtOnePlace)
{
    for (int colliders : {16, 64})
        for (int bodies : {13, 40, 128})
        {
            ReplaceScene();
            const double heapBefore = HeapMegabytes();
            std::vector<Vector3f> offsets;
            for (int c = 0; c < colliders; ++c)
                offsets.push_back(Vector3f(0.3f * float(c % 4), 0.3f * float(c / 4 % 4), 0.3f * float(c / 16)));
            for (int b = 0; b < bodies; ++b)
                ASSERT_NE(nullptr, BodyOfBoxes(*scene, Vector3f(0.15f, 0.15f, 0.15f), offsets,
                                               Vector3f(0.003f * float(b), 10.0f, 0.002f * float(b))));
            const double first = TimedStep(1);
            const int64_t held = scene->GetChildPairsHeldLastStep();
            const double heap = HeapMegabytes() - heapBefore;
            const double next = TimedStep(2);
            std::printf("%d bodies of %d colliders heaped: first step %.3f s (%.1f us a body), next %.3f s; child "
                        "pairs held %lld (%.1f a body); heap +%.1f MB (%.1f KB a body); errors %zu\n",
                        bodies, colliders, first, 1e6 * first / bodies, next, (long long)held,
                        double(held) / bodies, heap, 1024.0 * heap / bodies, errors.errors.size());
            std::fflush(stdout);
        }
}

// One honest plank of twenty colliders dropped onto a fine mesh floor
// beside a heap at one place on the same floor, made before or after the
// plank: crates of eight (each within its own share of triangles) or
// planks like it (each past its share). Expected: the plank lands and
// rests at y 0.1, heap or none.
TEST_F(ProbeTest, DISABLED_PlankDroppedOntoAMeshBesideAHeap)
{
    TriangleMesh* mesh = FineFloorMesh();
    ASSERT_NE(nullptr, mesh);
    const std::vector<Vector3f> offsets = HalfAUnitApart(20, 1);
    for (bool heapOfPlanks : {false, true})
    for (int crates : {0, 64, 128, 512})
        for (bool heapFirst : {true, false})
        {
            ReplaceScene();
            ASSERT_NE(nullptr, MeshGround(*scene, mesh));
            const auto makeHeap = [&] {
                for (int i = 0; i < crates; ++i)
                {
                    const Vector3f at(10.0f + 0.003f * float(i), 0.5f, 10.0f + 0.002f * float(i));
                    ASSERT_NE(nullptr, heapOfPlanks
                                           ? BodyOfBoxes(*scene, Vector3f(0.25f, 0.1f, 0.25f), offsets, at)
                                           : CrateOfEight(*scene, at));
                }
            };
            if (heapFirst)
                makeHeap();
            Actor* plank = BodyOfBoxes(*scene, Vector3f(0.25f, 0.1f, 0.25f), offsets, Vector3f(-8.0f, 1.1f, -8.0f));
            ASSERT_NE(nullptr, plank);
            if (!heapFirst)
                makeHeap();
            const double perStep = TimedStep(100);
            std::printf("heap of %d %s (%s): plank at y %.3f (expected 0.1); %.4f s a step; errors %zu\n", crates,
                        heapOfPlanks ? "planks" : "crates", heapFirst ? "made first" : "made after",
                        double(plank->GetGlobalPose().position.y), perStep,
                        errors.errors.size());
            std::fflush(stdout);
        }
    ReplaceScene();
    ReleaseTriangleMesh(mesh);
}

// Kinematic bodies of one small sphere crowding one place, each losing its
// collider and gaining a new one every step (out of the broadphase's tree
// and into it again, after an edit of its group and pose owed to the step
// in one of the cases: the new collider may take the old one's memory), or
// keeping it; a ball dropped past them (their bounds
// overlap, their spheres never touch) onto a floor box. Expected: cost per
// body a step within 2x from 300 to 10,000, and the ball resting on the
// floor at y 0.1 however the crowd is edited.
TEST_F(ProbeTest, DISABLED_BodiesGainingAndLosingAColliderAtOnePlace)
{
    ShapeDesc sphere;
    sphere.type = kShapeSphere;
    sphere.radius = 0.1f;
    for (int mode : {0, 1, 2})
        for (int count : {300, 1000, 3000, 10000})
        {
            ReplaceScene();
            ASSERT_NE(nullptr, FixedBox(Vector3f(5, 0.5f, 5), Vector3f(0, -0.5f, 0)));
            Pose place;
            place.position = Vector3f(0, 0.25f, 0);
            std::vector<Actor*> crowd;
            for (int i = 0; i < count; ++i)
            {
                crowd.push_back(KinematicActorOf(*scene, sphere, place));
                ASSERT_NE(nullptr, crowd.back());
            }
            Actor* ball = CreateActorOf(*scene, {sphere}, Vector3f(0.15f, 1.0f, 0.15f), true);
            ASSERT_NE(nullptr, ball);
            Run(1);
            const int64_t workBefore = scene->GetBroadphaseWork();
            const int steps = 100;
            const double start = CpuSeconds();
            for (int s = 0; s < steps; ++s)
            {
                if (mode > 0)
                    for (Actor* actor : crowd)
                    {
                        if (mode == 2)
                        {
                            actor->GetShape(0)->SetGroup(1);
                            actor->GetShape(0)->SetLocalPose(Pose());
                        }
                        actor->ReleaseShape(actor->GetShape(0));
                        actor->CreateShape(sphere);
                    }
                scene->Simulate(0.02f);
            }
            const double perStep = (CpuSeconds() - start) / steps;
            std::printf(
                "%d bodies at one place, collider %s every step: %.4f s a step (%.2f us a body), broadphase "
                "work %.0f a step; ball at y %.3f (expected 0.100); errors %zu\n",
                count,
                mode == 0   ? "kept"
                : mode == 1 ? "released and made"
                            : "edited, released and made",
                perStep, 1e6 * perStep / count, double(scene->GetBroadphaseWork() - workBefore) / steps,
                double(ball->GetGlobalPose().position.y), errors.errors.size());
            for (size_t e = 0; e < errors.errors.size() && e < 2; ++e)
                std::printf("  %s\n", errors.errors[e].c_str());
            std::fflush(stdout);
        }
}

// A ray starting inside hulls of a cube 60 across crowding one place, as
// separate static actors or as the children of one static actor (and, for
// comparison, spheres 60 across in one actor), with a box beyond them.
// Expected: the box hit at 39.5 while the crowd is within what a ray asks
// of hulls (128) and a pile's count past them; the cost of a ray bound by
// those counts, not by the crowd's, from inside or outside.
TEST_F(ProbeTest, DISABLED_RayFromInsideHullsOfAPile)
{
    for (ShapeType type : {kShapeConvex, kShapeSphere})
        for (bool oneActor : {false, true})
            for (int hulls : {100, 128, 200, 256, 300, 1000, 4000, 16000})
            {
                if ((!oneActor && hulls > 1000) || (type == kShapeSphere && (!oneActor || hulls < 1000)))
                    continue;
                ReplaceScene();
                const ShapeDesc hull = Zone(false, 0, 0, type);
                if (oneActor)
                {
                    std::vector<ShapeDesc> children(static_cast<size_t>(hulls), hull);
                    std::vector<const ShapeDesc*> shapes;
                    for (size_t i = 0; i < children.size(); ++i)
                    {
                        children[i].localPose.position =
                            Vector3f(0.01f * float(i % 20), 0, 0.01f * float(i / 20));
                        shapes.push_back(&children[i]);
                    }
                    ActorDesc desc;
                    desc.shapes = shapes.data();
                    desc.shapeCount = hulls;
                    ASSERT_NE(nullptr, scene->CreateActor(desc));
                }
                else
                {
                    ZonesOf(hulls, 0.01f, false, {hull});
                }
                Actor* target = FixedBox(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0, 0, 40));
                ASSERT_NE(nullptr, target);
                Run(1);
                errors.errors.clear();
                RaycastHit hit;
                const int rays = 20;
                bool any = false;
                const double start = CpuSeconds();
                for (int r = 0; r < rays; ++r)
                    any = scene->RaycastClosestShape(Vector3f(0.1f, 0.1f, 0), Vector3f(0, 0, 1), kAllShapes,
                                                     ~0u, 100.0f, hit);
                const double perRay = (CpuSeconds() - start) / rays;
                const bool hitsBox = any && hit.shape == target->GetShape(0);
                const float distance = hit.distance;
                // From outside the crowd the ray meets its near face 10 m on.
                const double outsideStart = CpuSeconds();
                for (int r = 0; r < rays; ++r)
                    scene->RaycastClosestShape(Vector3f(0.1f, 0.1f, -40), Vector3f(0, 0, 1), kAllShapes, ~0u,
                                               100.0f, hit);
                const double perOutsideRay = (CpuSeconds() - outsideStart) / rays;
                std::printf(
                    "%d hulls %s: ray hit %d, the box %d, at %.3f (expected the box at 39.5); %.1f us a ray "
                    "(%.3f us a hull); from outside at %.3f, %.1f us a ray; errors %zu\n",
                    hulls,
                    type == kShapeSphere ? (oneActor ? "(spheres) in one actor" : "(spheres) as actors")
                                         : (oneActor ? "in one actor" : "as actors"),
                    int(any), int(hitsBox), double(distance), 1e6 * perRay, 1e6 * perRay / hulls,
                    double(hit.distance), 1e6 * perOutsideRay, errors.errors.size());
                for (size_t e = 0; e < errors.errors.size() && e < 1; ++e)
                    std::printf("  %s\n", errors.errors[e].c_str());
                std::fflush(stdout);
            }
}

// Edits made between a step and the next query: a kinematic tile of a
// platform moved far off by its local pose, or put on a group the ray
// masks; a ray down at the old place, the report's contacts and a ball on
// the tile afterwards. Expected: the ray misses the tile at once, as after
// a step, and the ball falls once the tile has gone.
TEST_F(ProbeTest, DISABLED_QueriesBetweenAnEditAndTheStep)
{
    struct Contacts : ContactReport
    {
        int pairs = 0;
        void OnContactNotify(const ContactPair&, uint32_t) override { ++pairs; }
    };
    for (bool byGroup : {false, true})
    {
        ReplaceScene();
        Contacts contacts;
        scene->SetContactReport(&contacts);
        scene->SetActorGroupPairFlags(0, 0, kNotifyOnTouch);
        ShapeDesc tile;
        tile.type = kShapeBox;
        tile.dimensions = Vector3f(1, 0.5f, 1);
        Pose under;
        under.position = Vector3f(0, -0.5f, 0);
        Actor* platform = KinematicActorOf(*scene, tile, under);
        ASSERT_NE(nullptr, platform);
        ShapeDesc sphere;
        sphere.type = kShapeSphere;
        sphere.radius = 0.1f;
        Actor* ball = CreateActorOf(*scene, {sphere}, Vector3f(0, 0.1f, 0), true);
        ASSERT_NE(nullptr, ball);
        Run(20);
        RaycastHit hit;
        const bool before = scene->RaycastClosestShape(Vector3f(0.5f, 5, 0.5f), Vector3f(0, -1, 0),
                                                       kAllShapes, 1u << 0, 100.0f, hit);
        Shape& shape = *platform->GetShape(0);
        if (byGroup)
        {
            shape.SetGroup(1);
            scene->SetGroupCollisionFlag(0, 1, false);
        }
        else
        {
            Pose away;
            away.position = Vector3f(100, 0, 0);
            shape.SetLocalPose(away);
        }
        const bool after = scene->RaycastClosestShape(Vector3f(0.5f, 5, 0.5f), Vector3f(0, -1, 0), kAllShapes,
                                                      1u << 0, 100.0f, hit);
        const bool anyAfter =
            scene->RaycastAnyShape(Vector3f(0.5f, 5, 0.5f), Vector3f(0, -1, 0), kAllShapes, 1u << 0, 100.0f);
        contacts.pairs = 0;
        Run(1);
        const int contactsAfter = contacts.pairs;
        Run(30);
        std::printf(
            "tile %s: ray down hit before %d, after the edit closest %d any %d (expected 1 / 0 / 0); "
            "contact reports in the step after %d; ball at y %.3f after 30 steps (expected below -0.5); "
            "errors %zu\n",
            byGroup ? "put on a masked group" : "moved off by its local pose", int(before), int(after),
            int(anyAfter), contactsAfter, double(ball->GetGlobalPose().position.y), errors.errors.size());
        std::fflush(stdout);
    }
}

// Edits inside a trigger report: each body entering a trigger zone has its
// collider put on another group, then its actor is released and a new body
// made in its place, in the same callback (a script destroying what enters
// and spawning a replacement). Expected: no signal or sanitizer report, the
// new bodies land on the floor under the zone, and cost per body a step
// within 2x from 100 to 1,000.
TEST_F(ProbeTest, DISABLED_EditsAndReleasesInsideATriggerReport)
{
    struct Replacer : TriggerReport
    {
        Scene* scene = nullptr;
        const ActorDesc* spawn = nullptr;
        int entered = 0, made = 0;
        std::vector<Actor*> spawned;
        void OnTrigger(Shape&, Shape& other, uint32_t status) override
        {
            if ((status & kShapeTriggerOnEnter) == 0 || !other.GetActor().IsDynamic())
                return;
            ++entered;
            if (other.GetActor().GetUserData() != nullptr)
                return;
            other.SetGroup(3);
            Pose nudged = other.GetLocalPose();
            nudged.position.x += 0.01f;
            other.SetLocalPose(nudged);
            ActorDesc here = *spawn;
            here.globalPose.position.x = other.GetActor().GetGlobalPose().position.x;
            here.globalPose.position.z = other.GetActor().GetGlobalPose().position.z;
            scene->ReleaseActor(&other.GetActor());
            Actor* replacement = scene->CreateActor(here);
            if (replacement == nullptr)
                return;
            replacement->SetUserData(replacement);
            spawned.push_back(replacement);
            ++made;
        }
    };
    for (int count : {100, 300, 1000})
    {
        ReplaceScene();
        ASSERT_NE(nullptr, FixedBox(Vector3f(50, 0.5f, 50), Vector3f(0, -0.5f, 0)));
        ShapeDesc zone;
        zone.type = kShapeBox;
        zone.dimensions = Vector3f(50, 1, 50);
        zone.flags = kShapeTriggerOnEnter | kShapeTriggerOnLeave;
        ASSERT_NE(nullptr, StaticActorOf(*scene, zone, Vector3f(0, 2, 0)));
        ShapeDesc sphere;
        sphere.type = kShapeSphere;
        sphere.radius = 0.1f;
        const ShapeDesc* balls[] = {&sphere};
        BodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1, 1, 1);
        ActorDesc spawn;
        spawn.body = &body;
        spawn.shapes = balls;
        spawn.shapeCount = 1;
        spawn.globalPose.position = Vector3f(0, 0.5f, 0);
        Replacer replacer;
        replacer.scene = scene;
        replacer.spawn = &spawn;
        scene->SetTriggerReport(&replacer);
        for (int i = 0; i < count; ++i)
        {
            ActorDesc desc = spawn;
            desc.globalPose.position = Vector3f(float(i % 30) - 15.0f, 6.0f, 0.5f * float(i / 30));
            ASSERT_NE(nullptr, scene->CreateActor(desc));
        }
        const int steps = 150;
        const double start = CpuSeconds();
        Run(steps);
        const double perStep = (CpuSeconds() - start) / steps;
        int resting = 0;
        for (Actor* actor : replacer.spawned)
            resting += std::fabs(actor->GetGlobalPose().position.y - 0.1f) < 0.05f ? 1 : 0;
        std::printf(
            "%d bodies replaced as they enter: entered %d, made %d, resting on the floor %d (expected all "
            "made); %.4f s a step (%.2f us a body); errors %zu\n",
            count, replacer.entered, replacer.made, resting, perStep, 1e6 * perStep / count,
            errors.errors.size());
        for (size_t e = 0; e < errors.errors.size() && e < 2; ++e)
            std::printf("  %s\n", errors.errors[e].c_str());
        scene->SetTriggerReport(nullptr);
        std::fflush(stdout);
    }
}

// A capsule controller walking along a row of other controllers, whose hit
// report releases each controller it touches and makes a new one far off
// (a script destroying what it bumps and spawning another, which may take
// the released one's memory); it also tries to release itself and its
// manager, which is refused. Expected: no signal or sanitizer report; the
// walker reaches the row's end; every touched controller replaced once.
TEST_F(ProbeTest, DISABLED_ControllersReleasedInsideAnotherControllersHitReport)
{
    struct Replacer : ControllerHitReport
    {
        ControllerManager* manager = nullptr;
        Scene* scene = nullptr;
        Controller* walker = nullptr;
        std::map<Actor*, Controller*> byActor;
        int replaced = 0;
        CapsuleControllerDesc spawn;
        int OnShapeHit(const ControllerShapeHit& hit) override
        {
            manager->ReleaseController(walker);
            manager->Release();
            const auto found = byActor.find(&hit.shape->GetActor());
            if (found == byActor.end())
                return 0;
            Controller* touched = found->second;
            byActor.erase(found);
            manager->ReleaseController(touched);
            spawn.position.z = 10.0 + double(replaced);
            Controller* made = manager->CreateController(scene, spawn);
            if (made != nullptr)
                byActor[made->GetActor()] = made;
            ++replaced;
            return 0;
        }
        int OnControllerHit(Controller&, Controller&) override { return 0; }
    };
    for (int row : {10, 100, 1000})
    {
        ReplaceScene();
        ASSERT_NE(nullptr, FixedBox(Vector3f(2000, 0.5f, 50), Vector3f(0, -0.5f, 0)));
        ControllerManager* manager = ControllerManager::Create();
        Replacer report;
        report.manager = manager;
        report.scene = scene;
        CapsuleControllerDesc desc;
        desc.radius = 0.5f;
        desc.height = 1.0f;
        desc.position.y = 1.1;
        report.spawn = desc;
        for (int i = 0; i < row; ++i)
        {
            desc.position.x = 2.0 + 1.5 * double(i);
            Controller* other = manager->CreateController(scene, desc);
            ASSERT_NE(nullptr, other);
            report.byActor[other->GetActor()] = other;
        }
        desc.position.x = 0;
        desc.callback = &report;
        report.walker = manager->CreateController(scene, desc);
        ASSERT_NE(nullptr, report.walker);
        const double end = 2.0 + 1.5 * double(row) + 1.0;
        const double start = CpuSeconds();
        int moves = 0;
        while (report.walker->GetPosition().x < end && moves < 40 * row)
        {
            report.walker->Move(Vector3f(0.1f, -0.01f, 0), ~0u, 0.0f);
            ++moves;
        }
        const double spent = CpuSeconds() - start;
        std::printf(
            "a walker along %d controllers replacing each it touches: replaced %d, at x %.2f of %.2f after "
            "%d moves (%.2f us a move); controllers %d (expected %d); errors %zu\n",
            row, report.replaced, report.walker->GetPosition().x, end, moves, 1e6 * spent / moves,
            manager->GetControllerCount(), row + 1, errors.errors.size());
        for (size_t e = 0; e < errors.errors.size() && e < 2; ++e)
            std::printf("  %s\n", errors.errors[e].c_str());
        Run(2);
        manager->Release();
        std::fflush(stdout);
    }
}

// A capsule controller walking into the face of one static actor of many
// hull children at one place (the cube 60 across of the ray probe), and a
// sweep-like move along it. Expected: it stops at the face every time, and
// the cost of a move bound by a pile's count, not by the children's.
TEST_F(ProbeTest, DISABLED_ControllerIntoAnActorOfManyHulls)
{
    for (int hulls : {1, 100, 1000, 4000, 16000})
    {
        ReplaceScene();
        const ShapeDesc hull = Zone(false, 0, 0, kShapeConvex);
        std::vector<ShapeDesc> children(static_cast<size_t>(hulls), hull);
        std::vector<const ShapeDesc*> shapes;
        for (size_t i = 0; i < children.size(); ++i)
        {
            children[i].localPose.position = Vector3f(0.01f * float(i % 20), 0, 0.01f * float(i / 20));
            shapes.push_back(&children[i]);
        }
        ActorDesc desc;
        desc.shapes = shapes.data();
        desc.shapeCount = hulls;
        desc.globalPose.position = Vector3f(35, 0, 0);
        ASSERT_NE(nullptr, scene->CreateActor(desc));
        ASSERT_NE(nullptr, FixedBox(Vector3f(100, 0.5f, 100), Vector3f(0, -0.5f, 0)));
        Run(1);
        errors.errors.clear();
        const double start = CpuSeconds();
        const float stopped = WalkAlongX(0.0f, ~0u);
        const double spent = CpuSeconds() - start;
        std::printf(
            "a controller walked 5 m into an actor of %d hulls: stopped at x %.3f (expected 4.5 less its "
            "skin); %.1f us a move; errors %zu\n",
            hulls, double(stopped), 1e6 * spent / 100, errors.errors.size());
        for (size_t e = 0; e < errors.errors.size() && e < 1; ++e)
            std::printf("  %s\n", errors.errors[e].c_str());
        std::fflush(stdout);
    }
}

// Rafts of 32, 64 and 256 box colliders (tiles a quarter unit across, half
// a unit apart) lying on or dropped a metre onto the fine mesh floor, 1, 4
// or 16 of them 10 units apart: nothing overlaps. A raft's tiles each meet
// some fifty triangles. Expected: every raft rests at y 0.1, and its cost
// a step within 2x from 1 raft to 16.
TEST_F(ProbeTest, DISABLED_RaftsOfManyCollidersOnAFineMesh)
{
    TriangleMesh* mesh = FineFloorMesh();
    ASSERT_NE(nullptr, mesh);
    const std::pair<int, int> sides[] = {{8, 4}, {8, 8}, {16, 16}};
    for (const auto& [columns, rows] : sides)
        for (float drop : {0.0f, 1.0f})
            for (int count : {1, 4, 16})
            {
                ReplaceScene();
                ASSERT_NE(nullptr, MeshGround(*scene, mesh));
                std::vector<Actor*> rafts;
                for (int i = 0; i < count; ++i)
                {
                    const Vector3f at(-15.0f + 10.0f * float(i % 4), 0.1f + drop,
                                      -15.0f + 10.0f * float(i / 4));
                    rafts.push_back(
                        BodyOfBoxes(*scene, Vector3f(0.25f, 0.1f, 0.25f), HalfAUnitApart(columns, rows), at));
                    ASSERT_NE(nullptr, rafts.back());
                }
                const Landing landed = StepLanding(rafts, 100);
                std::printf("%d rafts of %d colliders %s the mesh: %.4f s a step (%.1f us a raft), most triangles "
                            "a step %lld (%.0f a raft); after 100 steps %d below y 0.05 (rest 0.1), %d through the "
                            "floor, lowest %.3f; errors %zu\n",
                            count, columns * rows, drop > 0.0f ? "dropped onto" : "lying on", landed.perStep,
                            1e6 * landed.perStep / count, (long long)landed.mostTested,
                            double(landed.mostTested) / count, landed.sunk, landed.through, double(landed.lowest),
                            errors.errors.size());
                for (size_t e = 0; e < errors.errors.size() && e < 1; ++e)
                    std::printf("  %s\n", errors.errors[e].c_str());
                std::fflush(stdout);
            }
    ReplaceScene();
    ReleaseTriangleMesh(mesh);
}

// The probes' scenes at cheap sizes, run in CI: what each probe found is
// checked here.
using KitBudgetTest = ProbeTest;

// Child pairs the layer filter refuses cost their visits: two bodies (or a
// body over as many boxes) piled at one place on layers that never collide
// visit a bounded number a step, with one error a scene, while an honest
// pair of them visits within its own share and stays whole.
TEST_F(KitBudgetTest, RefusedChildPairsAreBoundedButHonestOnesFree)
{
    struct Case
    {
        int colliders;
        int staticBoxes; // 0: two bodies of the colliders at one place
        bool cut;
    };
    for (const Case c : {Case{20, 0, false}, Case{300, 0, true}, Case{20, 20, false}, Case{1000, 100, true}})
    {
        ReplaceScene();
        scene->SetGroupCollisionFlag(8, 9, false);
        if (c.staticBoxes == 0)
            ASSERT_NE(nullptr, PileBody(c.colliders, 9, Vector3f(0, 10, 0), true));
        ShapeDesc box;
        box.type = kShapeBox;
        box.dimensions = Vector3f(0.5f, 0.5f, 0.5f);
        box.group = 9;
        const ShapeDesc* boxes[] = {&box};
        ActorDesc fixed;
        fixed.shapes = boxes;
        fixed.shapeCount = 1;
        fixed.globalPose.position = Vector3f(0, 10, 0);
        for (int i = 0; i < c.staticBoxes; ++i)
            ASSERT_NE(nullptr, scene->CreateActor(fixed));
        ASSERT_NE(nullptr, PileBody(c.colliders, 8, Vector3f(0.3f, 10.3f, 0), true));
        Run(3);
        SCOPED_TRACE(testing::Message() << c.colliders << " colliders over " << c.staticBoxes << " boxes");
        const size_t cuts = errors.Count("refuses by layer");
        EXPECT_EQ(c.cut ? 1u : 0u, cuts);
        EXPECT_EQ(c.cut ? 1u : 0u, errors.errors.size());
        EXPECT_EQ(c.cut ? 65536 : 0, scene->GetExtraRefusedChildPairsLastStep());
    }
}

// Crates of eight heaped at one place hold child pairs in proportion to
// their count, not to their pairs of crates; meanwhile a block of crates
// packed face to face on the same floor, each touching its neighbours, keeps
// every contact on its own free pairs and stands still.
TEST_F(KitBudgetTest, HeapedCratesHoldChildPairsInProportionToTheirCount)
{
    ASSERT_NE(nullptr, FixedBox(Vector3f(100.0f, 0.5f, 100.0f), Vector3f(0.0f, -0.5f, 0.0f)));
    std::vector<Actor*> block;
    for (int i = 0; i < 18; ++i)
        block.push_back(CrateOfEight(*scene, Vector3f(float(i % 3), 0.5f + float(i / 9), float(i / 3 % 3))));
    const int heaped = 64;
    for (int i = 0; i < heaped; ++i)
        ASSERT_NE(nullptr, CrateOfEight(*scene, Vector3f(50.0f + 0.003f * float(i), 30.0f, 0.002f * float(i))));
    Run(1);
    const int64_t perCrate = ChildPairMeter::kFreePairsPerActor + 8 * ChildPairMeter::kOwnPairsPerCollider;
    EXPECT_LE(scene->GetChildPairsHeldLastStep(), (heaped + 18) * perCrate + ChildPairMeter::kExtraPairsPerStep);
    EXPECT_EQ(1u, errors.Count("makes more pairs of colliders of touching bodies"));
    Run(50);
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_NEAR(0.5f + float(i / 9), block[i]->GetGlobalPose().position.y, 0.02f) << "crate " << i;
}

// A block of ten by ten by ten crates of eight packed face to face on a
// floor, each inner crate touching 26: an honest scene whose many touching
// bodies pass the step's budget of child pairs. The error says what was cut,
// and claims no colliders heaped at one place, since none are.
TEST_F(KitBudgetTest, ABlockOfCratesPastThePairsBudgetIsNotCalledAHeap)
{
    ASSERT_NE(nullptr, FixedBox(Vector3f(100.0f, 0.5f, 100.0f), Vector3f(0.0f, -0.5f, 0.0f)));
    for (int i = 0; i < 1000; ++i)
        ASSERT_NE(nullptr, CrateOfEight(*scene, Vector3f(float(i % 10), 0.5f + float(i / 100), float(i / 10 % 10))));
    for (int step = 0; step < 100 && errors.errors.empty(); ++step)
        Run(1);
    EXPECT_EQ(1u, errors.Count("makes more pairs of colliders of touching bodies")) << "the block passes the budget";
    EXPECT_EQ(0u, errors.Count("one place"));
    EXPECT_EQ(1u, errors.errors.size());
}

// An honest trigger zone sliding along a mesh floor enters it once and never
// leaves it, whatever trigger bars laid across the floor spent of the
// triggers' allowance before or after it.
TEST_F(KitBudgetTest, AnHonestZoneKeepsItsMeshFloorBesideDiagonalTriggerBars)
{
    // 400 x 400 cells of a tenth of a unit: 320,000 triangles, each bar's
    // bounds over most of them.
    TriangleMesh* mesh = FlatGridMesh(400, 40.0f, Vector3f(-20.0f, 0.0f, -20.0f));
    ASSERT_NE(nullptr, mesh);
    for (const bool barsFirst : {true, false})
    {
        ReplaceScene();
        ZoneOnFloor report;
        scene->SetTriggerReport(&report);
        ASSERT_NE(nullptr, MeshGround(*scene, mesh));
        if (barsFirst)
            DiagonalTriggerBars(*scene, 4, 27.0f);
        Actor* zone = ZoneOfHalfAUnit(*scene, Vector3f(-10.0f, 0.0f, 5.0f));
        ASSERT_NE(nullptr, zone);
        report.zone = zone->GetShape(0);
        if (!barsFirst)
            DiagonalTriggerBars(*scene, 1, 27.0f);
        for (int s = 0; s < 20; ++s)
        {
            zone->MoveGlobalPosition(Vector3f(-10.0f + 0.1f * float(s), 0.0f, 5.0f));
            Run(1);
        }
        SCOPED_TRACE(barsFirst ? "four bars made first" : "one bar made after");
        EXPECT_EQ(1, report.entered);
        EXPECT_EQ(0, report.left);
        scene->SetTriggerReport(nullptr);
    }
    ReplaceScene();
    ReleaseTriangleMesh(mesh);
}

// A query counts toward a pile along its path only the objects its own
// filter lets through: zones a controller or a ray passes (triggers, solid
// ones of a group it masks, triggers rays do not hit), however many hold its
// path, hide nothing beyond them.
TEST_F(KitBudgetTest, QueriesPassObjectsTheyRefuseWhateverTheirCount)
{
    const uint32_t masked = ~(1u << 7);
    for (bool trigger : {true, false})
        for (bool wallFirst : {true, false})
        {
            ReplaceScene();
            const auto makeZones = [&] {
                Zones(140, 0.01f, trigger, trigger ? 0 : 7, false, trigger ? uint32_t(kShapeDisableRaycasting) : 0u);
            };
            if (!wallFirst)
                makeZones();
            ASSERT_NE(nullptr, FixedBox(Vector3f(0.1f, 3, 3), Vector3f(2.1f, 1.5f, 0)));
            if (wallFirst)
                makeZones();
            Run(1);
            errors.errors.clear();
            SCOPED_TRACE(testing::Message() << (trigger ? "trigger" : "masked") << " zones, wall "
                                            << (wallFirst ? "first" : "last"));
            EXPECT_NEAR(1.5f, WalkAlongX(0.0f, masked), 0.05f);
            RaycastHit hit;
            EXPECT_TRUE(
                scene->RaycastClosestShape(Vector3f(0, 2.8f, 0.05f), Vector3f(1, 0, 0), kAllShapes, masked, 100.0f, hit));
            EXPECT_NEAR(2.0f, hit.distance, 0.01f);
            EXPECT_EQ(0u, errors.errors.size());
        }
    for (bool moving : {false, true})
    {
        ReplaceScene();
        Zones(300, 0.01f, true, 0, moving, kShapeDisableRaycasting);
        ASSERT_NE(nullptr, FixedBox(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0, 0, 10)));
        Run(1);
        RaycastHit hit;
        EXPECT_TRUE(scene->RaycastClosestShape(Vector3f(0.1f, 0.1f, 0), Vector3f(0, 0, 1), kAllShapes, ~0u, 100.0f,
                                               hit))
            << (moving ? "kinematic" : "static");
        EXPECT_NEAR(9.5f, hit.distance, 0.01f);
    }
}

// A ray starts inside a crowd of plain trigger zones (rays hit triggers),
// or of solid bodies of two colliders, each holding its whole path: a ray
// never hits a zone it starts in, so they fill no pile and the box beyond
// is met, whatever the zones' shape or whether they move. From outside, the
// ray still hits the nearest zone.
TEST_F(KitBudgetTest, ARayPassesTheZonesItStartsInAndHitsWhatLiesBeyond)
{
    ShapeDesc sphereBeside = Zone(false, 0), boxBeside = Zone(false, 0, 0, kShapeBox);
    sphereBeside.localPose.position = Vector3f(1, 0, 0);
    boxBeside.localPose.position = Vector3f(-1, 0, 0);
    // A hull is asked by GJK, which a ray may run for 128 of them.
    struct Case
    {
        const char* name;
        std::vector<ShapeDesc> shapes;
        int count;
    };
    const Case zones[] = {
        {"spheres", {Zone(true, 0)}, 300},
        {"boxes", {Zone(true, 0, 0, kShapeBox)}, 300},
        {"capsules", {Zone(true, 0, 0, kShapeCapsule)}, 300},
        {"hulls", {Zone(true, 0, 0, kShapeConvex)}, 200},
        {"bodies of two colliders", {sphereBeside, boxBeside}, 300},
    };
    for (const auto& [name, shapes, count] : zones)
        for (bool moving : {false, true})
        {
            ReplaceScene();
            ZonesOf(count, 0.01f, moving, shapes);
            Actor* target = FixedBox(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0, 0, 10));
            ASSERT_NE(nullptr, target);
            Run(1);
            SCOPED_TRACE(testing::Message() << name << (moving ? ", kinematic" : ", static"));
            RaycastHit hit;
            ASSERT_TRUE(scene->RaycastClosestShape(Vector3f(0.1f, 0.1f, 0), Vector3f(0, 0, 1), kAllShapes, ~0u,
                                                   100.0f, hit));
            EXPECT_EQ(target->GetShape(0), hit.shape);
            EXPECT_NEAR(9.5f, hit.distance, 0.01f);
            EXPECT_TRUE(scene->RaycastAnyShape(Vector3f(0.1f, 0.1f, 0), Vector3f(0, 0, 1), kAllShapes, ~0u, 100.0f));
            EXPECT_EQ(0u, errors.errors.size());
            // From outside the crowd the ray enters the zones some 10 m on.
            ASSERT_TRUE(scene->RaycastClosestShape(Vector3f(0.1f, 0.1f, -40), Vector3f(0, 0, 1), kAllShapes, ~0u,
                                                   100.0f, hit));
            EXPECT_NE(target->GetShape(0), hit.shape);
            EXPECT_NEAR(10.0f, hit.distance, 0.2f);
        }
}

// Bullet's own test of a zone's shape finds no hit from inside a convex
// one, as the query walk takes for granted when it passes the zone; from
// outside it does. A closed mesh is hit from inside at its far wall (its
// triangles' back faces count), so the walk never passes a mesh.
TEST_F(KitBudgetTest, AShapesOwnRayFindsNoHitFromInsideItButAMeshsFarWall)
{
    for (ShapeType type : {kShapeSphere, kShapeBox, kShapeCapsule, kShapeConvex, kShapeMesh})
    {
        ReplaceScene();
        Actor* zoneActor = CreateActorOf(*scene, {Zone(true, 0, 0, type)}, Vector3f(0, 0, 0), false);
        ASSERT_NE(nullptr, zoneActor);
        const Shape& zone = *zoneActor->GetShape(0);
        SCOPED_TRACE(testing::Message() << "shape " << type);
        const bool mesh = type == kShapeMesh;
        RaycastHit hit;
        for (const Vector3f& direction : {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(0.6f, 0, -0.8f)})
        {
            EXPECT_EQ(mesh, zone.Raycast(Vector3f(0.1f, 0.1f, 0), direction, 100.0f, hit));
            EXPECT_EQ(mesh, zone.Raycast(Vector3f(29.0f, 0, 0), direction, 100.0f, hit)) << "near its side";
        }
        EXPECT_TRUE(zone.Raycast(Vector3f(0, 0, -40), Vector3f(0, 0, 1), 100.0f, hit));
    }
}

// A controller walks from within a crowd of kinematic solid zones it may
// touch into a wall beyond: it leaves moving things it starts in unswept,
// and those fill no pile, so it stops at the wall's face, made before the
// zones or after. (Fixed zones it would go deeper into hold it, as any
// fixed object does.)
TEST_F(KitBudgetTest, AControllerLeavesTheZonesItStartsInAndStopsAtTheWallBeyond)
{
    for (bool wallFirst : {true, false})
    {
        ReplaceScene();
        // Past a pile's count, and within the 128 a sweep asks.
        if (!wallFirst)
            Zones(200, 0.01f, false, 0, true);
        ASSERT_NE(nullptr, FixedBox(Vector3f(0.1f, 3, 3), Vector3f(2.1f, 1.5f, 0)));
        if (wallFirst)
            Zones(200, 0.01f, false, 0, true);
        Run(1);
        SCOPED_TRACE(wallFirst ? "wall first" : "wall last");
        EXPECT_NEAR(1.5f, WalkAlongX(0.0f, ~0u), 0.01f);
        EXPECT_EQ(0u, errors.errors.size());
    }
}

// Queries that never hit triggers count none toward a pile: a wheel's
// suspension ray and a fast body's swept sphere among 300 trigger zones
// holding their paths still meet the ground and the plate.
TEST_F(KitBudgetTest, QueriesThatPassTriggersMeetWhatTheZonesHold)
{
    for (bool moving : {false, true})
    {
        ReplaceScene();
        Zones(300, 0.01f, true, 0, moving);
        ASSERT_NE(nullptr, FixedBox(Vector3f(20, 0.5f, 20), Vector3f(0, -0.5f, 0)));
        ShapeDesc chassis;
        chassis.type = kShapeBox;
        chassis.dimensions = Vector3f(1.0f, 0.25f, 1.0f);
        std::vector<ShapeDesc> shapes = {chassis};
        for (float x : {-1.0f, 1.0f})
            for (float z : {-0.8f, 0.8f})
                shapes.push_back(Wheel(Vector3f(x, 0, z)));
        Actor* car = CreateActorOf(*scene, shapes, Vector3f(0, 1, 0), true);
        ASSERT_NE(nullptr, car);
        Run(100);
        SCOPED_TRACE(moving ? "kinematic zones" : "static zones");
        EXPECT_NEAR(0.5f - 9.81f / 400.0f, car->GetGlobalPose().position.y, 0.02f) << "on its wheels";
        for (int i = 1; i < 5; ++i)
            EXPECT_TRUE(car->GetShape(i)->GetWheelContact()) << i;
        EXPECT_EQ(0u, errors.errors.size());
    }
    for (bool moving : {false, true})
    {
        ReplaceScene();
        scene->SetGravity(Vector3f(0, 0, 0));
        sdk->SetParameter(kParamContinuousCollision, 1.0f);
        Zones(300, 0.01f, true, 0, moving);
        Actor* plate = FixedBox(Vector3f(0.05f, 1.0f, 1.0f), Vector3f(5, 0, 0));
        ASSERT_NE(nullptr, plate);
        const Vector3f cube[] = {{-0.1f, -0.1f, -0.1f}, {0.1f, -0.1f, -0.1f}, {-0.1f, 0.1f, -0.1f},
                                 {0.1f, 0.1f, -0.1f},   {-0.1f, -0.1f, 0.1f}, {0.1f, -0.1f, 0.1f},
                                 {-0.1f, 0.1f, 0.1f},   {0.1f, 0.1f, 0.1f}};
        const uint32_t triangles[] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                      2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
        ShapeDesc ball;
        ball.radius = 0.1f;
        ball.ccdSkeleton = sdk->CreateCCDSkeleton(cube, 8, triangles, 12);
        ASSERT_NE(nullptr, ball.ccdSkeleton);
        Actor* bullet = CreateActorOf(*scene, {ball}, Vector3f(0.5f, 0, 0), true);
        ASSERT_NE(nullptr, bullet);
        bullet->SetLinearVelocity(Vector3f(200.0f, 0, 0));
        Run(3);
        EXPECT_LT(bullet->GetGlobalPose().position.x, 5.0f) << (moving ? "kinematic zones" : "static zones");
        EXPECT_EQ(0u, errors.errors.size());
        scene->ReleaseActor(bullet);
        sdk->ReleaseCCDSkeleton(ball.ccdSkeleton);
        sdk->SetParameter(kParamContinuousCollision, 0.0f);
    }
}

// A body falls into a crowd of trigger zones (an enemy's detection sphere
// each), fixed or moving: zones never pair with each other, so they are no
// pile, and each reports the body's entry.
TEST_F(KitBudgetTest, ABodyFallingIntoACrowdOfZonesEntersEveryOne)
{
    struct Enters final : TriggerReport
    {
        void OnTrigger(Shape&, Shape&, uint32_t status) override { entered += status == kShapeTriggerOnEnter; }
        int entered = 0;
    };
    for (int zones : {150, 300})
        for (bool kinematic : {false, true})
        {
            ReplaceScene();
            Enters enters;
            scene->SetTriggerReport(&enters);
            Zones(zones, 1.0f, true, 0, kinematic);
            ShapeDesc ball;
            ball.radius = 0.5f;
            ASSERT_NE(nullptr, CreateActorOf(*scene, {ball}, Vector3f(10, 45, 3), true));
            Run(150);
            EXPECT_EQ(zones, enters.entered) << (kinematic ? "kinematic" : "static");
            EXPECT_EQ(0u, errors.errors.size());
            scene->SetTriggerReport(nullptr);
        }
}

// Two bodies of many colliders at one place whose group asks for contact
// reports: each point is placed with its pair of colliders by key, so the
// report's look-ups stay in proportion to its points, however many pairs of
// colliders touch.
TEST_F(KitBudgetTest, AContactReportPlacesEachPointWithItsCollidersByKey)
{
    struct Points final : ContactReport
    {
        void OnContactNotify(const ContactPair& pair, uint32_t) override
        {
            shapePairs += pair.shapePairCount;
            for (int s = 0; s < pair.shapePairCount; ++s)
                points += pair.shapePairs[s].pointCount;
        }
        int64_t shapePairs = 0;
        int64_t points = 0;
    } report;
    scene->SetActorGroupPairFlags(0, 0, kNotifyOnStartTouch | kNotifyOnTouch);
    scene->SetContactReport(&report);
    ASSERT_NE(nullptr, PileBody(200, 0, Vector3f(0, 10, 0), true));
    ASSERT_NE(nullptr, PileBody(200, 0, Vector3f(0.3f, 10.3f, 0), true));
    const int64_t before = scene->GetContactReportWork();
    Run(3);
    EXPECT_GT(report.shapePairs, 1000) << "as many pairs of colliders touch as the budget lets";
    EXPECT_LE(scene->GetContactReportWork() - before, 2 * report.points);
    scene->SetContactReport(nullptr);
}

// Sixty-four honest planks of twenty colliders, apart in rows, dropped a
// metre onto one fine mesh floor: each tests some 1,250 triangles a step
// while it lands, which a share of one collider's would leave to the step's
// budget, whose cut leaves contacts out and lets planks through the floor.
TEST_F(KitBudgetTest, PlanksDroppedOntoAFineMeshAllLand)
{
    TriangleMesh* mesh = FineFloorMesh();
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, MeshGround(*scene, mesh));
    const std::vector<Vector3f> offsets = HalfAUnitApart(20, 1);
    std::vector<Actor*> planks;
    for (int i = 0; i < 64; ++i)
    {
        const Vector3f at(-15.0f + 10.0f * float(i % 4), 1.1f, -19.5f + 0.6f * float(i / 4));
        planks.push_back(BodyOfBoxes(*scene, Vector3f(0.25f, 0.1f, 0.25f), offsets, at));
        ASSERT_NE(nullptr, planks.back());
    }
    Run(100);
    for (size_t i = 0; i < planks.size(); ++i)
        EXPECT_NEAR(0.1f, planks[i]->GetGlobalPose().position.y, 0.02f) << "plank " << i;
    EXPECT_EQ(0u, errors.errors.size());
    ReplaceScene();
    ReleaseTriangleMesh(mesh);
}

// Bodies of many colliders lying flat on a fine mesh, each of whose
// colliders tests more triangles than a collider's share: each body's own
// share stops at the most, however many colliders it lists, so the step
// tests no more than the bodies' most and the budget, with one error.
TEST_F(KitBudgetTest, TrianglesOfBodiesOfManyCollidersStopAtTheirMost)
{
    TriangleMesh* mesh = FineFloorMesh();
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, MeshGround(*scene, mesh));
    const std::vector<Vector3f> offsets = HalfAUnitApart(16, 16);
    const int bodies = 8;
    for (int i = 0; i < bodies; ++i)
        ASSERT_NE(nullptr, BodyOfBoxes(*scene, Vector3f(0.25f, 0.1f, 0.25f), offsets,
                                       Vector3f(-15.0f + 10.0f * float(i % 4), 0.1f, -10.0f + 10.0f * float(i / 4))));
    Run(2);
    EXPECT_LE(scene->GetTrianglesTestedLastStep(),
              bodies * TriangleMeter::kFreeTrianglesPerBody + TriangleMeter::kTrianglesPerStep);
    EXPECT_GT(scene->GetTrianglesTestedLastStep(), TriangleMeter::kTrianglesPerStep) << "past the budget";
    EXPECT_EQ(1u, errors.Count("Physics contact budget exceeded"));
    ReplaceScene();
    ReleaseTriangleMesh(mesh);
}

// A plank of twenty colliders lying on a floor draws on its own allowance
// of child pairs: two piled bodies elsewhere that spend the step's budget,
// made before it or after, never tip it over.
TEST_F(KitBudgetTest, AnHonestPlankKeepsItsPairsBesideAPile)
{
    for (bool pileFirst : {true, false})
    {
        const Pose pose = PlankBesideAPile(200, pileFirst, 60);
        EXPECT_NEAR(0.1f, pose.position.y, 0.02f) << (pileFirst ? "pile first" : "pile after");
        EXPECT_NEAR(1.0f, std::fabs(pose.rotation.w), 0.01f) << "level";
        EXPECT_EQ(1u, errors.Count("Physics contact budget exceeded")) << "the pile is cut";
    }
}

// Every tile of a platform under crates edited before one step (each moved
// to a layer the crates' refuses, each moved lower than the last, or each
// crate's pair with the first tile ignored) costs the platform's pairs once
// at the step, not once an edit: the broadphase's searches meet its crates
// once. A ray cast between the edits and the step sees the tiles where they
// now are, and the step ends the pairs the edits refuse.
TEST_F(KitBudgetTest, EditsOfAPlatformsTilesCostItsPairsOnceAStep)
{
    const int count = 64;
    for (const TileEdit edit : {TileEdit::kLayer, TileEdit::kPose, TileEdit::kIgnore})
    {
        ReplaceScene();
        SCOPED_TRACE(edit == TileEdit::kLayer ? "layer" : edit == TileEdit::kPose ? "pose" : "ignore");
        scene->SetGroupCollisionFlag(0, 5, false);
        const TiledPlatform made = PlatformUnderCrates(*scene, count);
        ASSERT_NE(nullptr, made.platform);
        ASSERT_EQ(0, std::count(made.crates.begin(), made.crates.end(), nullptr));
        Run(20);
        int64_t before = scene->GetBroadphaseWork();
        Run(1);
        const int64_t stepAlone = scene->GetBroadphaseWork() - before;
        before = scene->GetBroadphaseWork();
        for (int i = 0; i < count; ++i)
        {
            Shape& tile = *made.tiles[size_t(i)];
            if (edit == TileEdit::kLayer)
                tile.SetGroup(5);
            else if (edit == TileEdit::kIgnore)
                scene->SetShapePairFlags(made.crates[size_t(i)]->GetShape(0), made.tiles[0], kShapePairIgnore);
            else
            {
                Pose lower = tile.GetLocalPose();
                lower.position.y = -1.0f - 0.2f * float(i);
                tile.SetLocalPose(lower);
            }
        }
        if (edit == TileEdit::kPose)
        {
            RaycastHit hit;
            const Pose last = made.tiles.back()->GetGlobalPose();
            ASSERT_TRUE(scene->RaycastClosestShape(last.position - Vector3f(0, 5, 0), Vector3f(0, 1, 0), kAllShapes,
                                                   ~0u, 100.0f, hit));
            EXPECT_EQ(made.tiles.back(), hit.shape);
            EXPECT_NEAR(4.9f, hit.distance, 1e-3f);
        }
        Run(1);
        EXPECT_LE(scene->GetBroadphaseWork() - before, stepAlone + 4 * count)
            << "the old rule met " << count << " crates for each of the " << count << " edits";
        Run(30);
        const float firstCrate = made.crates[0]->GetGlobalPose().position.y;
        const float secondCrate = made.crates[1]->GetGlobalPose().position.y;
        if (edit == TileEdit::kIgnore)
        {
            EXPECT_LT(firstCrate, -0.5f) << "the first crate's tile ignores it";
            EXPECT_NEAR(0.3f, secondCrate, 0.02f);
        }
        else
        {
            EXPECT_LT(secondCrate, -0.5f) << "the tiles left or refuse the crates";
        }
        EXPECT_EQ(0u, errors.errors.size());
    }
}

} // namespace
