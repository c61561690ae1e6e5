// Timed probes of the kit's step and query costs, run by hand with
// --gtest_also_run_disabled_tests: each prints the CPU time of a step or a
// query for a few sizes, so that cost per element can be read across sizes.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Tests/Platform/PhysicsKit/KitSceneTest.h"
#include "Tests/Platform/PhysicsKit/KitShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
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

struct ProbeTest : KitSceneTest
{
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            scene->Simulate(0.02f);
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
        const ShapeDesc* shapes[] = {&box};
        ActorDesc desc;
        desc.shapes = shapes;
        desc.shapeCount = 1;
        desc.globalPose.position = at;
        return scene->CreateActor(desc);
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
    // A sphere of radius 30, a box 60 across or a capsule of radius 30 and
    // 10 between the caps: a trigger zone or a solid one of the group, with
    // the flags besides.
    static ShapeDesc Zone(bool trigger, int group, uint32_t flags = 0, ShapeType type = kShapeSphere)
    {
        ShapeDesc zone;
        zone.type = type;
        zone.radius = 30.0f;
        zone.dimensions = Vector3f(30, 30, 30);
        zone.height = 10.0f;
        zone.flags = flags | (trigger ? uint32_t(kShapeTriggerOnEnter | kShapeTriggerOnLeave) : 0u);
        zone.group = group;
        return zone;
    }
    // Zones in rows of 20, spacing apart, fixed or kinematic.
    void Zones(int count, float spacing, bool trigger, int group, bool kinematic, uint32_t flags = 0,
               ShapeType type = kShapeSphere)
    {
        const ShapeDesc zone = Zone(trigger, group, flags, type);
        const ShapeDesc* shapes[] = {&zone};
        BodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1, 1, 1);
        body.flags = kBodyKinematic;
        for (int i = 0; i < count; ++i)
        {
            ActorDesc desc;
            desc.shapes = shapes;
            desc.shapeCount = 1;
            desc.body = kinematic ? &body : nullptr;
            desc.globalPose.position = Vector3f(spacing * float(i % 20), 0, spacing * float(i / 20));
            ASSERT_NE(nullptr, scene->CreateActor(desc));
        }
    }
};

// Two bodies of N colliders at one place whose colliders' groups do not
// collide, but for one of each: every child pair is refused by the filter.
TEST_F(ProbeTest, DISABLED_FilteredChildPairsOfTwoPiles)
{
    for (int colliders : {250, 500, 1000, 2000})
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
            ReplaceScene();
            ASSERT_NE(nullptr, FixedBox(Vector3f(50, 0.5f, 50), Vector3f(0, -0.5f, 0)));
            const auto makePile = [&] {
                if (pile == 0)
                    return;
                ASSERT_NE(nullptr, PileBody(pile, 0, Vector3f(30, 0.5f, 30), true));
                ASSERT_NE(nullptr, PileBody(pile, 0, Vector3f(30.3f, 0.8f, 30), true));
            };
            if (pileFirst)
                makePile();
            BodyDesc body;
            body.mass = 1.0f;
            body.massSpaceInertia = Vector3f(1, 1, 1);
            std::vector<ShapeDesc> boxes(20);
            std::vector<const ShapeDesc*> shapes;
            for (size_t i = 0; i < boxes.size(); ++i)
            {
                boxes[i].type = kShapeBox;
                boxes[i].dimensions = Vector3f(0.25f, 0.1f, 0.25f);
                boxes[i].localPose.position = Vector3f(0.5f * float(i) - 4.75f, 0, 0);
                shapes.push_back(&boxes[i]);
            }
            ActorDesc desc;
            desc.body = &body;
            desc.shapes = shapes.data();
            desc.shapeCount = int(shapes.size());
            desc.globalPose.position = Vector3f(0, 0.1f, 0);
            Actor* plank = scene->CreateActor(desc);
            ASSERT_NE(nullptr, plank);
            if (!pileFirst)
                makePile();
            Run(150);
            const Pose pose = plank->GetGlobalPose();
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
// each holding its whole path: a ray never hits a zone it starts in, so
// they fill no pile and the box beyond is met, whatever the zones' shape or
// whether they move. From outside, the ray still hits the nearest zone.
TEST_F(KitBudgetTest, ARayPassesTheZonesItStartsInAndHitsWhatLiesBeyond)
{
    for (ShapeType type : {kShapeSphere, kShapeBox, kShapeCapsule})
        for (bool moving : {false, true})
        {
            ReplaceScene();
            Zones(300, 0.01f, true, 0, moving, 0, type);
            Actor* target = FixedBox(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0, 0, 10));
            ASSERT_NE(nullptr, target);
            Run(1);
            SCOPED_TRACE(testing::Message() << "shape " << type << (moving ? ", kinematic" : ", static"));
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

// Bullet's own test of a zone's shape finds no hit from inside it, as the
// query walk takes for granted when it passes the zone; from outside it
// does.
TEST_F(KitBudgetTest, AShapesOwnRayFindsNoHitFromInsideIt)
{
    for (ShapeType type : {kShapeSphere, kShapeBox, kShapeCapsule})
    {
        ReplaceScene();
        Actor* zoneActor = CreateActorOf(*scene, {Zone(true, 0, 0, type)}, Vector3f(0, 0, 0), false);
        ASSERT_NE(nullptr, zoneActor);
        const Shape& zone = *zoneActor->GetShape(0);
        SCOPED_TRACE(testing::Message() << "shape " << type);
        RaycastHit hit;
        for (const Vector3f& direction : {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(0.6f, 0, -0.8f)})
        {
            EXPECT_FALSE(zone.Raycast(Vector3f(0.1f, 0.1f, 0), direction, 100.0f, hit));
            EXPECT_FALSE(zone.Raycast(Vector3f(29.0f, 0, 0), direction, 100.0f, hit)) << "near its side";
        }
        EXPECT_TRUE(zone.Raycast(Vector3f(0, 0, -40), Vector3f(0, 0, 1), 100.0f, hit));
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

// A plank of twenty colliders lying on a floor draws on its own allowance
// of child pairs: two piled bodies elsewhere that spend the step's budget,
// made before it or after, never tip it over.
TEST_F(KitBudgetTest, AnHonestPlankKeepsItsPairsBesideAPile)
{
    for (bool pileFirst : {true, false})
    {
        ReplaceScene();
        ASSERT_NE(nullptr, FixedBox(Vector3f(50, 0.5f, 50), Vector3f(0, -0.5f, 0)));
        const auto makePile = [&] {
            ASSERT_NE(nullptr, PileBody(200, 0, Vector3f(30, 0.5f, 30), true));
            ASSERT_NE(nullptr, PileBody(200, 0, Vector3f(30.3f, 0.8f, 30), true));
        };
        if (pileFirst)
            makePile();
        BodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1, 1, 1);
        std::vector<ShapeDesc> boxes(20);
        std::vector<const ShapeDesc*> shapes;
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            boxes[i].type = kShapeBox;
            boxes[i].dimensions = Vector3f(0.25f, 0.1f, 0.25f);
            boxes[i].localPose.position = Vector3f(0.5f * float(i) - 4.75f, 0, 0);
            shapes.push_back(&boxes[i]);
        }
        ActorDesc desc;
        desc.body = &body;
        desc.shapes = shapes.data();
        desc.shapeCount = int(shapes.size());
        desc.globalPose.position = Vector3f(0, 0.1f, 0);
        Actor* plank = scene->CreateActor(desc);
        ASSERT_NE(nullptr, plank);
        if (!pileFirst)
            makePile();
        Run(60);
        const Pose pose = plank->GetGlobalPose();
        EXPECT_NEAR(0.1f, pose.position.y, 0.02f) << (pileFirst ? "pile first" : "pile after");
        EXPECT_NEAR(1.0f, std::fabs(pose.rotation.w), 0.01f) << "level";
        EXPECT_EQ(1u, errors.Count("Physics contact budget exceeded")) << "the pile is cut";
    }
}

} // namespace
