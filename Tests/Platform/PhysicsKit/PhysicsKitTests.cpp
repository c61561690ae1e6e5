// The physics kit without the engine: per-shape filtering of compound
// bodies, what it refuses, ray queries and a deterministic simulation.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Tests/Platform/PhysicsKit/KitShapes.h"
#include "Tests/Platform/PhysicsKit/PoseHash.h"
#include "Tests/Platform/PhysicsKit/RecordingErrorStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace physkit;

class PhysicsKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Sdk = Sdk::Create(Sdk::kVersion, &m_Errors);
        ASSERT_NE(nullptr, m_Sdk);
        m_Scene = NewScene();
    }
    void TearDown() override { m_Sdk->Release(); }

    // A scene under earth's gravity.
    Scene* NewScene()
    {
        SceneDesc desc;
        desc.gravity = Vector3f(0.0f, -9.81f, 0.0f);
        return m_Sdk->CreateScene(desc);
    }
    // A case of a table starts on a scene of its own.
    void ReplaceScene()
    {
        m_Sdk->ReleaseScene(m_Scene);
        m_Scene = NewScene();
    }

    static ShapeDesc Box(const Vector3f& halfExtents, const Vector3f& position = Vector3f(0, 0, 0), int group = 0)
    {
        ShapeDesc desc;
        desc.type = kShapeBox;
        desc.dimensions = halfExtents;
        desc.localPose.position = position;
        desc.group = group;
        return desc;
    }
    static ShapeDesc Sphere(float radius, const Vector3f& position = Vector3f(0, 0, 0), int group = 0)
    {
        ShapeDesc desc;
        desc.type = kShapeSphere;
        desc.radius = radius;
        desc.localPose.position = position;
        desc.group = group;
        return desc;
    }
    Actor* MakeActor(const std::vector<ShapeDesc>& shapes, const Vector3f& position, bool dynamic)
    {
        return CreateActorOf(*m_Scene, shapes, position, dynamic);
    }
    Actor* MakeFloor(int group = 0) { return MakeActor({Box(Vector3f(10, 0.5f, 10), Vector3f(0, 0, 0), group)}, Vector3f(0, -0.5f, 0), false); }
    // A crib on the floor: layers of kCribPlanksPerLayer planks (10 x 0.3 x
    // 0.3 boxes) 0.32 apart, each layer across the one below.
    static constexpr int kCribPlanksPerLayer = 28;
    static float CribLayerHeight(int layer) { return 0.15f + 0.301f * float(layer); }
    std::vector<Actor*> MakeCrib(int layers)
    {
        MakeActor({Box(Vector3f(50, 0.5f, 50))}, Vector3f(0, -0.5f, 0), false);
        std::vector<Actor*> planks;
        for (int layer = 0; layer < layers; ++layer)
            for (int index = 0; index < kCribPlanksPerLayer; ++index)
            {
                const float across = (float(index) - kCribPlanksPerLayer / 2) * 0.32f;
                const bool alongX = layer % 2 == 0;
                const Vector3f halfExtents = alongX ? Vector3f(5, 0.15f, 0.15f) : Vector3f(0.15f, 0.15f, 5);
                const Vector3f position(alongX ? 0 : across, CribLayerHeight(layer), alongX ? across : 0);
                planks.push_back(MakeActor({Box(halfExtents)}, position, true));
            }
        return planks;
    }
    size_t CountPileRefusals() const { return m_Errors.Count("Physics pair budget exceeded"); }
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            m_Scene->Simulate(0.02f);
    }

    RecordingErrorStream m_Errors;
    Sdk* m_Sdk = nullptr;
    Scene* m_Scene = nullptr;
};

// Groups apply to each child of a compound body: the child whose group
// passes through the floor does not hold the body up, the other does.
TEST_F(PhysicsKitTest, EachChildOfACompoundBodyIsFilteredByItsOwnGroup)
{
    MakeFloor(5);
    Actor* body = MakeActor({Sphere(0.5f, Vector3f(-1, 0, 0), 2), Sphere(0.5f, Vector3f(1, -1, 0), 3)},
                            Vector3f(0, 2, 0), true);
    m_Scene->SetGroupCollisionFlag(3, 5, false);
    Run(150);
    Pose pose = body->GetGlobalPose();
    EXPECT_GT(pose.position.y, -1.0f) << "the group-2 child rests on the floor";
    EXPECT_LT(RotateVectorByQuat(pose.rotation, Vector3f(1, -1, 0)).y + pose.position.y, 0.0f)
        << "the group-3 child hangs below the floor's top";
}

// A released shape's place goes to the last shape, so that a body taken
// apart in any order costs its shapes; a shape released twice, or one of
// another actor, is refused. A group left by its last solid shape stops
// colliding at once: the floor of that group no longer holds the body.
TEST_F(PhysicsKitTest, AReleasedShapesPlaceGoesToTheLastAndItsGroupLeavesAtOnce)
{
    m_Scene->SetGroupCollisionFlag(0, 3, false);
    Actor* floor = MakeFloor(3);
    Actor* body = MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0, 0, 0), 0),
                             Box(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 0, 0), 3),
                             Box(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(2, 0, 0), 0)},
                            Vector3f(0, 2, 0), true);
    ASSERT_NE(nullptr, body);
    Shape* first = body->GetShape(0);
    Shape* middle = body->GetShape(1);
    Shape* last = body->GetShape(2);
    body->ReleaseShape(first);
    ASSERT_EQ(2, body->GetShapeCount());
    EXPECT_EQ(last, body->GetShape(0));
    EXPECT_EQ(middle, body->GetShape(1));
    body->ReleaseShape(middle);
    ASSERT_EQ(1, body->GetShapeCount());
    EXPECT_EQ(last, body->GetShape(0));
    EXPECT_TRUE(m_Errors.errors.empty());
    body->ReleaseShape(floor->GetShape(0));
    body->ReleaseShape(nullptr);
    EXPECT_EQ(2u, m_Errors.errors.size());
    EXPECT_EQ(1, body->GetShapeCount());
    Run(60);
    EXPECT_LT(body->GetGlobalPose().position.y, -1.0f) << "no shape of the floor's group is left";
}

TEST_F(PhysicsKitTest, TheCentreOfMassFollowsTheShapesWhileThePoseStaysTheOrigins)
{
    Actor* body = MakeActor({Sphere(0.5f, Vector3f(2, 0, 0))}, Vector3f(0, 5, 0), true);
    BodyDesc desc;
    body->SaveBodyToDesc(desc);
    EXPECT_NEAR(2.0f, desc.massLocalPose.position.x, 1e-5f);
    EXPECT_NEAR(0.0f, body->GetGlobalPose().position.x, 1e-5f);
    body->SetAngularVelocity(Vector3f(0, 1, 0));
    Run(1);
    EXPECT_NEAR(2.0f, body->GetShape(0)->GetGlobalPose().position.x, 0.01f) << "it turns about its centre of mass";
}

// Damping divides by 1 + d dt every step (any d, not clamped to 1); the
// angular speed stays within the SDK's limit for new bodies.
TEST_F(PhysicsKitTest, DampingAndTheAngularSpeedLimitActEveryStep)
{
    m_Scene->SetGravity(Vector3f(0, 0, 0));
    m_Sdk->SetParameter(kParamMaxAngularVelocity, 7.0f);
    Actor* body = MakeActor({Sphere(0.5f)}, Vector3f(0, 5, 0), true);
    body->SetLinearDamping(3.0f);
    body->SetAngularDamping(0.0f);
    body->SetLinearVelocity(Vector3f(10, 0, 0));
    body->SetAngularVelocity(Vector3f(0, 20, 0));
    m_Scene->Simulate(0.1f);
    EXPECT_NEAR(10.0f / 1.3f, body->GetLinearVelocity().x, 1e-4f);
    EXPECT_NEAR(7.0f, body->GetAngularVelocity().y, 1e-4f);
}

// A box sliding on the floor slows by the friction of the two shapes'
// materials combined, whichever material changes after the box is made:
// the default material, the box's own, or how the default combines.
TEST_F(PhysicsKitTest, SlidingFrictionCombinesBothShapesMaterialsWhateverChangesAfter)
{
    enum Change
    {
        kNothing,
        kDefaultLosesFriction,
        kDefaultTurnsFrictionOff,
        kBoxTakesAFrictionlessMaterial,
        kBoxTakesACopyOfTheDefault,
        kDefaultMultiplies,
    };
    struct Case
    {
        Change change;
        float friction; // the combined friction the box slides with
    } cases[] = {
        {kNothing, 0.6f},
        {kDefaultLosesFriction, 0.0f},
        {kDefaultTurnsFrictionOff, 0.0f},
        {kBoxTakesAFrictionlessMaterial, 0.3f}, // the average of 0.6 and 0
        {kBoxTakesACopyOfTheDefault, 0.6f},
        {kDefaultMultiplies, 0.36f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.change));
        ReplaceScene();
        MaterialDesc rough;
        rough.dynamicFriction = rough.staticFriction = 0.6f;
        Material* defaultMaterial = m_Scene->GetMaterialFromIndex(0);
        defaultMaterial->LoadFromDesc(rough);
        MakeFloor();
        Actor* box = MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0, 0.5f, 0), true);
        switch (c.change)
        {
        case kNothing:
            break;
        case kDefaultLosesFriction:
            defaultMaterial->LoadFromDesc(MaterialDesc());
            break;
        case kDefaultTurnsFrictionOff:
            defaultMaterial->SetFlags(kMaterialDisableFriction);
            break;
        case kBoxTakesAFrictionlessMaterial:
            box->GetShape(0)->SetMaterial(m_Scene->CreateMaterial(MaterialDesc())->GetMaterialIndex());
            break;
        case kBoxTakesACopyOfTheDefault:
            box->GetShape(0)->SetMaterial(m_Scene->CreateMaterial(rough)->GetMaterialIndex());
            break;
        case kDefaultMultiplies:
            rough.frictionCombineMode = 2;
            defaultMaterial->LoadFromDesc(rough);
            break;
        }
        const float speed = 4.0f;
        const int steps = 25;
        box->SetLinearVelocity(Vector3f(speed, 0, 0));
        Run(steps);
        EXPECT_NEAR(speed - c.friction * 9.81f * 0.02f * steps, box->GetLinearVelocity().x, 0.15f);
    }
}

// Two shapes of the default material combine through Bullet's own product
// of their bodies' values, others through the kit's callback: a box tossed
// onto the floor lands, bounces and slides to the same bit either way.
TEST_F(PhysicsKitTest, TheDefaultMaterialsShortcutMovesBodiesToTheBitAsTheCallbackDoes)
{
    struct Case
    {
        float friction;
        float restitution;
    } cases[] = {{0.6f, 0.0f}, {0.36f, 0.36f}, {0.5f, 0.2f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.friction);
        MaterialDesc material;
        material.dynamicFriction = material.staticFriction = c.friction;
        material.restitution = c.restitution;
        auto toss = [&](bool ownMaterials) {
            ReplaceScene();
            m_Scene->GetMaterialFromIndex(0)->LoadFromDesc(material);
            const int index = ownMaterials ? m_Scene->CreateMaterial(material)->GetMaterialIndex() : 0;
            ShapeDesc floorShape = Box(Vector3f(10, 0.5f, 10));
            floorShape.materialIndex = index;
            MakeActor({floorShape}, Vector3f(0, -0.5f, 0), false);
            ShapeDesc boxShape = Box(Vector3f(0.5f, 0.3f, 0.4f));
            boxShape.materialIndex = index;
            Actor* box = MakeActor({boxShape}, Vector3f(0, 1.5f, 0), true);
            box->SetGlobalOrientation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.3f));
            box->SetLinearVelocity(Vector3f(3, 0, 1));
            box->SetAngularVelocity(Vector3f(1, 2, 0));
            Run(90);
            return box->GetGlobalPose();
        };
        Pose shortcut = toss(false);
        Pose callback = toss(true);
        EXPECT_EQ(0, std::memcmp(&shortcut, &callback, sizeof(Pose)));
        EXPECT_LT(shortcut.position.y, 0.5f); // landed
    }
}

// The bodies' solver iteration count reaches Bullet: a stack of boxes
// solved once a step sinks into itself, solved thirty times it stands.
TEST_F(PhysicsKitTest, TheSolverIterationCountDecidesHowFirmAStackStands)
{
    auto topOfStack = [this](int iterations) {
        std::vector<Actor*> stack;
        for (int level = 0; level < 8; ++level)
        {
            stack.push_back(MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0, 0.5f + float(level), 0), true));
            stack.back()->SetSolverIterationCount(iterations);
        }
        Run(30);
        const float top = stack.back()->GetGlobalPose().position.y;
        for (Actor* box : stack)
            m_Scene->ReleaseActor(box);
        return top;
    };
    MakeFloor();
    const float solvedOnce = topOfStack(1);
    const float solvedOften = topOfStack(30);
    EXPECT_GT(solvedOften - solvedOnce, 0.05f) << solvedOnce << " against " << solvedOften;
    EXPECT_NEAR(7.5f, solvedOften, 0.05f);
}

TEST_F(PhysicsKitTest, RefusalsAreReportedAndChangeNothing)
{
    Actor* wall = MakeFloor();
    Actor* body = MakeActor({Sphere(0.5f)}, Vector3f(0, 5, 0), true);
    Actor* kinematic = MakeActor({Sphere(0.5f)}, Vector3f(3, 5, 0), true);
    kinematic->RaiseBodyFlag(kBodyKinematic);
    const float nan = std::nanf("");
    Pose unrotated;
    unrotated.rotation = Quaternionf(0, 0, 0, 0);
    const struct
    {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"mass on a static actor", [&] { wall->SetMass(2.0f); }},
        // Beyond these Bullet's floats overflow into NaN.
        {"mass above 1e15", [&] { body->SetMass(3.4e38f); }},
        {"total mass above 1e15", [&] { body->UpdateMassFromShapes(0.0f, 3.4e38f); }},
        {"inertia above 1e15", [&] { body->SetMassSpaceInertia(Vector3f(1e20f, 1, 1)); }},
        {"zero rotation", [&] { body->SetGlobalPose(unrotated); }},
        {"velocity on a kinematic body", [&] { kinematic->SetLinearVelocity(Vector3f(1, 0, 0)); }},
        {"mass 0", [&] { body->SetMass(0.0f); }},
        {"negative damping", [&] { body->SetLinearDamping(-0.1f); }},
        {"NaN pose", [&] { body->SetGlobalPosition(Vector3f(nan, 0, 0)); }},
        {"NaN gravity", [&] { m_Scene->SetGravity(Vector3f(0, nan, 0)); }},
        {"negative step", [&] { m_Scene->Simulate(-0.02f); }},
        {"invalid shape", [&] { body->CreateShape(Sphere(-1.0f)); }},
    };
    for (const auto& testCase : cases)
    {
        m_Errors.errors.clear();
        testCase.act();
        EXPECT_EQ(1u, m_Errors.errors.size()) << testCase.what;
    }
    EXPECT_FLOAT_EQ(0.0f, wall->GetMass());
    EXPECT_FLOAT_EQ(1.0f, body->GetMass());
    EXPECT_FLOAT_EQ(0.0f, body->GetLinearDamping());
    EXPECT_EQ(Vector3f(0, 5, 0), body->GetGlobalPose().position);
    EXPECT_EQ(1, body->GetShapeCount());
    EXPECT_EQ(Vector3f(0, 0, 0), kinematic->GetLinearVelocity());
    EXPECT_FLOAT_EQ(-9.81f, m_Scene->GetGravity().y);
}

// A mass the kit takes, spread over a huge box, would give an inertia that
// turns the angular step into NaN: it is cut, told, and the scene stays finite.
TEST_F(PhysicsKitTest, AnInertiaPastTheLimitIsCutAndTheBodyStaysFinite)
{
    MakeFloor();
    Actor* body = MakeActor({Box(Vector3f(10000, 1, 10000))}, Vector3f(0, 1.5f, 0), true);
    m_Errors.errors.clear();
    body->UpdateMassFromShapes(0.0f, kMaxBodyMass);
    EXPECT_EQ(1u, m_Errors.errors.size());
    body->SetAngularVelocity(Vector3f(0.1f, 0.2f, 0.3f));
    Run(20);
    const Pose pose = body->GetGlobalPose();
    const Vector3f spin = body->GetAngularVelocity();
    for (float value : {pose.position.x, pose.position.y, pose.position.z, pose.rotation.w, spin.x, spin.y, spin.z})
        EXPECT_TRUE(std::isfinite(value));
}

TEST_F(PhysicsKitTest, ASecondCreateSharesTheSdkUntilTheLastRelease)
{
    m_Sdk->SetParameter(kParamMaxAngularVelocity, 3.0f);
    Sdk* second = Sdk::Create(Sdk::kVersion, &m_Errors);
    EXPECT_EQ(3.0f, second->GetParameter(kParamMaxAngularVelocity)) << "the same SDK, not a new one";
    second->Release();
    // The fixture's reference still holds the SDK and its scene.
    MakeFloor();
    EXPECT_EQ(1, m_Scene->GetActorCount());
    Sdk* again = Sdk::Create(Sdk::kVersion, &m_Errors);
    EXPECT_EQ(3.0f, again->GetParameter(kParamMaxAngularVelocity)) << "the same SDK, not a new one";
    again->Release();
}

// Each owner's error stream hears the kit while its owner holds the SDK:
// once the first owner releases it (its stream gone), the next one's hears.
TEST_F(PhysicsKitTest, EachOwnersStreamHearsTheKitUntilItsOwnerReleases)
{
    auto secondErrors = std::make_unique<RecordingErrorStream>();
    Sdk* second = Sdk::Create(Sdk::kVersion, secondErrors.get());
    RecordingErrorStream thirdErrors;
    Sdk* third = Sdk::Create(Sdk::kVersion, &thirdErrors);
    m_Errors.errors.clear();
    third->SetParameter(-1, 0.0f);
    EXPECT_EQ(1u, m_Errors.errors.size()) << "the longest-held owner hears";
    EXPECT_TRUE(thirdErrors.errors.empty());
    second->Release();
    secondErrors.reset();
    third->SetParameter(-1, 0.0f);
    EXPECT_EQ(2u, m_Errors.errors.size());
    Sdk* fixture = m_Sdk;
    m_Sdk = third; // the fixture releases the last owner
    fixture->Release();
    third->SetParameter(-1, 0.0f);
    EXPECT_EQ(1u, thirdErrors.errors.size()) << "the next owner hears once the first lets go";
    EXPECT_EQ(2u, m_Errors.errors.size());
}

// A step longer than the kit takes is refused and moves nothing.
TEST_F(PhysicsKitTest, AHugeStepIsRefusedAndMovesNothing)
{
    Actor* ball = MakeActor({Sphere(0.5f)}, Vector3f(0, 5, 0), true);
    for (float step : {1e30f, FLT_MAX, kMaxTimeStep * 2.0f})
    {
        m_Errors.errors.clear();
        m_Scene->Simulate(step);
        EXPECT_EQ(1u, m_Errors.errors.size()) << step;
    }
    EXPECT_EQ(Vector3f(0, 5, 0), ball->GetGlobalPose().position);
    m_Scene->Simulate(kMaxTimeStep);
    const Vector3f position = ball->GetGlobalPose().position;
    EXPECT_TRUE(std::isfinite(position.y) && position.y < 5.0f);
}

TEST_F(PhysicsKitTest, ARayOfFltMaxIsClippedToTheSceneAndStillHits)
{
    MakeFloor(4);
    RaycastHit hit;
    ASSERT_TRUE(m_Scene->RaycastClosestShape(Vector3f(0, 1.0e7f, 0), Vector3f(0, -1, 0), kAllShapes, 1u << 4, FLT_MAX,
                                             hit));
    EXPECT_NEAR(1.0e7f, hit.distance, 2.0f);
    EXPECT_FALSE(m_Scene->RaycastAnyShape(Vector3f(0, 10, 0), Vector3f(0, -1, 0), kDynamicShapes, ~0u, FLT_MAX))
        << "only static shapes are there";
    EXPECT_FALSE(m_Scene->RaycastAnyShape(Vector3f(0, 10, 0), Vector3f(0, 1, 0), kAllShapes, ~0u, FLT_MAX));
}

// A ball of radius 0.1 shot at 200 m/s (4 m a step) at a 0.1 m plate: it
// tunnels without continuous collision; with a skeleton it stops at a
// static plate, and at a body's plate only when its shape asks for bodies
// (then pushing the plate on, never passing it).
TEST_F(PhysicsKitTest, ContinuousCollisionSweepsAgainstStaticShapesAndOnRequestBodies)
{
    m_Scene->SetGravity(Vector3f(0, 0, 0));
    m_Sdk->SetParameter(kParamContinuousCollision, 1.0f);
    const Vector3f cube[] = {{-0.1f, -0.1f, -0.1f}, {0.1f, -0.1f, -0.1f}, {-0.1f, 0.1f, -0.1f}, {0.1f, 0.1f, -0.1f},
                             {-0.1f, -0.1f, 0.1f},  {0.1f, -0.1f, 0.1f},  {-0.1f, 0.1f, 0.1f},  {0.1f, 0.1f, 0.1f}};
    const uint32_t triangles[] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                  2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    const struct
    {
        const char* what;
        bool skeleton, againstBodies, dynamicPlate;
        bool stopped;
    } cases[] = {
        {"no skeleton", false, false, false, false},
        {"skeleton, static plate", true, false, false, true},
        {"skeleton, body plate", true, false, true, false},
        {"skeleton and 0x2000, body plate", true, true, true, true},
    };
    float x = 0.0f;
    for (const auto& testCase : cases)
    {
        // Each case in a lane of its own.
        Actor* plate = MakeActor({Box(Vector3f(0.05f, 1.0f, 1.0f))}, Vector3f(x + 5.0f, 0, 0), testCase.dynamicPlate);
        ShapeDesc ball = Sphere(0.1f);
        if (testCase.skeleton)
            ball.ccdSkeleton = m_Sdk->CreateCCDSkeleton(cube, 8, triangles, 12);
        if (testCase.againstBodies)
            ball.flags |= kShapeDynamicDynamicCCD;
        Actor* bullet = MakeActor({ball}, Vector3f(x + 0.5f, 0, 0), true);
        bullet->SetLinearVelocity(Vector3f(200.0f, 0, 0));
        Run(3);
        EXPECT_EQ(testCase.stopped, bullet->GetGlobalPose().position.x < plate->GetGlobalPose().position.x)
            << testCase.what;
        m_Scene->ReleaseActor(bullet);
        m_Scene->ReleaseActor(plate);
        if (ball.ccdSkeleton != nullptr)
            m_Sdk->ReleaseCCDSkeleton(ball.ccdSkeleton);
        x += 10.0f;
    }
}

// A small mixed stack stepped 300 times: the poses hash to a pinned value,
// the same on every run in this process.

// A chain of four boxes hinged about z from a point in the world, swinging
// past the stack, and a ball held in the x-y plane by the game's plane joint.
void AddJointedBodies(Scene& scene, std::vector<Actor*>& bodies)
{
    Actor* previous = nullptr;
    for (int i = 0; i < 4; ++i)
    {
        ShapeDesc link;
        link.type = kShapeBox;
        link.dimensions = Vector3f(0.4f, 0.1f, 0.1f);
        const ShapeDesc* links[] = {&link};
        BodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1, 1, 1);
        ActorDesc desc;
        desc.globalPose.position = Vector3f(2.4f + 0.8f * i, 6.0f, 0.0f);
        desc.body = &body;
        desc.shapes = links;
        desc.shapeCount = 1;
        Actor* actor = scene.CreateActor(desc);
        actor->UpdateMassFromShapes(0.0f, 1.0f);
        RevoluteJointDesc hinge;
        hinge.actors[0] = actor;
        hinge.actors[1] = previous;
        hinge.localAxis[0] = hinge.localAxis[1] = Vector3f(0, 0, 1);
        hinge.localNormal[0] = hinge.localNormal[1] = Vector3f(0, 1, 0);
        hinge.localAnchor[0] = Vector3f(-0.4f, 0, 0);
        hinge.localAnchor[1] = previous != nullptr ? Vector3f(0.4f, 0, 0) : Vector3f(2.0f, 6.0f, 0.0f);
        hinge.flags = i == 3 ? kRevoluteLimitEnabled : 0;
        hinge.limit.low.value = -0.5f;
        hinge.limit.high.value = 0.5f;
        scene.CreateJoint(hinge);
        bodies.push_back(actor);
        previous = actor;
    }
    ShapeDesc ball;
    ball.radius = 0.3f;
    const ShapeDesc* balls[] = {&ball};
    BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = Vector3f(1, 1, 1);
    body.linearVelocity = Vector3f(-1.0f, 0.0f, 3.0f);
    body.angularVelocity = Vector3f(2.0f, 2.0f, 2.0f);
    ActorDesc desc;
    desc.globalPose.position = Vector3f(-2.0f, 3.0f, 0.0f);
    desc.body = &body;
    desc.shapes = balls;
    desc.shapeCount = 1;
    Actor* actor = scene.CreateActor(desc);
    D6JointDesc plane;
    plane.actors[0] = actor;
    plane.localAxis[0] = plane.localAxis[1] = Vector3f(1, 0, 0);
    plane.localNormal[0] = plane.localNormal[1] = Vector3f(0, 1, 0);
    plane.localAnchor[1] = desc.globalPose.position;
    plane.zMotion = plane.twistMotion = plane.swing1Motion = kMotionLocked;
    scene.CreateJoint(plane);
    bodies.push_back(actor);
}

uint64_t SimulateMixedStack(Sdk& sdk, bool withJoints = false)
{
    SceneDesc sceneDesc;
    sceneDesc.gravity = Vector3f(0.0f, -9.81f, 0.0f);
    Scene& scene = *sdk.CreateScene(sceneDesc);
    // The kit's default material has no friction: the stack would slide apart.
    MaterialDesc rough;
    rough.dynamicFriction = rough.staticFriction = 0.6f;
    scene.GetMaterialFromIndex(0)->LoadFromDesc(rough);
    std::vector<Actor*> bodies;
    ShapeDesc floorShape;
    floorShape.type = kShapeBox;
    floorShape.dimensions = Vector3f(50, 0.5f, 50);
    const ShapeDesc* floorShapes[] = {&floorShape};
    ActorDesc floor;
    floor.globalPose.position = Vector3f(0, -0.5f, 0);
    floor.shapes = floorShapes;
    floor.shapeCount = 1;
    scene.CreateActor(floor);
    for (int i = 0; i < 6; ++i)
    {
        ShapeDesc shape;
        shape.type = static_cast<ShapeType>(kShapeSphere + i % 3);
        shape.dimensions = Vector3f(0.5f, 0.4f, 0.5f);
        shape.radius = 0.4f;
        shape.height = 0.3f;
        const ShapeDesc* shapes[] = {&shape};
        BodyDesc body;
        body.mass = 1.0f + i;
        body.massSpaceInertia = Vector3f(1, 1, 1);
        ActorDesc desc;
        desc.globalPose.position = Vector3f(0.1f * i, 0.6f + 1.0f * i, 0.05f * i);
        desc.globalPose.rotation = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.1f * i);
        desc.body = &body;
        desc.shapes = shapes;
        desc.shapeCount = 1;
        Actor* actor = scene.CreateActor(desc);
        actor->UpdateMassFromShapes(0.0f, body.mass);
        bodies.push_back(actor);
    }
    if (withJoints)
        AddJointedBodies(scene, bodies);
    for (int step = 0; step < 300; ++step)
        scene.Simulate(0.02f);
    // The stack has settled on the floor: a hash of bodies lost below it would pin nothing.
    for (const Actor* actor : bodies)
        EXPECT_GT(actor->GetGlobalPose().position.y, 0.0f);
    uint64_t hash = HashPoses(bodies);
    sdk.ReleaseScene(&scene);
    return hash;
}

TEST_F(PhysicsKitTest, AMixedStackHashesToItsPinnedValueEveryTime)
{
    uint64_t first = SimulateMixedStack(*m_Sdk);
    uint64_t second = SimulateMixedStack(*m_Sdk);
    EXPECT_EQ(first, second);
    EXPECT_EQ(0xc0606966dad0dc3full, first) << std::hex << first;
}

TEST_F(PhysicsKitTest, TheMixedStackWithAHingeChainAndAPlaneJointHashesToItsPinnedValue)
{
    uint64_t first = SimulateMixedStack(*m_Sdk, true);
    uint64_t second = SimulateMixedStack(*m_Sdk, true);
    EXPECT_EQ(first, second);
    EXPECT_EQ(0xc055203e5ddf95bcull, first) << std::hex << first;
}

// ---- Reports ----------------------------------------------------------------------------------------

struct RecordedReports final : TriggerReport, ContactReport
{
    void OnTrigger(Shape& trigger, Shape& other, uint32_t status) override
    {
        (void)trigger;
        (void)other;
        if (triggers.empty() || triggers.back() != status)
            triggers.push_back(status);
    }
    void OnContactNotify(const ContactPair& pair, uint32_t events) override
    {
        contacts.push_back({pair.actors[0], pair.actors[1], events});
        if (pair.shapePairCount > 0 && pair.shapePairs[0].pointCount > 0)
            firstNormal = pair.shapePairs[0].points[0].normal;
    }
    struct Contact
    {
        Actor* first;
        Actor* second;
        uint32_t events;
    };
    std::vector<uint32_t> triggers; // repeated statuses collapsed
    std::vector<Contact> contacts;
    Vector3f firstNormal;
};

// A ball flies through a trigger box: the trigger's flags choose which of
// entered (1), staying (4) and left (2) it reports.
TEST_F(PhysicsKitTest, ATriggerReportsTheStatusesItsFlagsAskFor)
{
    const struct
    {
        uint32_t flags;
        std::vector<uint32_t> statuses;
    } cases[] = {{1, {1}}, {2, {2}}, {4, {4}}, {7, {1, 4, 2}}};
    m_Scene->SetGravity(Vector3f(0, 0, 0));
    for (const auto& c : cases)
    {
        RecordedReports reports;
        m_Scene->SetTriggerReport(&reports);
        ShapeDesc box = Box(Vector3f(1, 1, 1));
        box.flags = c.flags;
        Actor* trigger = MakeActor({box}, Vector3f(0, 0, 0), false);
        Actor* ball = MakeActor({Sphere(0.25f)}, Vector3f(-3, 0, 0), true);
        ball->SetLinearVelocity(Vector3f(5, 0, 0));
        Run(60);
        EXPECT_EQ(c.statuses, reports.triggers) << "flags " << c.flags;
        EXPECT_NEAR(6.0f - 3.0f, ball->GetGlobalPose().position.x, 1e-3f) << "a trigger does not push";
        m_Scene->ReleaseActor(ball);
        m_Scene->ReleaseActor(trigger);
        m_Scene->SetTriggerReport(nullptr);
    }
}

// Static objects never pair with each other and wait in the broadphase for
// what moves: a pile of them at one point still holds a ball up, and a
// static trigger moved onto the ball as it sleeps there, grown around it in
// place and shrunk away reports it entering and leaving.
TEST_F(PhysicsKitTest, StaticsPiledAtOnePointMeetWhatMovesAndWhatTheyAreMovedOnto)
{
    RecordedReports reports;
    m_Scene->SetTriggerReport(&reports);
    // Fewer than a pile's count: the ball's search past that stops.
    for (int i = 0; i < 100; ++i)
        MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0, 0, 0), false);
    Actor* ball = MakeActor({Sphere(0.25f)}, Vector3f(0, 2, 0), true);
    Run(300);
    EXPECT_NEAR(0.75f, ball->GetGlobalPose().position.y, 0.02f);
    ASSERT_TRUE(ball->IsSleeping());

    ShapeDesc box = Box(Vector3f(0.1f, 0.1f, 0.1f));
    box.flags = kShapeTriggerFlags;
    Actor* trigger = MakeActor({box}, Vector3f(5, 0.75f, 0), false);
    Shape& triggerShape = *trigger->GetShape(0);
    Run(2);
    EXPECT_TRUE(reports.triggers.empty());
    Pose nearTheBall;
    nearTheBall.position = Vector3f(0.6f, 0.75f, 0);
    triggerShape.SetGlobalPose(nearTheBall);
    Run(2);
    EXPECT_TRUE(reports.triggers.empty()) << "still apart";
    triggerShape.SetDimensions(Vector3f(0.5f, 0.1f, 0.1f));
    Run(2);
    triggerShape.SetDimensions(Vector3f(0.1f, 0.1f, 0.1f));
    Run(2);
    EXPECT_EQ((std::vector<uint32_t>{kShapeTriggerOnEnter, kShapeTriggerOnStay, kShapeTriggerOnLeave}),
              reports.triggers);
    m_Scene->SetTriggerReport(nullptr);
}

// Boxes resized in place keep their body in the world and its pairs: a
// body of two boxes standing on the floor rises as both grow and comes down
// as they shrink; a shape's bounds follow at once.
TEST_F(PhysicsKitTest, ShapesResizedInPlaceCarryTheirBodyAndTheirBounds)
{
    MakeFloor();
    Actor* body = MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(-1, 0, 0)),
                             Box(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 0, 0))},
                            Vector3f(0, 0.5f, 0), true);
    Run(50);
    ASSERT_NEAR(0.5f, body->GetGlobalPose().position.y, 0.02f);
    for (int i = 0; i < 2; ++i)
        body->GetShape(i)->SetDimensions(Vector3f(0.5f, 1.0f, 0.5f));
    body->WakeUp(0.4f);
    EXPECT_NEAR(-0.5f, body->GetShape(0)->GetWorldBounds().min.y, 0.02f) << "grown at once";
    Run(100);
    EXPECT_NEAR(1.0f, body->GetGlobalPose().position.y, 0.03f);
    EXPECT_NEAR(0.0f, body->GetShape(1)->GetWorldBounds().min.y, 0.03f) << "stands on the floor";
    for (int i = 0; i < 2; ++i)
        body->GetShape(i)->SetDimensions(Vector3f(0.5f, 0.5f, 0.5f));
    body->WakeUp(0.4f);
    Run(100);
    EXPECT_NEAR(0.5f, body->GetGlobalPose().position.y, 0.03f);
}

// A body given a row of children one at a time, as a load wakes them, finds
// each child where it stands before it settles (its children's tree is
// built then), with a child taken out meanwhile, after it settles, and after
// a child added later moves its centre of mass (every child moves in it).
TEST_F(PhysicsKitTest, ABodyGivenARowOfChildrenOneByOneFindsEachWhereItStands)
{
    m_Scene->SetGravity(Vector3f(0, 0, 0));
    Actor* body = MakeActor({Box(Vector3f(0.4f, 0.4f, 0.4f))}, Vector3f(0, 5, 0), true);
    std::vector<Shape*> row = {body->GetShape(0)};
    for (int i = 1; i < 100; ++i)
    {
        row.push_back(body->CreateShape(Box(Vector3f(0.4f, 0.4f, 0.4f), Vector3f(float(i), 0, 0))));
        body->UpdateMassFromShapes(0.0f, 1.0f);
    }
    auto shapeUnder = [this](float x) -> Shape*
    {
        RaycastHit hit;
        return m_Scene->RaycastClosestShape(Vector3f(x, 10, 0), Vector3f(0, -1, 0), kAllShapes, ~0u, FLT_MAX,
                                            hit)
                   ? hit.shape
                   : nullptr;
    };
    auto expectRowFound = [&](const char* when)
    {
        for (int x : {0, 36, 38, 64, 99})
            EXPECT_EQ(row[x], shapeUnder(float(x))) << when << ", child " << x;
        EXPECT_EQ(nullptr, shapeUnder(37.0f)) << when << ", the child taken out";
    };
    body->ReleaseShape(row[37]);
    expectRowFound("before settling");
    Run(1);
    expectRowFound("settled");
    physkit::BodyDesc desc;
    body->SaveBodyToDesc(desc);
    EXPECT_NEAR((99.0f * 100.0f / 2.0f - 37.0f) / 99.0f, desc.massLocalPose.position.x, 1e-3f);

    Shape* far = body->CreateShape(Box(Vector3f(0.4f, 0.4f, 0.4f), Vector3f(300, 0, 0)));
    body->UpdateMassFromShapes(0.0f, 1.0f);
    Run(1);
    expectRowFound("the centre of mass moved");
    EXPECT_EQ(far, shapeUnder(300.0f));
    body->SaveBodyToDesc(desc);
    EXPECT_NEAR((99.0f * 100.0f / 2.0f - 37.0f + 300.0f) / 100.0f, desc.massLocalPose.position.x, 1e-3f);
}

// A report may release what the step's later records name: those records
// are skipped and nothing released is read (its memory lives until the
// reports end). Two balls enter a trigger in one step, two rest on a floor.
struct ReleasingReports final : TriggerReport, ContactReport
{
    void OnTrigger(Shape&, Shape&, uint32_t) override { ReleaseAll(); }
    void OnContactNotify(const ContactPair&, uint32_t) override { ReleaseAll(); }
    void ReleaseAll()
    {
        ++delivered;
        for (Actor* actor : toRelease)
            scene->ReleaseActor(actor);
        toRelease.clear();
    }
    Scene* scene = nullptr;
    std::vector<Actor*> toRelease;
    int delivered = 0;
};

TEST_F(PhysicsKitTest, AReportThatReleasesWhatLaterRecordsNameSkipsThem)
{
    m_Scene->SetGravity(Vector3f(0, 0, 0));
    ShapeDesc box = Box(Vector3f(1, 1, 1));
    box.flags = kShapeTriggerOnEnter;
    MakeActor({box}, Vector3f(0, 0, 0), false);
    ReleasingReports triggers;
    triggers.scene = m_Scene;
    triggers.toRelease = {MakeActor({Sphere(0.25f)}, Vector3f(0.5f, 0, 0), true),
                          MakeActor({Sphere(0.25f)}, Vector3f(-0.5f, 0, 0), true)};
    m_Scene->SetTriggerReport(&triggers);
    Run(2);
    EXPECT_EQ(1, triggers.delivered);
    EXPECT_EQ(1, m_Scene->GetActorCount());
    m_Scene->SetTriggerReport(nullptr);

    m_Scene->SetGravity(Vector3f(0, -9.81f, 0));
    m_Scene->SetActorGroupPairFlags(1, 0, kNotifyOnStartTouch | kNotifyOnTouch);
    MakeFloor();
    ReleasingReports contacts;
    contacts.scene = m_Scene;
    for (float x : {-3.0f, 3.0f})
    {
        contacts.toRelease.push_back(MakeActor({Sphere(0.5f)}, Vector3f(x, 0.5f, 0), true));
        contacts.toRelease.back()->SetGroup(1);
    }
    m_Scene->SetContactReport(&contacts);
    Run(2);
    EXPECT_EQ(1, contacts.delivered);
    EXPECT_EQ(2, m_Scene->GetActorCount());
    m_Scene->SetContactReport(nullptr);
}

// A ball resting on a floor: started and ongoing in the first step, ongoing
// after, always in the order the pair was first seen; the floor's group pair
// flags filter the events, group pairs without flags report nothing, and a
// released actor is never named again.
TEST_F(PhysicsKitTest, ContactsAreReportedPerActorPairAsTheirGroupsAsk)
{
    const uint32_t all = kNotifyOnStartTouch | kNotifyOnEndTouch | kNotifyOnTouch;
    m_Scene->SetActorGroupPairFlags(1, 0, all);
    m_Scene->SetActorGroupPairFlags(2, 0, kNotifyOnStartTouch | kNotifyOnEndTouch);
    RecordedReports reports;
    m_Scene->SetContactReport(&reports);
    Actor* floor = MakeFloor();
    Actor* ball = MakeActor({Sphere(0.5f)}, Vector3f(0, 0.5f, 0), true);
    Run(5);
    EXPECT_TRUE(reports.contacts.empty()) << "group pair 0-0 asks for nothing";

    ball->SetGroup(1);
    Run(3);
    ASSERT_EQ(3u, reports.contacts.size());
    EXPECT_EQ(uint32_t(kNotifyOnStartTouch | kNotifyOnTouch), reports.contacts[0].events);
    EXPECT_EQ(uint32_t(kNotifyOnTouch), reports.contacts[2].events);
    for (const auto& contact : reports.contacts)
        EXPECT_TRUE(contact.first == reports.contacts[0].first && contact.second == reports.contacts[0].second);
    float up = reports.contacts[0].first == ball ? 1.0f : -1.0f;
    EXPECT_NEAR(up, reports.firstNormal.y, 1e-4f) << "from the second actor towards the first";

    reports.contacts.clear();
    ball->SetGroup(2);
    ball->SetGlobalPosition(Vector3f(0, 5, 0));
    Run(1);
    ASSERT_EQ(1u, reports.contacts.size());
    EXPECT_EQ(uint32_t(kNotifyOnEndTouch), reports.contacts[0].events);
    reports.contacts.clear();
    Run(120);
    ASSERT_EQ(1u, reports.contacts.size()) << "the pair asks for no ongoing contacts, so only the start";
    EXPECT_EQ(uint32_t(kNotifyOnStartTouch), reports.contacts[0].events);

    m_Scene->ReleaseActor(ball);
    reports.contacts.clear();
    Run(2);
    EXPECT_TRUE(reports.contacts.empty()) << "a released actor ends no contact";
    m_Scene->ReleaseActor(floor);
    m_Scene->SetContactReport(nullptr);
}

// A trigger report that moves what entered to a layer the floor refuses
// (and, asked to, releases its actor), with the contact events of the step.
struct LayerChangingReports final : TriggerReport, ContactReport
{
    void OnTrigger(Shape&, Shape& other, uint32_t status) override
    {
        if (status != kShapeTriggerOnEnter)
            return;
        other.SetGroup(5);
        if (release)
            other.GetActor().GetScene().ReleaseActor(&other.GetActor());
    }
    void OnContactNotify(const ContactPair&, uint32_t events) override { contacts.push_back(events); }
    bool release = false;
    std::vector<uint32_t> contacts;
};

// An edit in a trigger report ends the contacts it refuses before the same
// step's contact report reads them, as an edit between steps ends them
// before the next step's.
TEST_F(PhysicsKitTest, ALayerChangedInATriggerReportEndsTheContactsItRefusesInTheSameStep)
{
    m_Scene->SetGroupCollisionFlag(5, 0, false);
    m_Scene->SetActorGroupPairFlags(1, 0, kNotifyOnStartTouch | kNotifyOnEndTouch | kNotifyOnTouch);
    LayerChangingReports reports;
    m_Scene->SetTriggerReport(&reports);
    m_Scene->SetContactReport(&reports);
    MakeFloor();
    Actor* ball = MakeActor({Sphere(0.5f)}, Vector3f(0, 0.5f, 0), true);
    ball->SetGroup(1);
    Run(3);
    ASSERT_FALSE(reports.contacts.empty());
    EXPECT_EQ(uint32_t(kNotifyOnTouch), reports.contacts.back());
    ShapeDesc zone = Box(Vector3f(1, 1, 1), Vector3f(0, 0, 0), 2);
    zone.flags = kShapeTriggerOnEnter;
    MakeActor({zone}, Vector3f(0, 0.5f, 0), false);
    reports.contacts.clear();
    Run(1);
    EXPECT_EQ(std::vector<uint32_t>{uint32_t(kNotifyOnEndTouch)}, reports.contacts);
    m_Scene->SetTriggerReport(nullptr);
    m_Scene->SetContactReport(nullptr);
}

// Objects released or remade after an edit that owes their pairs' work,
// before the step or report that does it, owe nothing: nothing of theirs
// is read again (the address sanitizer's build watches), and the edits of
// those left still take effect.
TEST_F(PhysicsKitTest, ObjectsReleasedWhileTheirPairsWorkIsOwedAreForgotten)
{
    // A layer the floor refuses (a refilter owed) and a place (the pairs
    // left owed); a shape's local pose would remake a body of one shape.
    const auto editLayerAndPlace = [](Actor& actor, Shape& shape) {
        shape.SetGroup(5);
        actor.SetGlobalPosition(actor.GetGlobalPose().position + Vector3f(0.01f, 0, 0));
    };
    const auto prepare = [&] {
        ReplaceScene();
        m_Scene->SetGroupCollisionFlag(5, 0, false);
        return MakeFloor();
    };
    {
        SCOPED_TRACE("most of the balls edited, released, and more edited");
        Actor* floor = prepare();
        std::vector<Actor*> balls;
        for (int i = 0; i < 45; ++i)
            balls.push_back(MakeActor({Sphere(0.4f)}, Vector3f(float(i % 9) - 4.0f, 0.4f, float(i / 9) - 2.0f), true));
        Run(3);
        for (int i = 0; i < 40; ++i)
        {
            editLayerAndPlace(*balls[size_t(i)], *balls[size_t(i)]->GetShape(0));
            m_Scene->SetShapePairFlags(balls[size_t(i)]->GetShape(0), floor->GetShape(0), kShapePairIgnore);
        }
        for (int i = 0; i < 30; ++i)
            m_Scene->ReleaseActor(balls[size_t(i)]);
        for (int i = 40; i < 45; ++i)
            editLayerAndPlace(*balls[size_t(i)], *balls[size_t(i)]->GetShape(0));
        Run(30);
        for (int i = 30; i < 45; ++i)
            EXPECT_LT(balls[size_t(i)]->GetGlobalPose().position.y, -0.5f) << "ball " << i << " refused by the floor";
    }
    {
        SCOPED_TRACE("a trigger shape edited, then released");
        prepare();
        ShapeDesc zone = Box(Vector3f(1, 1, 1));
        zone.flags = kShapeTriggerOnEnter;
        Actor* carrier = MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f)), zone}, Vector3f(0, 0.5f, 0), true);
        Run(2);
        Shape* trigger = carrier->GetShape(1);
        editLayerAndPlace(*carrier, *trigger);
        carrier->ReleaseShape(trigger);
        Run(2);
        EXPECT_EQ(1, carrier->GetShapeCount());
    }
    {
        SCOPED_TRACE("a ball edited, then made kinematic");
        prepare();
        Actor* ball = MakeActor({Sphere(0.5f)}, Vector3f(0, 0.5f, 0), true);
        Run(2);
        editLayerAndPlace(*ball, *ball->GetShape(0));
        ball->RaiseBodyFlag(kBodyKinematic);
        Run(10);
        EXPECT_NEAR(0.5f, ball->GetGlobalPose().position.y, 0.02f) << "kinematic: it stays where it was";
    }
    {
        SCOPED_TRACE("a ball edited and released by a trigger report");
        prepare();
        LayerChangingReports reports;
        reports.release = true;
        m_Scene->SetTriggerReport(&reports);
        m_Scene->SetActorGroupPairFlags(0, 0, kNotifyOnStartTouch | kNotifyOnEndTouch | kNotifyOnTouch);
        m_Scene->SetContactReport(&reports);
        MakeActor({Sphere(0.5f)}, Vector3f(0, 0.5f, 0), true);
        Run(2);
        ShapeDesc zone = Box(Vector3f(1, 1, 1), Vector3f(0, 0, 0), 2);
        zone.flags = kShapeTriggerOnEnter;
        MakeActor({zone}, Vector3f(0, 0.5f, 0), false);
        Run(2);
        EXPECT_EQ(2, m_Scene->GetActorCount()) << "the floor and the zone";
        m_Scene->SetTriggerReport(nullptr);
        m_Scene->SetContactReport(nullptr);
    }
    EXPECT_EQ(0u, m_Errors.errors.size());
}

// Reports' events counted by kind, each naming a shape or actor still held.
struct CountedReports final : TriggerReport, ContactReport
{
    void OnTrigger(Shape& trigger, Shape& other, uint32_t status) override
    {
        ++triggers[status];
        named.insert(&trigger.GetActor());
        named.insert(&other.GetActor());
    }
    void OnContactNotify(const ContactPair& pair, uint32_t events) override
    {
        ++contacts[events];
        named.insert(pair.actors[0]);
        named.insert(pair.actors[1]);
    }
    void Clear()
    {
        triggers.clear();
        contacts.clear();
        named.clear();
    }
    std::map<uint32_t, int> triggers;
    std::map<uint32_t, int> contacts;
    std::set<const Actor*> named;
};

// Balls resting on a floor (their contacts reported), each inside a trigger
// of its own. Releasing half the triggers, then half the balls, looks at
// their own reported pairs (and once at the list of the step's), never a
// walk of the list for each; the pairs left go on as they were, and none
// released is named again.
TEST_F(PhysicsKitTest, ReleasingTriggersAndBodiesLooksAtTheirOwnReportedPairs)
{
    const int side = 16, count = side * side;
    MakeFloor();
    m_Scene->SetActorGroupPairFlags(1, 0, kNotifyOnStartTouch | kNotifyOnEndTouch | kNotifyOnTouch);
    CountedReports reports;
    m_Scene->SetTriggerReport(&reports);
    m_Scene->SetContactReport(&reports);
    std::vector<Actor*> triggers, balls;
    for (int index = 0; index < count; ++index)
    {
        const Vector3f at(1.2f * float(index % side) - 9.0f, 0.5f, 1.2f * float(index / side) - 9.0f);
        ShapeDesc trigger = Box(Vector3f(0.55f, 0.55f, 0.55f));
        trigger.flags = kShapeTriggerFlags;
        triggers.push_back(MakeActor({trigger}, at, false));
        balls.push_back(MakeActor({Sphere(0.5f)}, at, true));
        balls.back()->SetGroup(1);
    }
    Run(2);
    reports.Clear();
    Run(1);
    ASSERT_EQ(count, reports.triggers[kShapeTriggerOnStay]);
    ASSERT_EQ(count, reports.contacts[kNotifyOnTouch]);

    struct Half
    {
        const char* name;
        std::vector<Actor*>& actors;
        uint32_t ongoing;
    };
    for (const Half& half : {Half{"triggers", triggers, kShapeTriggerOnStay}, Half{"balls", balls, kNotifyOnTouch}})
    {
        std::set<const Actor*> released;
        const int64_t before = m_Scene->GetReleaseWork();
        for (int index = 0; index < count; index += 2)
        {
            released.insert(half.actors[index]);
            m_Scene->ReleaseActor(half.actors[index]);
        }
        // Once the lists of the step's trigger and contact pairs, and each
        // released actor's own pair or two.
        EXPECT_LE(m_Scene->GetReleaseWork() - before, 5 * count) << half.name;
        reports.Clear();
        Run(1);
        for (const Actor* actor : released)
            EXPECT_EQ(0u, reports.named.count(actor)) << half.name;
        const std::map<uint32_t, int> ongoingOnly{{half.ongoing, count / 2}};
        EXPECT_EQ(ongoingOnly, &half.actors == &triggers ? reports.triggers : reports.contacts) << half.name;
    }
    m_Scene->SetTriggerReport(nullptr);
    m_Scene->SetContactReport(nullptr);
}

// ---- Joints ----------------------------------------------------------------------------------------

struct RecordedBreaks final : UserNotify
{
    bool OnJointBreak(float impulse, Joint& joint) override
    {
        breaks.push_back({impulse, &joint, joint.GetState()});
        return answer;
    }
    void OnWake(Actor**, int) override {}
    void OnSleep(Actor**, int) override {}
    struct Break
    {
        float impulse;
        Joint* joint;
        JointState state;
    };
    std::vector<Break> breaks;
    bool answer = true;
};

// The angle of a body turned about an axis from its start.
float AngleAbout(const Actor& actor, const Vector3f& axis)
{
    Quaternionf q = actor.GetGlobalPose().rotation;
    float along = q.x * axis.x + q.y * axis.y + q.z * axis.z;
    return 2.0f * std::atan2(along, q.w);
}

// A joint of the kind to the world at the body's origin, axis x, normal y.
template <class Desc>
Desc ToWorld(Actor* body)
{
    Desc desc;
    desc.actors[0] = body;
    desc.localAxis[0] = desc.localAxis[1] = Vector3f(1, 0, 0);
    desc.localNormal[0] = desc.localNormal[1] = Vector3f(0, 1, 0);
    desc.localAnchor[1] = body->GetGlobalPose().position;
    return desc;
}

TEST_F(PhysicsKitTest, ARevoluteLimitStopsTheTurnAndAMotorReachesItsSpeed)
{
    m_Scene->SetGravity(Vector3f(0, 0, 0));
    Actor* limited = MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0, 5, 0), true);
    RevoluteJointDesc limit = ToWorld<RevoluteJointDesc>(limited);
    limit.flags = kRevoluteLimitEnabled;
    limit.limit.low.value = -0.5235988f;
    limit.limit.high.value = 0.5235988f;
    ASSERT_NE(nullptr, m_Scene->CreateJoint(limit));
    limited->SetAngularVelocity(Vector3f(3, 0, 0));

    Actor* driven = MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(5, 5, 0), true);
    RevoluteJointDesc motor = ToWorld<RevoluteJointDesc>(driven);
    motor.flags = kRevoluteMotorEnabled;
    motor.motor.velTarget = 2.0f;
    motor.motor.maxForce = 100.0f;
    Joint* motorJoint = m_Scene->CreateJoint(motor);
    ASSERT_NE(nullptr, motorJoint);
    EXPECT_EQ(kJointSimulating, motorJoint->GetState());
    Run(100);
    EXPECT_NEAR(0.5235988f, AngleAbout(*limited, Vector3f(1, 0, 0)), 0.02f);
    EXPECT_NEAR(2.0f, driven->GetAngularVelocity().x, 1e-2f) << "turning positively about the joint's axis";
    EXPECT_NEAR(0.0f, driven->GetAngularVelocity().y, 1e-3f);
    EXPECT_NEAR(5.0f, driven->GetGlobalPose().position.y, 1e-3f) << "the anchor holds";
    EXPECT_EQ(2, m_Scene->GetJointCount());
}

// The game's plane joint: z, twist (x) and swing 1 (y) locked, in world
// axes. A body pushed out of the plane and spun about every axis keeps its
// z and turns about z only.
TEST_F(PhysicsKitTest, AD6JointWithZAndTwoAnglesLockedKeepsABodyInItsPlane)
{
    Actor* body = MakeActor({Sphere(0.5f)}, Vector3f(1, 3, 0), true);
    D6JointDesc desc = ToWorld<D6JointDesc>(body);
    desc.zMotion = kMotionLocked;
    desc.twistMotion = kMotionLocked;
    desc.swing1Motion = kMotionLocked;
    ASSERT_NE(nullptr, m_Scene->CreateJoint(desc));
    body->SetAngularDamping(0.0f);
    body->SetLinearVelocity(Vector3f(1, 2, 5));
    body->SetAngularVelocity(Vector3f(4, 4, 4));
    Run(50);
    Pose pose = body->GetGlobalPose();
    EXPECT_NEAR(0.0f, pose.position.z, 1e-3f);
    EXPECT_LT(pose.position.y, 3.0f) << "it falls freely within the plane";
    EXPECT_GT(pose.position.x, 1.5f);
    Vector3f spin = body->GetAngularVelocity();
    EXPECT_NEAR(0.0f, spin.x, 1e-3f);
    EXPECT_NEAR(0.0f, spin.y, 1e-3f);
    EXPECT_NEAR(4.0f, spin.z, 0.1f);
    EXPECT_NEAR(0.0f, RotateVectorByQuat(pose.rotation, Vector3f(0, 0, 1)).x, 1e-3f) << "z stays z";
}

// A limit of 0.5 along x holds a pushed body there, also after the limit
// was soft and is hard again; a free axis does not hold it.
TEST_F(PhysicsKitTest, ALinearLimitHoldsAPushedBodyAtItsDistance)
{
    m_Scene->SetGravity(Vector3f(0, 0, 0));
    Actor* limited = MakeActor({Sphere(0.25f)}, Vector3f(0, 0, 0), true);
    D6JointDesc desc = ToWorld<D6JointDesc>(limited);
    desc.xMotion = kMotionLimited;
    desc.linearLimit = {0.5f, 0.0f, 20.0f, 1.0f};
    Joint* joint = m_Scene->CreateJoint(desc);
    ASSERT_NE(nullptr, joint);
    desc.linearLimit.spring = desc.linearLimit.damping = 0.0f;
    joint->LoadFromDesc(desc);
    Actor* free = MakeActor({Sphere(0.25f)}, Vector3f(0, 3, 0), true);
    ASSERT_NE(nullptr, m_Scene->CreateJoint(ToWorld<D6JointDesc>(free)));
    limited->SetLinearVelocity(Vector3f(5, 0, 0));
    free->SetLinearVelocity(Vector3f(5, 0, 0));
    Run(40);
    EXPECT_NEAR(0.5f, limited->GetGlobalPose().position.x, 0.01f);
    EXPECT_NEAR(4.0f, free->GetGlobalPose().position.x, 1e-3f);
    limited->SetLinearVelocity(Vector3f(-5, 0, 0));
    Run(40);
    EXPECT_NEAR(-0.5f, limited->GetGlobalPose().position.x, 0.01f) << "a box: the limit holds both ways";
}

// Locking z on a sleeping body's joint takes hold at once: loading a
// descriptor wakes both bodies.
TEST_F(PhysicsKitTest, LoadingADescriptorWakesTheBodiesAndTakesHoldAtOnce)
{
    m_Scene->SetGravity(Vector3f(0, 0, 0));
    Actor* body = MakeActor({Sphere(0.5f)}, Vector3f(0, 0, 2), true);
    D6JointDesc desc = ToWorld<D6JointDesc>(body);
    desc.localAnchor[1] = Vector3f(0, 0, 0);
    Joint* joint = m_Scene->CreateJoint(desc);
    ASSERT_NE(nullptr, joint);
    body->PutToSleep();
    Run(2);
    EXPECT_NEAR(2.0f, body->GetGlobalPose().position.z, 1e-5f) << "free motions hold nothing";
    desc.zMotion = kMotionLocked;
    joint->LoadFromDesc(desc);
    EXPECT_FALSE(body->IsSleeping());
    Run(20);
    EXPECT_NEAR(0.0f, body->GetGlobalPose().position.z, 0.05f);
}

// Over its maximum force a joint breaks: the impulse is the force times the
// step; answered true the scene releases it, answered false it stays broken.
// An infinite maximum never breaks.
TEST_F(PhysicsKitTest, AJointOverItsMaximumBreaksOnceAndIsReported)
{
    RecordedBreaks notify;
    m_Scene->SetUserNotify(&notify);
    struct Case
    {
        float maxForce;
        bool answer;
        size_t breaks;
        int jointsLeft;
    };
    for (const Case& c : {Case{100.0f, true, 1u, 0}, Case{100.0f, false, 1u, 1}, Case{FLT_MAX, true, 0u, 1}})
    {
        notify.breaks.clear();
        notify.answer = c.answer;
        Actor* load = MakeActor({Sphere(0.5f)}, Vector3f(0, 5, 0), true);
        load->SetMass(20.0f);
        RevoluteJointDesc desc = ToWorld<RevoluteJointDesc>(load);
        desc.maxForce = c.maxForce;
        Joint* joint = m_Scene->CreateJoint(desc);
        Run(10);
        ASSERT_EQ(c.breaks, notify.breaks.size()) << c.maxForce;
        EXPECT_EQ(c.jointsLeft, m_Scene->GetJointCount());
        if (c.breaks == 1)
        {
            EXPECT_EQ(joint, notify.breaks[0].joint);
            EXPECT_EQ(kJointBroken, notify.breaks[0].state);
            EXPECT_NEAR(20.0f * 9.81f * 0.02f, notify.breaks[0].impulse, 0.05f);
            EXPECT_LT(load->GetGlobalPose().position.y, 4.9f) << "a broken joint holds nothing";
        }
        else
        {
            EXPECT_NEAR(5.0f, load->GetGlobalPose().position.y, 1e-3f);
        }
        if (m_Scene->GetJointCount() == 1)
            m_Scene->ReleaseJoint(joint);
        m_Scene->ReleaseActor(load);
    }
    m_Scene->SetUserNotify(nullptr);
}

// Many joints naming one hub: joints released here and there, spokes and
// then the hub released. Each joint keeps working or stops as its own
// actors say, the count follows, and a handle released already is refused
// with one error, however the joints left.
TEST_F(PhysicsKitTest, JointsOfOneHubLeaveInAnyOrder)
{
    m_Scene->SetGravity(Vector3f(0, -9.81f, 0));
    Actor* hub = MakeActor({Sphere(0.5f)}, Vector3f(0, 10, 0), true);
    hub->RaiseBodyFlag(kBodyKinematic);
    const int count = 40;
    std::vector<Actor*> spokes;
    std::vector<Joint*> joints;
    for (int i = 0; i < count; ++i)
    {
        Actor* spoke = MakeActor({Sphere(0.2f)}, Vector3f(float(i) - 20.0f, 8, 0), true);
        D6JointDesc desc = ToWorld<D6JointDesc>(spoke);
        desc.actors[1] = hub;
        desc.localAnchor[1] = Vector3f(float(i) - 20.0f, -2, 0);
        desc.xMotion = desc.yMotion = desc.zMotion = kMotionLocked;
        spokes.push_back(spoke);
        joints.push_back(m_Scene->CreateJoint(desc));
        ASSERT_NE(nullptr, joints.back());
    }
    // Every third joint released: more than half the list then stands in
    // holes before the spokes go.
    int left = count;
    for (int i = 0; i < count; i += 3, --left)
        m_Scene->ReleaseJoint(joints[i]);
    EXPECT_EQ(left, m_Scene->GetJointCount());
    m_Errors.errors.clear();
    m_Scene->ReleaseJoint(joints[0]);
    EXPECT_EQ(1u, m_Errors.errors.size()) << "released already";
    EXPECT_EQ(left, m_Scene->GetJointCount());
    Run(20);
    for (int i = 1; i < count; i += 3)
        EXPECT_NEAR(8.0f, spokes[i]->GetGlobalPose().position.y, 1e-2f) << "spoke " << i << " hangs from the hub";
    EXPECT_LT(spokes[3]->GetGlobalPose().position.y, 7.9f) << "a spoke whose joint went falls";

    // Every other spoke released: its joint stops, the hub's end stays.
    for (int i = 1; i < count; i += 2)
    {
        m_Scene->ReleaseActor(spokes[i]);
        if (i % 3 != 0)
        {
            EXPECT_EQ(kJointBroken, joints[i]->GetState());
            EXPECT_EQ(nullptr, joints[i]->GetActor(0));
            EXPECT_EQ(hub, joints[i]->GetActor(1));
        }
    }
    EXPECT_EQ(left, m_Scene->GetJointCount()) << "a released actor's joints stay until released";
    EXPECT_EQ(kJointSimulating, joints[2]->GetState());
    m_Scene->ReleaseActor(hub);
    for (int i = 0; i < count; ++i)
    {
        if (i % 3 == 0)
            continue;
        EXPECT_EQ(kJointBroken, joints[i]->GetState()) << i;
        EXPECT_EQ(nullptr, joints[i]->GetActor(1)) << i;
    }
    spokes[2]->SetLinearVelocity(Vector3f(0, -1, 0));
    Run(20);
    EXPECT_LT(spokes[2]->GetGlobalPose().position.y, 7.5f) << "the hub gone, nothing holds its spokes";
    for (int i = count - 1; i >= 0; --i)
    {
        if (i % 3 != 0)
            m_Scene->ReleaseJoint(joints[i]);
    }
    EXPECT_EQ(0, m_Scene->GetJointCount());
    m_Errors.errors.clear();
    m_Scene->ReleaseJoint(joints[2]);
    EXPECT_EQ(1u, m_Errors.errors.size());
    for (int i = 0; i < count; i += 2)
        m_Scene->ReleaseActor(spokes[i]);
}

// Bodies hung from the world are islands of their own, more of them than
// the solver takes in one batch: each island's step finds its own joint.
TEST_F(PhysicsKitTest, BodiesHungFromTheWorldEachHoldInTheirOwnIsland)
{
    m_Scene->SetGravity(Vector3f(0, -9.81f, 0));
    const int count = 300;
    std::vector<Actor*> hung;
    for (int i = 0; i < count; ++i)
    {
        Actor* body = MakeActor({Sphere(0.2f)}, Vector3f(float(i % 20), 5, float(i / 20)), true);
        D6JointDesc desc = ToWorld<D6JointDesc>(body);
        desc.xMotion = desc.yMotion = desc.zMotion = kMotionLocked;
        if (i % 7 != 3)
            ASSERT_NE(nullptr, m_Scene->CreateJoint(desc));
        hung.push_back(body);
    }
    Run(30);
    for (int i = 0; i < count; ++i)
    {
        const float y = hung[i]->GetGlobalPose().position.y;
        if (i % 7 != 3)
            EXPECT_NEAR(5.0f, y, 1e-2f) << "body " << i << " hangs";
        else
            EXPECT_LT(y, 4.0f) << "body " << i << " has no joint and falls";
    }
}

// A released actor's joint stops, unreported, its handle alive; a
// descriptor the kit cannot honour is refused and changes nothing.
TEST_F(PhysicsKitTest, JointRefusalsAndReleasedActors)
{
    RecordedBreaks notify;
    m_Scene->SetUserNotify(&notify);
    Actor* a = MakeActor({Sphere(0.5f)}, Vector3f(0, 5, 0), true);
    Actor* b = MakeActor({Sphere(0.5f)}, Vector3f(0, 3, 0), true);
    D6JointDesc desc = ToWorld<D6JointDesc>(a);
    desc.actors[1] = b;
    desc.localAnchor[1] = Vector3f(0, 2, 0);
    Joint* joint = m_Scene->CreateJoint(desc);
    ASSERT_NE(nullptr, joint);

    const float nan = std::nanf("");
    D6JointDesc motion7 = desc;
    motion7.zMotion = 7;
    D6JointDesc nanFrame = desc;
    nanFrame.localAnchor[0].x = nan;
    D6JointDesc zeroAxis = desc;
    zeroAxis.localAxis[1] = Vector3f(0, 0, 0);
    D6JointDesc sameActor = desc;
    sameActor.actors[1] = a;
    for (const D6JointDesc* bad : {&motion7, &nanFrame, &zeroAxis, &sameActor})
    {
        m_Errors.errors.clear();
        joint->LoadFromDesc(*bad);
        EXPECT_EQ(1u, m_Errors.errors.size());
        EXPECT_EQ(nullptr, m_Scene->CreateJoint(*bad));
        EXPECT_EQ(2u, m_Errors.errors.size());
    }
    D6JointDesc kept;
    joint->SaveToDesc(kept);
    EXPECT_EQ(kMotionFree, kept.zMotion);
    EXPECT_EQ(kJointSimulating, joint->GetState());
    RevoluteJointDesc otherKind;
    m_Errors.errors.clear();
    joint->SaveToDesc(otherKind);
    EXPECT_EQ(1u, m_Errors.errors.size());
    RevoluteJointDesc runaway = ToWorld<RevoluteJointDesc>(a);
    runaway.flags = kRevoluteMotorEnabled;
    EXPECT_EQ(nullptr, m_Scene->CreateJoint(runaway)) << "a motor on with the default target of FLT_MAX";
    EXPECT_EQ(2u, m_Errors.errors.size());

    m_Scene->ReleaseActor(b);
    EXPECT_EQ(kJointBroken, joint->GetState());
    EXPECT_EQ(nullptr, joint->GetActor(1));
    Run(5);
    EXPECT_TRUE(notify.breaks.empty());
    EXPECT_EQ(1, m_Scene->GetJointCount());
    m_Scene->ReleaseJoint(joint);
    EXPECT_EQ(0, m_Scene->GetJointCount());
    m_Scene->ReleaseActor(a);
    m_Scene->SetUserNotify(nullptr);
}

// Jointed bodies pass through each other; the distance joint keeps its
// range; a D6 joint with every motion locked holds the pair as one.
TEST_F(PhysicsKitTest, DistanceAndLockedJointsHoldTheirBodies)
{
    m_Scene->SetGravity(Vector3f(0, 0, 0));
    Actor* hub = MakeActor({Sphere(0.5f)}, Vector3f(0, 0, 0), true);
    Actor* rope = MakeActor({Sphere(0.5f)}, Vector3f(1.5f, 0, 0), true);
    DistanceJointDesc distance;
    distance.actors[0] = rope;
    distance.actors[1] = hub;
    distance.minDistance = 1.0f;
    distance.maxDistance = 2.0f;
    distance.flags = kDistanceMinEnabled | kDistanceMaxEnabled;
    ASSERT_NE(nullptr, m_Scene->CreateJoint(distance));
    hub->SetMass(1000.0f);
    rope->SetLinearVelocity(Vector3f(5, 0, 0));
    Run(30);
    float far = rope->GetGlobalPose().position.x - hub->GetGlobalPose().position.x;
    EXPECT_NEAR(2.0f, far, 0.05f);
    rope->SetLinearVelocity(Vector3f(-20, 0, 0));
    Run(10);
    float near = rope->GetGlobalPose().position.x - hub->GetGlobalPose().position.x;
    EXPECT_NEAR(1.0f, std::fabs(near), 0.1f) << "the spheres overlap without colliding at 1";

    Actor* glued = MakeActor({Sphere(0.5f)}, Vector3f(0, 5, 0), true);
    Actor* other = MakeActor({Sphere(0.5f)}, Vector3f(0.5f, 5, 0), true);
    D6JointDesc locked;
    locked.actors[0] = glued;
    locked.actors[1] = other;
    locked.localAnchor[1] = Vector3f(-0.5f, 0, 0);
    locked.xMotion = locked.yMotion = locked.zMotion = kMotionLocked;
    locked.twistMotion = locked.swing1Motion = locked.swing2Motion = kMotionLocked;
    ASSERT_NE(nullptr, m_Scene->CreateJoint(locked));
    other->SetLinearVelocity(Vector3f(0, 0, 2));
    Run(20);
    Vector3f offset = other->GetGlobalPose().position - glued->GetGlobalPose().position;
    EXPECT_NEAR(0.5f, Magnitude(offset), 1e-2f) << "overlapping, yet no contact pushes them apart";
    Quaternionf a = glued->GetGlobalPose().rotation;
    Quaternionf b = other->GetGlobalPose().rotation;
    EXPECT_NEAR(1.0f, std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1e-4f) << "they turn as one";
    EXPECT_GT(std::fabs(a.y), 0.01f) << "the push off the centre turned the pair";
}

// New bodies, like statics, wait to join the broadphase until it is next
// asked anything, then join in another order: a ray finds one where it was
// moved meanwhile, one released before it joined leaves nothing, and every
// body made in one go meets what it overlaps, moving or static, on the
// first step.
TEST_F(PhysicsKitTest, BodiesWaitingToJoinAreFoundWhereTheyStandAndMeetOnTheFirstStep)
{
    m_Scene->SetGravity(Vector3f(0, 0, 0));
    Actor* moved = MakeActor({Sphere(0.5f)}, Vector3f(0, 0, 0), true);
    moved->SetGlobalPosition(Vector3f(5, 0, 0));
    m_Scene->ReleaseActor(MakeActor({Sphere(0.5f)}, Vector3f(-5, 0, 0), true));
    auto rayDownAt = [&](float x) {
        return m_Scene->RaycastAnyShape(Vector3f(x, 10, 0), Vector3f(0, -1, 0), kAllShapes, ~0u, FLT_MAX);
    };
    EXPECT_TRUE(rayDownAt(5)) << "where it was moved";
    EXPECT_FALSE(rayDownAt(0)) << "where it was made";
    EXPECT_FALSE(rayDownAt(-5)) << "released before it joined";

    // A row of spheres each sunk into a static box, and a row of spheres
    // each overlapping the next one made.
    const int count = 20;
    std::vector<Actor*> sunk, first, second;
    for (int i = 0; i < count; ++i)
    {
        MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(3.0f * i, -0.5f, 10), false);
        sunk.push_back(MakeActor({Sphere(0.5f)}, Vector3f(3.0f * i, 0.3f, 10), true));
        first.push_back(MakeActor({Sphere(0.5f)}, Vector3f(3.0f * i, 0, 20), true));
        second.push_back(MakeActor({Sphere(0.5f)}, Vector3f(3.0f * i + 0.8f, 0, 20), true));
    }
    Run(10);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_GT(sunk[i]->GetGlobalPose().position.y, 0.4f) << "sphere " << i << " pushed out of its box";
        const float gap = second[i]->GetGlobalPose().position.x - first[i]->GetGlobalPose().position.x;
        EXPECT_GT(gap, 0.9f) << "pair " << i << " pushed apart";
    }
}

// Jointed bodies never touch while a joint between them acts: a hub jointed
// twice to one body it overlaps and once to another (free joints, which
// hold nothing) keeps both until the pair's last joint goes; then that pair
// pushes apart, and the other, still jointed, does not.
TEST_F(PhysicsKitTest, JointedBodiesTouchAgainOnceTheirLastJointGoes)
{
    m_Scene->SetGravity(Vector3f(0, 0, 0));
    Actor* hub = MakeActor({Sphere(0.5f)}, Vector3f(0, 0, 0), true);
    Actor* twice = MakeActor({Sphere(0.5f)}, Vector3f(0.5f, 0, 0), true);
    Actor* once = MakeActor({Sphere(0.3f)}, Vector3f(-0.5f, 0, 0), true);
    auto freeJoint = [&](Actor* spoke) {
        D6JointDesc desc;
        desc.actors[0] = spoke;
        desc.actors[1] = hub;
        return m_Scene->CreateJoint(desc);
    };
    Joint* first = freeJoint(twice);
    Joint* second = freeJoint(twice);
    ASSERT_NE(nullptr, freeJoint(once));
    auto gap = [&](Actor* spoke) { return Magnitude(spoke->GetGlobalPose().position - hub->GetGlobalPose().position); };
    Run(5);
    EXPECT_NEAR(0.5f, gap(twice), 1e-4f) << "jointed twice";
    m_Scene->ReleaseJoint(first);
    Run(5);
    EXPECT_NEAR(0.5f, gap(twice), 1e-4f) << "the second joint keeps them apart";
    m_Scene->ReleaseJoint(second);
    Run(10);
    EXPECT_GT(gap(twice), 0.9f) << "no joint left: they push apart";
    EXPECT_LT(gap(once), 0.75f) << "still jointed: overlapping without contact";
}

// Bodies already touching when they are jointed: their contact ends at once
// (the pair found before goes with its contact points), and the other pairs
// of the jointed actor go on pushing.
TEST_F(PhysicsKitTest, AJointBetweenTouchingBodiesEndsTheirContactAndNoOther)
{
    m_Scene->SetGravity(Vector3f(0, 0, 0));
    Actor* post = MakeActor({Sphere(0.5f)}, Vector3f(0, 0, 0), false);
    Actor* jointed = MakeActor({Sphere(0.5f)}, Vector3f(0.5f, 0, 0), true);
    Actor* free = MakeActor({Sphere(0.5f)}, Vector3f(-0.5f, 0, 0), true);
    Run(1);
    for (Actor* body : {jointed, free})
    {
        Pose pose;
        pose.position = Vector3f(body == jointed ? 0.5f : -0.5f, 0, 0);
        body->SetGlobalPose(pose);
        body->SetLinearVelocity(Vector3f(0, 0, 0));
        body->SetAngularVelocity(Vector3f(0, 0, 0));
    }
    D6JointDesc desc;
    desc.actors[0] = jointed;
    desc.actors[1] = post;
    ASSERT_NE(nullptr, m_Scene->CreateJoint(desc));
    Run(10);
    auto gap = [&](Actor* body) { return Magnitude(body->GetGlobalPose().position - post->GetGlobalPose().position); };
    EXPECT_NEAR(0.5f, gap(jointed), 1e-4f) << "jointed: overlapping without contact";
    EXPECT_GT(gap(free), 0.9f) << "not jointed: pushed out";
}

// ---- Wheels ---------------------------------------------------------------------------------------------

TEST(TireFunctionTest, RisesToTheExtremumThenEasesToTheAsymptote)
{
    const TireFunctionDesc function{1.0f, 4.0f, 3.0f, 2.0f, 10.0f};
    const float table[][2] = {{0.0f, 0.0f}, {0.5f, 20.0f}, {1.0f, 40.0f}, {2.0f, 30.0f}, {3.0f, 20.0f}, {9.0f, 20.0f}};
    for (const auto& row : table)
        EXPECT_FLOAT_EQ(row[1], function.Evaluate(row[0])) << "slip " << row[0];
    EXPECT_TRUE(function.IsValid());
    const TireFunctionDesc invalid[] = {{0.0f, 4.0f, 3.0f, 2.0f, 1.0f},
                                        {3.0f, 4.0f, 3.0f, 2.0f, 1.0f},
                                        {1.0f, 0.0f, 3.0f, 2.0f, 1.0f},
                                        {1.0f, 4.0f, 3.0f, -2.0f, 1.0f},
                                        {1.0f, 4.0f, 3.0f, 2.0f, -1.0f}};
    for (const TireFunctionDesc& bad : invalid)
        EXPECT_FALSE(bad.IsValid()) << bad.extremumSlip << " " << bad.extremumValue << " " << bad.asymptoteValue;
}

// A 1 kg box on four wheels, each sprung at 100 N/m: every wheel carries a
// quarter of the weight, so each spring is compressed by 2.45 cm. The wheels
// hang from the box's middle, wide apart, so that it slides rather than tips.
TEST_F(PhysicsKitTest, ACarRestsOnItsSuspensionAndItsTiresGripSideways)
{
    MakeFloor();
    std::vector<ShapeDesc> shapes = {Box(Vector3f(1.0f, 0.25f, 1.0f))};
    for (float x : {-1.0f, 1.0f})
        for (float z : {-0.8f, 0.8f})
            shapes.push_back(Wheel(Vector3f(x, 0.0f, z)));
    Actor* car = MakeActor(shapes, Vector3f(0, 1, 0), true);
    ASSERT_NE(nullptr, car);
    Run(150);
    const float compression = 9.81f / 4.0f / 100.0f;
    EXPECT_NEAR(0.5f - compression, car->GetGlobalPose().position.y, 0.01f);
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(car->GetShape(i)->GetWheelContact()) << i;

    // Sideways the tires hold; forwards the wheels roll, spinning up.
    car->SetLinearVelocity(Vector3f(3, 0, 3));
    Run(50);
    const Vector3f velocity = car->GetLinearVelocity();
    const Quaternionf heading = car->GetGlobalPose().rotation;
    const float sideways = Dot(velocity, RotateVectorByQuat(heading, Vector3f(1, 0, 0)));
    const float forwards = Dot(velocity, RotateVectorByQuat(heading, Vector3f(0, 0, 1)));
    EXPECT_NEAR(0.0f, sideways, 0.02f);
    EXPECT_GT(forwards, 2.2f) << "the spin took little of the speed";
    EXPECT_NEAR(forwards, car->GetShape(1)->GetWheelSpin() * 0.3f, 0.1f) << "rolling, all but without slip";
    EXPECT_NEAR(0.5f - compression, car->GetGlobalPose().position.y, 0.01f) << "still on its wheels";
    EXPECT_TRUE(m_Errors.errors.empty()) << m_Errors.errors.front();
}

TEST_F(PhysicsKitTest, WheelRefusals)
{
    Actor* wall = MakeFloor();
    EXPECT_EQ(nullptr, wall->CreateShape(Wheel(Vector3f(0, 0, 0)))) << "a wheel needs a body";
    EXPECT_EQ(nullptr, MakeActor({Wheel(Vector3f(0, 0, 0))}, Vector3f(0, 0, 0), false));
    const struct
    {
        const char* what;
        std::function<void(ShapeDesc&)> spoil;
    } descriptors[] = {
        {"radius 0", [](ShapeDesc& desc) { desc.radius = 0.0f; }},
        {"negative travel", [](ShapeDesc& desc) { desc.suspensionTravel = -0.1f; }},
        {"negative spring", [](ShapeDesc& desc) { desc.suspension.spring = -1.0f; }},
        {"negative damper", [](ShapeDesc& desc) { desc.suspension.damper = -1.0f; }},
        {"inverse mass 0", [](ShapeDesc& desc) { desc.inverseWheelMass = 0.0f; }},
        {"extremum past the asymptote", [](ShapeDesc& desc) { desc.lateralTireForceFunction.extremumSlip = 5.0f; }},
        {"no extremum value", [](ShapeDesc& desc) { desc.longitudalTireForceFunction.extremumValue = 0.0f; }},
    };
    Actor* body = MakeActor({Sphere(0.5f)}, Vector3f(0, 5, 0), true);
    for (const auto& testCase : descriptors)
    {
        ShapeDesc desc = Wheel(Vector3f(0, 0, 0));
        testCase.spoil(desc);
        EXPECT_FALSE(desc.IsValid()) << testCase.what;
        EXPECT_EQ(nullptr, body->CreateShape(desc)) << testCase.what;
    }

    Shape* wheel = body->CreateShape(Wheel(Vector3f(0, 0, 0)));
    ASSERT_NE(nullptr, wheel);
    Shape* sphere = body->GetShape(0);
    m_Errors.errors.clear();
    sphere->SetSuspensionTravel(1.0f);
    wheel->SetSuspensionTravel(-1.0f);
    wheel->SetInverseWheelMass(0.0f);
    wheel->SetSuspension(SpringDesc{-1.0f, 0.0f, 0.0f});
    wheel->SetLateralTireForceFunction(TireFunctionDesc{2.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(5u, m_Errors.errors.size());
    EXPECT_FLOAT_EQ(0.2f, wheel->GetSuspensionTravel());
    EXPECT_FLOAT_EQ(20.0f, wheel->GetInverseWheelMass());
    EXPECT_FLOAT_EQ(100.0f, wheel->GetSuspension().spring);
    EXPECT_FLOAT_EQ(1.0f, wheel->GetLateralTireForceFunction().extremumSlip);
    wheel->SetRadius(0.6f);
    EXPECT_FLOAT_EQ(0.6f, wheel->GetRadius());
}

// A controller's hit report may release what it touched (the move's later
// records naming it are skipped), not the controller, its actor, its capsule
// or its scene: those are refused with an error each, and the moves go on
// over live objects (the sanitizer build checks that nothing freed is read).
TEST_F(PhysicsKitTest, AControllersHitReportReleasesWhatItTouchedButNotWhatTheMoveUses)
{
    struct Releaser final : ControllerHitReport
    {
        std::function<void(const ControllerShapeHit&)> act;
        int hits = 0;
        int OnShapeHit(const ControllerShapeHit& hit) override
        {
            ++hits;
            act(hit);
            return 0;
        }
        int OnControllerHit(Controller&, Controller&) override { return 0; }
    } report;
    MakeFloor();
    Actor* crate = MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(1.5f, 0.5f, 0), false);
    ControllerManager* manager = ControllerManager::Create();
    CapsuleControllerDesc desc;
    desc.position.y = 1.1; // resting its skin above the floor
    desc.radius = 0.5f;
    desc.height = 1.0f;
    desc.callback = &report;
    Controller* controller = manager->CreateController(m_Scene, desc);
    ASSERT_NE(nullptr, controller);
    const struct
    {
        const char* what;
        std::function<void()> act;
    } refused[] = {
        {"its actor", [&] { m_Scene->ReleaseActor(controller->GetActor()); }},
        {"its capsule", [&] { controller->GetActor()->ReleaseShape(controller->GetActor()->GetShape(0)); }},
        {"the controller", [&] { manager->ReleaseController(controller); }},
        {"the manager", [&] { manager->Release(); }},
        {"its scene", [&] { m_Sdk->ReleaseScene(m_Scene); }},
    };
    for (const auto& testCase : refused)
    {
        m_Errors.errors.clear();
        report.act = [&](const ControllerShapeHit&) { testCase.act(); };
        report.hits = 0;
        controller->Move(Vector3f(0.1f, -0.2f, 0), ~0u, 0.0f);
        EXPECT_GT(report.hits, 0) << testCase.what;
        EXPECT_EQ(size_t(report.hits), m_Errors.errors.size()) << testCase.what;
        EXPECT_EQ(1, manager->GetControllerCount()) << testCase.what;
        EXPECT_EQ(1, controller->GetActor()->GetShapeCount()) << testCase.what;
    }
    // Walking into the crate, the report releases it: the floor's records
    // after it are still told, none names the crate again.
    Shape* crateShape = crate->GetShape(0);
    bool released = false;
    int crateHits = 0;
    report.act = [&](const ControllerShapeHit& hit) {
        if (hit.shape != crateShape)
            return;
        ++crateHits;
        if (!released)
            m_Scene->ReleaseActor(crate);
        released = true;
    };
    m_Errors.errors.clear();
    for (int i = 0; i < 10; ++i)
        controller->Move(Vector3f(0.1f, -0.2f, 0), ~0u, 0.0f);
    EXPECT_TRUE(released);
    EXPECT_EQ(1, crateHits);
    EXPECT_TRUE(m_Errors.errors.empty());
    const ExtendedVec3 end = controller->GetPosition();
    EXPECT_TRUE(std::isfinite(end.x) && std::isfinite(end.y));
    EXPECT_GT(end.x, 0.9) << "on past where the crate stood";
    manager->Release();
    EXPECT_EQ(1, m_Scene->GetActorCount()) << "the floor";
}

// A hit report that moves its controller again, then releases it: the
// nested move ends first, and the outer one still runs, so the release is
// refused (once for each report that tries) and the outer move ends over a
// live controller (the sanitizer build checks it).
TEST_F(PhysicsKitTest, AReportThatMovesItsControllerAgainStillCannotReleaseIt)
{
    struct MovesAgainThenReleases final : ControllerHitReport
    {
        ControllerManager* manager = nullptr;
        Controller* controller = nullptr;
        int depth = 0;
        int hits = 0;
        int OnShapeHit(const ControllerShapeHit&) override
        {
            ++hits;
            if (depth++ == 0)
                controller->Move(Vector3f(0.05f, -0.1f, 0), ~0u, 0.0f);
            --depth;
            manager->ReleaseController(controller);
            return 0;
        }
        int OnControllerHit(Controller&, Controller&) override { return 0; }
    } report;
    MakeFloor();
    ControllerManager* manager = ControllerManager::Create();
    CapsuleControllerDesc desc;
    desc.position.y = 1.1;
    desc.radius = 0.5f;
    desc.height = 1.0f;
    desc.callback = &report;
    Controller* controller = manager->CreateController(m_Scene, desc);
    ASSERT_NE(nullptr, controller);
    report.manager = manager;
    report.controller = controller;
    m_Errors.errors.clear();
    controller->Move(Vector3f(0.1f, -0.2f, 0), ~0u, 0.0f);
    EXPECT_GT(report.hits, 0);
    EXPECT_EQ(size_t(report.hits), m_Errors.errors.size());
    ASSERT_EQ(1, manager->GetControllerCount());
    EXPECT_TRUE(std::isfinite(controller->GetPosition().x));
    m_Errors.errors.clear();
    manager->ReleaseController(controller);
    EXPECT_EQ(0, manager->GetControllerCount()) << "released once no move runs";
    EXPECT_TRUE(m_Errors.errors.empty());
    manager->Release();
}

// Controllers released one by one (a level change destroying many): each
// release costs one place of the manager's list in any order, the rest
// still move and update, and another manager's release is refused.
TEST_F(PhysicsKitTest, ControllersReleasedInAnyOrderEachCostOnePlace)
{
    constexpr int kCount = 64;
    const struct
    {
        const char* order;
        std::function<int(int)> nth; // the nth controller released
    } orders[] = {
        {"made", [](int n) { return n; }},
        {"reversed", [](int n) { return kCount - 1 - n; }},
        {"scattered", [](int n) { return n * 37 % kCount; }},
    };
    for (const auto& testCase : orders)
    {
        ControllerManager* manager = ControllerManager::Create();
        ControllerManager* other = ControllerManager::Create();
        std::vector<Controller*> controllers;
        for (int index = 0; index < kCount; ++index)
        {
            CapsuleControllerDesc desc;
            desc.position.x = 2.0 * index;
            desc.position.y = 1.1;
            desc.radius = 0.5f;
            desc.height = 1.0f;
            controllers.push_back(manager->CreateController(m_Scene, desc));
            ASSERT_NE(nullptr, controllers.back());
        }
        m_Errors.errors.clear();
        other->ReleaseController(controllers[0]);
        EXPECT_EQ(1u, m_Errors.errors.size()) << testCase.order << ": not the other manager's";
        EXPECT_EQ(kCount, manager->GetControllerCount()) << testCase.order;

        std::set<int> released;
        for (int n = 0; n < kCount / 2; ++n)
        {
            released.insert(testCase.nth(n));
            manager->ReleaseController(controllers[testCase.nth(n)]);
        }
        EXPECT_EQ(kCount / 2, manager->GetReleaseWork()) << testCase.order;
        ASSERT_EQ(kCount / 2, manager->GetControllerCount()) << testCase.order;
        int stale = 0;
        for (int index = 0; index < kCount; ++index)
        {
            if (released.count(index) == 0)
            {
                controllers[index]->SetPosition(ExtendedVec3{2.0 * index, 5.0, 0.0});
                stale += controllers[index]->GetFilteredPosition().y == 5.0 ? 1 : 0;
            }
        }
        manager->UpdateControllers();
        for (int index = 0; index < kCount; ++index)
            stale += released.count(index) == 0 && controllers[index]->GetFilteredPosition().y != 5.0 ? 1 : 0;
        EXPECT_EQ(0, stale) << testCase.order << ": each left is updated";
        manager->Release();
        other->Release();
        EXPECT_EQ(0, m_Scene->GetActorCount()) << testCase.order;
        EXPECT_EQ(1u, m_Errors.errors.size()) << testCase.order << ": nothing else refused";
    }
}

// Bodies of no collider (a stored game object listing many rigid bodies)
// falling together at one place meet nothing, so the broadphase searches
// nothing for them, however many; one that gains a collider at run time
// (its only one at its centre, or one off it) lands on the floor, and once
// it loses it falls through again.
TEST_F(PhysicsKitTest, BodiesOfNoColliderCostTheBroadphaseNothingUntilTheyGainOne)
{
    MakeFloor();
    std::vector<Actor*> bare;
    for (int i = 0; i < 200; ++i)
        bare.push_back(MakeActor({}, Vector3f(0, 2, 0), true));
    Run(1);
    const int64_t before = m_Scene->GetBroadphaseWork();
    Run(5);
    EXPECT_EQ(0, m_Scene->GetBroadphaseWork() - before) << "200 bodies of no collider at one place";

    const Vector3f offsets[] = {Vector3f(0, 0, 0), Vector3f(0.3f, 0, 0)};
    std::vector<Shape*> gained;
    for (int i = 0; i < 2; ++i)
    {
        bare[i]->SetGlobalPosition(Vector3f(3.0f * float(i + 1), 2, 0));
        bare[i]->SetLinearVelocity(Vector3f(0, 0, 0));
        gained.push_back(bare[i]->CreateShape(Sphere(0.5f, offsets[i])));
        ASSERT_NE(nullptr, gained.back());
    }
    Run(100);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(0.5f, bare[i]->GetGlobalPose().position.y, 0.05f) << "gained a sphere at offset " << i;
    EXPECT_LT(bare[2]->GetGlobalPose().position.y, -1.0f) << "still of no collider";

    for (int i = 0; i < 2; ++i)
    {
        bare[i]->ReleaseShape(gained[i]);
        bare[i]->WakeUp(0.4f); // a resting body losing its collider is not woken by it
    }
    const int64_t beforeLoss = m_Scene->GetBroadphaseWork();
    Run(50);
    for (int i = 0; i < 2; ++i)
        EXPECT_LT(bare[i]->GetGlobalPose().position.y, -1.0f) << "lost its sphere at offset " << i;
    EXPECT_EQ(0, m_Scene->GetBroadphaseWork() - beforeLoss) << "all 200 of no collider again";
    EXPECT_TRUE(m_Errors.errors.empty());
}

// Springs, targets and forces past what the kit's floats carry are refused
// with one error each and change nothing; a heavy body takes forces that
// move it; the scene stays finite through steps that follow.
TEST_F(PhysicsKitTest, HostileSpringsAndForcesGiveOneErrorAndFinitePoses)
{
    MakeFloor();
    Actor* car = MakeActor({Box(Vector3f(1, 0.2f, 1))}, Vector3f(0, 1, 0), true);
    Shape* wheel = car->CreateShape(Wheel(Vector3f(0, -0.3f, 0)));
    ASSERT_NE(nullptr, wheel);
    Actor* hinged = MakeActor({Sphere(0.5f)}, Vector3f(3, 2, 0), true);
    Actor* heavy = MakeActor({Sphere(0.5f)}, Vector3f(-3, 0.5f, 0), true);
    heavy->SetMass(kMaxBodyMass);
    auto hinge = [&](float target) {
        RevoluteJointDesc desc = ToWorld<RevoluteJointDesc>(hinged);
        desc.flags = kRevoluteSpringEnabled;
        desc.spring = SpringDesc{10.0f, 1.0f, target};
        return m_Scene->CreateJoint(desc);
    };
    auto drive = [&](float spring) {
        D6JointDesc desc = ToWorld<D6JointDesc>(hinged);
        desc.twistDrive.driveType = kDrivePosition;
        desc.twistDrive.spring = spring;
        return m_Scene->CreateJoint(desc);
    };
    auto wheelWith = [&](const SpringDesc& suspension) {
        ShapeDesc desc = Wheel(Vector3f(0.5f, -0.3f, 0));
        desc.suspension = suspension;
        return car->CreateShape(desc);
    };
    const struct
    {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"suspension damper FLT_MAX", [&] { wheel->SetSuspension(SpringDesc{100.0f, FLT_MAX, 0.0f}); }},
        {"suspension target -FLT_MAX", [&] { wheel->SetSuspension(SpringDesc{100.0f, 1.0f, -FLT_MAX}); }},
        {"a wheel made with damper FLT_MAX", [&] { EXPECT_EQ(nullptr, wheelWith(SpringDesc{100.0f, FLT_MAX, 0.0f})); }},
        {"a wheel made with target -FLT_MAX", [&] { EXPECT_EQ(nullptr, wheelWith(SpringDesc{1.0f, 1.0f, -FLT_MAX})); }},
        {"hinge spring target 1e38", [&] { EXPECT_EQ(nullptr, hinge(1e38f)); }},
        {"hinge spring target -1e38", [&] { EXPECT_EQ(nullptr, hinge(-1e38f)); }},
        {"drive spring FLT_MAX", [&] { EXPECT_EQ(nullptr, drive(FLT_MAX)); }},
        {"force past the heavy body's limit", [&] { heavy->AddForce(Vector3f(0, 1e26f, 0), 0); }},
        {"velocity change of 1e20 on the heavy body", [&] { heavy->AddForce(Vector3f(0, 1e20f, 0), 2); }},
        {"force past a light body's limit", [&] { hinged->AddForce(Vector3f(0, 1e11f, 0), 0); }},
    };
    for (const auto& testCase : cases)
    {
        m_Errors.errors.clear();
        testCase.act();
        EXPECT_EQ(1u, m_Errors.errors.size()) << testCase.what;
    }
    EXPECT_FLOAT_EQ(100.0f, wheel->GetSuspension().spring);
    EXPECT_EQ(2, car->GetShapeCount());
    EXPECT_EQ(0, m_Scene->GetJointCount());
    ASSERT_NE(nullptr, hinge(0.5f));
    m_Errors.errors.clear();
    // 1e20 N lifts 1e15 kg at 1e5 m/s^2: a force this body needs to move at all.
    heavy->AddForce(Vector3f(0, 1e20f, 0), 0);
    EXPECT_TRUE(m_Errors.errors.empty());
    Run(1);
    EXPECT_GT(heavy->GetLinearVelocity().y, 100.0f);
    Run(20);
    for (Actor* actor : {car, hinged, heavy})
    {
        const Pose pose = actor->GetGlobalPose();
        const Vector3f speed = actor->GetLinearVelocity();
        for (float value : {pose.position.x, pose.position.y, pose.position.z, pose.rotation.w, speed.x, speed.y})
            EXPECT_TRUE(std::isfinite(value));
    }
    m_Errors.errors.clear();
    m_Scene->Simulate(kMaxTimeStep * 2.0f);
    ASSERT_EQ(1u, m_Errors.errors.size());
    EXPECT_NE(std::string::npos, m_Errors.errors[0].find("at most 100 s")) << m_Errors.errors[0];
}

// Every two bodies piled at one point overlap: their pairs, each with its
// contacts, would be the square of their count. A body whose search meets
// more than a pile's count of others holds only its share of pairs, past
// which new pairs are refused with one error, while a packed lattice of
// boxes touching all their neighbours, a crib of planks each lying across
// the 28 below and the 28 above it, and the same bodies apart are held whole.
TEST_F(PhysicsKitTest, PairsOfAPileAreRefusedWithOneErrorAndRestingStacksAreHeldWhole)
{
    auto lattice = [this](int side, float spacing) {
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y)
                for (int z = 0; z < side; ++z)
                    ASSERT_NE(nullptr, MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f))},
                                                 Vector3f(float(x), float(y), float(z)) * spacing, true));
    };
    struct Case
    {
        const char* name;
        std::function<void()> build;
        size_t errors;
    } cases[] = {
        {"piled at one point", [&] { lattice(6, 0.0f); }, 1}, // 216 bodies, 23,220 pairs
        {"a packed lattice", [&] { lattice(10, 0.99f); }, 0}, // 1,000 boxes touching 26 neighbours
        {"apart", [&] { lattice(6, 3.0f); }, 0},
        {"a crib of 420 planks", [&] { MakeCrib(15); }, 0},
        {"a crib of 840 planks", [&] { MakeCrib(30); }, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ReplaceScene();
        m_Errors.errors.clear();
        test.build();
        Run(2);
        EXPECT_EQ(test.errors, CountPileRefusals());
    }
}

// The planks of a crib rest on each other: every layer stays above the one
// below (a plank whose contacts were refused falls through it).
TEST_F(PhysicsKitTest, ACribOfPlanksStandsOnItsContacts)
{
    const std::vector<Actor*> planks = MakeCrib(30);
    Run(20);
    EXPECT_EQ(0u, CountPileRefusals());
    std::vector<float> lowest(planks.size() / kCribPlanksPerLayer, FLT_MAX);
    std::vector<float> highest(lowest.size(), -FLT_MAX);
    for (size_t index = 0; index < planks.size(); ++index)
    {
        const float height = planks[index]->GetGlobalPose().position.y;
        const size_t layer = index / kCribPlanksPerLayer;
        lowest[layer] = std::min(lowest[layer], height);
        highest[layer] = std::max(highest[layer], height);
    }
    for (size_t layer = 1; layer < lowest.size(); ++layer)
        EXPECT_GT(lowest[layer], highest[layer - 1]) << "layer " << layer;
}

// A pile's share is each body's own: a pile in one corner refuses the
// contacts of no body elsewhere, and costs the broadphase in proportion to
// its bodies (three times the bodies, some three times the work, not nine;
// both are piles well past a pile's count, one of 300 comes apart at once).
TEST_F(PhysicsKitTest, APileCostsInProportionToItsBodiesAndRefusesNothingElsewhere)
{
    auto pileWork = [this](int bodies) {
        ReplaceScene();
        MakeFloor();
        for (int index = 0; index < bodies; ++index)
            MakeActor({Sphere(0.5f)}, Vector3f(-8.0f, 0.5f, -8.0f), true);
        Actor* box = MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(5.0f, 0.5f, 5.0f), true);
        const int64_t before = m_Scene->GetBroadphaseWork();
        Run(30);
        EXPECT_NEAR(0.5f, box->GetGlobalPose().position.y, 0.05f) << bodies << " bodies: the box rests on the floor";
        return m_Scene->GetBroadphaseWork() - before;
    };
    m_Errors.errors.clear();
    const int64_t small = pileWork(1000);
    const int64_t large = pileWork(3000);
    EXPECT_EQ(2u, CountPileRefusals()) << "one a scene";
    EXPECT_LT(large, small * 5) << small << " then " << large;
}

// A body of a pile that has found its share of pairs searches again for a
// few dozen leaves a step, about what a body with a few contacts meets; a
// search cut only at the pile's count meets some hundred a step.
TEST_F(PhysicsKitTest, APileMemberSearchesAboutAsFarAsABodyWithAFewContacts)
{
    MakeFloor();
    const int bodies = 1000;
    for (int index = 0; index < bodies; ++index)
        MakeActor({Sphere(0.5f)}, Vector3f(0.0f, 0.5f, 0.0f), true);
    Run(5);
    const int64_t before = m_Scene->GetBroadphaseWork();
    const int steps = 20;
    Run(steps);
    const int64_t perBodyAStep = (m_Scene->GetBroadphaseWork() - before) / (bodies * steps);
    EXPECT_LT(perBodyAStep, 32);
    EXPECT_EQ(1u, CountPileRefusals());
}

// Leaves a search meets but may not pair with (the filter keeps them apart)
// count toward its cut as pile members do: a ball falling through statics
// piled at one point in a group it ignores costs the same with ten times the
// statics, where an uncut walk meets them all at each step.
TEST_F(PhysicsKitTest, StaticsABodyIgnoresCostItsSearchNoMoreThanAPile)
{
    auto fallWork = [this](int statics) {
        ReplaceScene();
        m_Scene->SetGroupCollisionFlag(1, 2, false);
        for (int index = 0; index < statics; ++index)
            MakeActor({Box(Vector3f(1, 1, 1), Vector3f(0, 0, 0), 2)}, Vector3f(0, 0, 0), false);
        Actor* ball = MakeActor({Sphere(0.25f, Vector3f(0, 0, 0), 1)}, Vector3f(0, 1, 0), true);
        const int64_t before = m_Scene->GetBroadphaseWork();
        Run(30);
        EXPECT_LT(ball->GetGlobalPose().position.y, 0.0f) << "it falls through what it ignores";
        return m_Scene->GetBroadphaseWork() - before;
    };
    const int64_t small = fallWork(500);
    const int64_t large = fallWork(5000);
    EXPECT_LT(large, small * 2) << small << " then " << large;
}

// Character controllers spawned at one point, each moved every step: each
// sweep and probe starts inside the pile, and a walk handing on every
// member (each a cast with a penetration depth) cost the square of their
// count. A query meets a pile's share and skips the capsules it starts
// inside of; the floor is still met, so each stands and walks, and
// controllers apart see no change.
TEST_F(PhysicsKitTest, ControllersPiledAtOnePointEachMoveAtACostInProportion)
{
    auto moveWork = [this](int count, double spacing) {
        ReplaceScene();
        m_Errors.errors.clear();
        MakeActor({Box(Vector3f(500, 0.5f, 10))}, Vector3f(0, -0.5f, 0), false);
        ControllerManager* manager = ControllerManager::Create();
        std::vector<Controller*> controllers;
        for (int index = 0; index < count; ++index)
        {
            CapsuleControllerDesc desc;
            desc.position.x = spacing * index;
            desc.position.y = 1.1;
            desc.radius = 0.5f;
            desc.height = 1.0f;
            controllers.push_back(manager->CreateController(m_Scene, desc));
        }
        Run(1);
        const int64_t before = m_Scene->GetQueryWork();
        for (int step = 0; step < 5; ++step)
        {
            for (Controller* controller : controllers)
                controller->Move(Vector3f(0.05f, -0.01f, 0.0f), ~0u, 0.0f);
            manager->UpdateControllers();
            Run(1);
        }
        const int64_t work = m_Scene->GetQueryWork() - before;
        int misplaced = 0;
        for (int index = 0; index < count; ++index)
        {
            const ExtendedVec3 at = controllers[index]->GetPosition();
            misplaced += std::fabs(at.x - (spacing * index + 0.25)) > 0.01 || at.y < 0.99 || at.y > 1.11 ? 1 : 0;
        }
        EXPECT_EQ(0, misplaced) << count << " controllers " << spacing << " apart: each walks 0.25 on the floor";
        manager->Release();
        return work;
    };
    const int64_t apart = moveWork(200, 2.0);
    EXPECT_EQ(0u, m_Errors.Count("Physics query budget exceeded"));
    // Past what a sweep may ask (128 capsules skipped unhanded) and a pile's
    // count besides.
    const int64_t piled = moveWork(400, 0.0);
    EXPECT_EQ(1u, m_Errors.Count("Physics query budget exceeded")) << "one a scene";
    const int64_t twice = moveWork(800, 0.0);
    EXPECT_LT(twice, piled * 5 / 2) << apart << " apart, " << piled << " piled, then " << twice;
}

// A ray cast from inside a pile's bounds but outside its spheres (a
// script's ray, a wheel's) meets a pile's share of it whatever its count,
// and still the ground past it. One from their centre passes them all
// unasked: a ray never hits a sphere it starts in.
// A capsule controller standing at (x, y, 0).
CapsuleControllerDesc CapsuleAt(double x, double y, float radius, float height)
{
    CapsuleControllerDesc desc;
    desc.position = ExtendedVec3{x, y, 0.0};
    desc.radius = radius;
    desc.height = height;
    return desc;
}

TEST_F(PhysicsKitTest, ARayFromInsideAPileMeetsAShareOfItAndTheGroundBeyond)
{
    auto rayWork = [this](int piled, const Vector3f& from, size_t cuts) {
        ReplaceScene();
        m_Errors.errors.clear();
        MakeFloor();
        for (int index = 0; index < piled; ++index)
            MakeActor({Sphere(0.5f, Vector3f(0, 0, 0), 1)}, Vector3f(0, 2, 0), true);
        const int64_t before = m_Scene->GetQueryWork();
        RaycastHit hit;
        EXPECT_TRUE(m_Scene->RaycastClosestShape(from, Vector3f(0, -1, 0), kAllShapes, (1u << 0) | (1u << 1), 10.0f,
                                                 hit));
        EXPECT_NEAR(2.0f, hit.distance, 0.001f) << piled << ": the floor under the pile";
        EXPECT_EQ(cuts, m_Errors.Count("Physics query budget exceeded"));
        return m_Scene->GetQueryWork() - before;
    };
    // 0.64 from the spheres' centre, within their bounds.
    const Vector3f besideSpheres(0.45f, 2, 0.45f);
    const int64_t small = rayWork(300, besideSpheres, 1);
    const int64_t large = rayWork(3000, besideSpheres, 1);
    EXPECT_EQ(small, large);
    EXPECT_LE(large, 130);
    EXPECT_EQ(1, rayWork(3000, Vector3f(0, 2, 0), 0)) << "from inside the spheres: the floor alone";
}

// A query from inside bodies of many colliders at one point: a body is one
// object on the path, never cut by its own colliders, and a few such bodies
// are met whole; many bodies at one point are a pile, cut with one error.
// Either way what lies beyond is still met (a ray from inside all their
// colliders passes them unasked), and a controller's sweep leaves what it
// starts in.
TEST_F(PhysicsKitTest, AQueryFromInsideABodyOfManyCollidersAtOnePointMeetsAShareOfIt)
{
    struct Case
    {
        const char* name;
        int bodies, childrenEach;
        bool apart;
        size_t cuts;
    };
    const Case cases[] = {
        {"one body of 300 at one point", 1, 300, false, 0},
        {"three bodies of 50 at one point", 3, 50, false, 0},
        {"150 bodies of 2 at one point", 150, 2, false, 1},
        {"one body of 100 at one point", 1, 100, false, 0},
        {"one body of 300 apart", 1, 300, true, 0},
    };
    for (const Case& test : cases)
    {
        ReplaceScene();
        m_Errors.errors.clear();
        MakeFloor();
        for (int body = 0; body < test.bodies; ++body)
        {
            std::vector<ShapeDesc> children;
            for (int index = 0; index < test.childrenEach; ++index)
            {
                const Vector3f apart(float(index % 20) - 9.5f, 0, float(index / 20) - 7.5f);
                children.push_back(Sphere(0.3f, test.apart ? apart : Vector3f(0, 0, 0)));
            }
            MakeActor(children, Vector3f(0.25f, 2, 0), false);
        }
        Run(1);
        RaycastHit hit;
        if (!test.apart)
        {
            // From beside their colliders, within the bodies' bounds, a ray
            // meets them: a pile of bodies is cut on its own count.
            ASSERT_TRUE(
                m_Scene->RaycastClosestShape(Vector3f(0.5f, 2.25f, 0), Vector3f(0, -1, 0), kAllShapes, ~0u, 10.0f, hit));
            EXPECT_NEAR(0.084f, hit.distance, 0.01f) << test.name << ": a collider's side";
            EXPECT_EQ(test.cuts, m_Errors.Count("Physics query budget exceeded")) << test.name << ": the ray beside";
        }
        ASSERT_TRUE(m_Scene->RaycastClosestShape(Vector3f(0, 2, 0), Vector3f(0, -1, 0), kAllShapes, ~0u, 10.0f, hit));
        EXPECT_NEAR(2.0f, hit.distance, 0.01f) << test.name << ": the floor beyond";
        ControllerManager* manager = ControllerManager::Create();
        const CapsuleControllerDesc desc = CapsuleAt(0.0, 2.0, 0.2f, 0.2f);
        Controller* controller = manager->CreateController(m_Scene, desc);
        controller->Move(Vector3f(0.1f, 0, 0), ~0u, 0.0f);
        EXPECT_GT(controller->GetPosition().x, 0.05) << test.name << ": it leaves what it starts in";
        manager->Release();
        EXPECT_EQ(test.cuts, m_Errors.Count("Physics query budget exceeded")) << test.name;
    }
}

// Once a query is cut at a pile, what lies elsewhere along its path is still
// met, in the pile's own set of the tree or the other: the ground under a
// pile of statics, a wall past it, a controller's sweep out of it. Each is
// cut with one error, and meets about a pile's count whatever the pile's.
TEST_F(PhysicsKitTest, ACutQueryStillMeetsWhatLiesBeyondThePile)
{
    // Each ray starts within the pile's bounds and passes beside its spheres
    // (a ray never hits one it starts in, and passes those unasked).
    struct Case
    {
        const char* name;
        bool dynamicPile;
        Vector3f from;
        Vector3f direction;
        float distance;
    };
    const Case cases[] = {
        {"a ray down from statics to the floor", false, Vector3f(0.45f, 2, 0.45f), Vector3f(0, -1, 0), 2.0f},
        {"a ray from statics to a wall", false, Vector3f(0, 2.45f, 0.45f), Vector3f(1, 0, 0), 4.5f},
        {"a ray down from bodies to the floor", true, Vector3f(0.45f, 2, 0.45f), Vector3f(0, -1, 0), 2.0f},
    };
    for (const Case& test : cases)
    {
        auto cast = [&](int piled) {
            ReplaceScene();
            m_Errors.errors.clear();
            MakeFloor();
            MakeActor({Box(Vector3f(0.5f, 3, 3))}, Vector3f(5, 2, 0), false);
            for (int index = 0; index < piled; ++index)
                MakeActor({Sphere(0.5f)}, Vector3f(0, 2, 0), test.dynamicPile);
            const int64_t before = m_Scene->GetQueryWork();
            RaycastHit hit;
            EXPECT_TRUE(m_Scene->RaycastClosestShape(test.from, test.direction, kAllShapes, ~0u, 20.0f, hit));
            EXPECT_NEAR(test.distance, hit.distance, 0.001f) << test.name << ", " << piled << " piled";
            EXPECT_EQ(1u, m_Errors.Count("Physics query budget exceeded")) << test.name;
            return m_Scene->GetQueryWork() - before;
        };
        const int64_t small = cast(300);
        const int64_t large = cast(3000);
        EXPECT_EQ(small, large) << test.name;
        EXPECT_LE(large, 150) << test.name;
    }

    ReplaceScene();
    MakeFloor();
    MakeActor({Box(Vector3f(0.5f, 3, 3))}, Vector3f(3, 2, 0), false);
    for (int index = 0; index < 300; ++index)
        MakeActor({Sphere(0.5f)}, Vector3f(0, 1.1f, 0), false);
    ControllerManager* manager = ControllerManager::Create();
    const CapsuleControllerDesc desc = CapsuleAt(0.0, 1.1, 0.5f, 1.0f);
    Controller* controller = manager->CreateController(m_Scene, desc);
    controller->Move(Vector3f(5, 0, 0), ~0u, 0.0f);
    EXPECT_NEAR(2.5 - desc.skinWidth - 0.5, controller->GetPosition().x, 0.01) << "a sweep out of statics to a wall";
    manager->Release();
}

// A query that starts outside a pile but passes through it is cut there as
// one from inside: a ray down onto a pile from above meets a pile's count of
// it (and finds its top), whatever the pile's count. An honest query along
// many objects, each beside the next or overlapping a few, meets them all.
TEST_F(PhysicsKitTest, AQueryThroughAPileMeetsAShareOfItButAnHonestOneMeetsAll)
{
    auto castOnto = [this](int piled, bool dynamicPile) {
        ReplaceScene();
        m_Errors.errors.clear();
        MakeFloor();
        for (int index = 0; index < piled; ++index)
            MakeActor({Sphere(0.5f)}, Vector3f(0, 2, 0), dynamicPile);
        const int64_t before = m_Scene->GetQueryWork();
        RaycastHit hit;
        EXPECT_TRUE(m_Scene->RaycastClosestShape(Vector3f(0, 4, 0), Vector3f(0, -1, 0), kAllShapes, ~0u, 10.0f, hit));
        EXPECT_NEAR(1.5f, hit.distance, 0.001f) << piled << ": the pile's top";
        EXPECT_EQ(1u, m_Errors.Count("Physics query budget exceeded"));
        return m_Scene->GetQueryWork() - before;
    };
    for (bool dynamicPile : {false, true})
    {
        const int64_t small = castOnto(300, dynamicPile);
        const int64_t large = castOnto(3000, dynamicPile);
        EXPECT_EQ(small, large);
        EXPECT_LE(large, 150);
    }
    // Spheres each a little larger than the last, at one point: each reaches
    // past all met before it, and still a pile's count (and a few across
    // it) is met.
    {
        const int piled = 2000;
        ReplaceScene();
        m_Errors.errors.clear();
        for (int index = 0; index < piled; ++index)
            MakeActor({Sphere(0.5f + 0.0005f * float(index))}, Vector3f(0, 2, 0), false);
        const int64_t before = m_Scene->GetQueryWork();
        RaycastHit hit;
        EXPECT_TRUE(m_Scene->RaycastClosestShape(Vector3f(0, 6, 0), Vector3f(0, -1, 0), kAllShapes, ~0u, 10.0f, hit));
        EXPECT_LE(m_Scene->GetQueryWork() - before, 150) << piled << " growing spheres";
        EXPECT_EQ(1u, m_Errors.Count("Physics query budget exceeded"));
    }

    struct Row
    {
        const char* name;
        float spacing;
    };
    for (const Row& row : {Row{"apart", 2.0f}, Row{"each overlapping the next three", 0.3f}})
    {
        ReplaceScene();
        m_Errors.errors.clear();
        const int count = 2000;
        for (int index = 0; index < count; ++index)
            MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(row.spacing * float(index), 0, 0), false);
        const int64_t before = m_Scene->GetQueryWork();
        RaycastHit hit;
        EXPECT_TRUE(m_Scene->RaycastClosestShape(Vector3f(-1, 0, 0), Vector3f(1, 0, 0), kAllShapes, ~0u, 1.0e4f, hit));
        EXPECT_NEAR(0.5f, hit.distance, 0.001f) << row.name;
        EXPECT_EQ(count, m_Scene->GetQueryWork() - before) << row.name;
        EXPECT_EQ(0u, m_Errors.Count("Physics query budget exceeded")) << row.name;
    }
}

// A controller whose capsule starts inside a wall is not let through it by
// small moves each further in; it still walks out of it, and along it.
TEST_F(PhysicsKitTest, AControllerInsideAWallIsNotLetThroughButWalksOut)
{
    struct Case
    {
        const char* name;
        Vector3f step;
        double lowest, highest;
    };
    const Case cases[] = {
        {"further in", Vector3f(0.05f, 0, 0), -0.01, 0.01},
        {"out", Vector3f(-0.05f, 0, 0), -2.01, -1.99},
        {"along", Vector3f(0, 0, 0.05f), -0.01, 0.01},
    };
    for (const Case& test : cases)
    {
        ReplaceScene();
        MakeFloor();
        // The wall spans x from -0.3 to 0.7: the capsule's axis is inside it.
        MakeActor({Box(Vector3f(0.5f, 2, 5))}, Vector3f(0.2f, 2, 0), false);
        ControllerManager* manager = ControllerManager::Create();
        const CapsuleControllerDesc desc = CapsuleAt(0.0, 1.1, 0.5f, 1.0f);
        Controller* controller = manager->CreateController(m_Scene, desc);
        for (int move = 0; move < 40; ++move)
            controller->Move(test.step, ~0u, 0.0f);
        const ExtendedVec3 at = controller->GetPosition();
        EXPECT_GE(at.x, test.lowest) << test.name;
        EXPECT_LE(at.x, test.highest) << test.name;
        if (test.step.z > 0.0f)
        {
            EXPECT_NEAR(2.0, at.z, 0.01) << test.name;
        }
        manager->Release();
    }
}

// A body of many colliders is asked the same before its first step (its
// tree of children not yet built) as after it.
TEST_F(PhysicsKitTest, ABodyOfManyCollidersIsQueriedAlikeBeforeAndAfterItsFirstStep)
{
    struct Case
    {
        const char* name;
        int children;
        bool atOnePoint;
    };
    const Case cases[] = {
        {"300 at one point", 300, true},
        {"100 at one point", 100, true},
        {"20 at one point", 20, true},
        {"300 apart", 300, false},
    };
    for (const Case& test : cases)
    {
        struct Seen
        {
            bool hit = false;
            float distance = 0.0f;
            int shape = -1;
            int64_t work = 0;
            size_t cuts = 0;
            double reached = 0.0;
        };
        auto query = [&](bool stepFirst) {
            ReplaceScene();
            m_Errors.errors.clear();
            MakeFloor();
            std::vector<ShapeDesc> children;
            for (int index = 0; index < test.children; ++index)
            {
                const Vector3f apart(float(index % 20) - 9.5f, 0, float(index / 20) - 7.5f);
                children.push_back(Sphere(0.3f, test.atOnePoint ? Vector3f(0, 0, 0) : apart));
            }
            Actor* body = MakeActor(children, Vector3f(0.25f, 2, 0), false);
            if (stepFirst)
                Run(1);
            Seen seen;
            const int64_t before = m_Scene->GetQueryWork();
            RaycastHit hit;
            seen.hit = m_Scene->RaycastClosestShape(Vector3f(0.25f, 4, 0), Vector3f(0, -1, 0), kAllShapes, ~0u, 10.0f,
                                                    hit);
            seen.distance = hit.distance;
            for (int index = 0; index < test.children; ++index)
                seen.shape = body->GetShape(index) == hit.shape ? index : seen.shape;
            seen.work = m_Scene->GetQueryWork() - before;
            ControllerManager* manager = ControllerManager::Create();
            const CapsuleControllerDesc desc = CapsuleAt(0.0, 2.0, 0.2f, 0.2f);
            Controller* controller = manager->CreateController(m_Scene, desc);
            controller->Move(Vector3f(0.1f, 0, 0), ~0u, 0.0f);
            seen.reached = controller->GetPosition().x;
            manager->Release();
            seen.cuts = m_Errors.Count("Physics query budget exceeded");
            return seen;
        };
        const Seen before = query(false);
        const Seen after = query(true);
        EXPECT_EQ(after.hit, before.hit) << test.name;
        EXPECT_NEAR(after.distance, before.distance, 0.001f) << test.name;
        EXPECT_EQ(after.shape, before.shape) << test.name << ": of colliders at one point, the one met first";
        EXPECT_EQ(after.work, before.work) << test.name;
        EXPECT_EQ(after.cuts, before.cuts) << test.name;
        EXPECT_NEAR(after.reached, before.reached, 0.001) << test.name;
    }
}

// A body of more colliders at one point than a pile's count is one object
// on a query's path: an honest ray at it hits it from above and from the
// side, and a controller walking into it is stopped, whether the body is
// moving or fixed, with no query cut.
TEST_F(PhysicsKitTest, AnHonestQueryMeetsABodyOfManyCollidersAtOnePoint)
{
    for (bool dynamic : {true, false})
    {
        SCOPED_TRACE(dynamic ? "a moving body" : "a fixed body");
        ReplaceScene();
        m_Errors.errors.clear();
        MakeFloor();
        Actor* body = MakeActor(std::vector<ShapeDesc>(300, Sphere(0.5f)), Vector3f(0, 1, 0), dynamic);
        ASSERT_NE(nullptr, body);
        struct Ray
        {
            Vector3f origin, direction;
            float distance;
        };
        for (const Ray& ray : {Ray{Vector3f(0, 4, 0), Vector3f(0, -1, 0), 2.5f},
                               Ray{Vector3f(-4, 1, 0), Vector3f(1, 0, 0), 3.5f}})
        {
            RaycastHit hit;
            ASSERT_TRUE(m_Scene->RaycastClosestShape(ray.origin, ray.direction, kAllShapes, ~0u, 10.0f, hit));
            EXPECT_NEAR(ray.distance, hit.distance, 0.001f);
            EXPECT_EQ(body, &hit.shape->GetActor());
        }
        ControllerManager* manager = ControllerManager::Create();
        Controller* controller = manager->CreateController(m_Scene, CapsuleAt(-3.0, 1.1, 0.5f, 1.0f));
        controller->Move(Vector3f(6, 0, 0), ~0u, 0.0f);
        EXPECT_LT(controller->GetPosition().x, -0.9) << "stopped by the body";
        manager->Release();
        EXPECT_EQ(0u, m_Errors.Count("Physics query budget exceeded"));
    }
}

// Objects at one point, some moving and some fixed, are one pile to a
// query: a hundred of each are cut as two hundred of one kind would be,
// and a thousand of each cost no more.
TEST_F(PhysicsKitTest, APileHalfMovingAndHalfFixedIsCutAsOnePile)
{
    for (int each : {100, 1000})
    {
        ReplaceScene();
        m_Errors.errors.clear();
        MakeFloor();
        for (int index = 0; index < each; ++index)
            for (bool dynamic : {true, false})
                MakeActor({Sphere(0.5f)}, Vector3f(0, 2, 0), dynamic);
        const int64_t before = m_Scene->GetQueryWork();
        RaycastHit hit;
        EXPECT_TRUE(m_Scene->RaycastClosestShape(Vector3f(0, 4, 0), Vector3f(0, -1, 0), kAllShapes, ~0u, 10.0f, hit));
        EXPECT_NEAR(1.5f, hit.distance, 0.001f) << each << " of each: the pile's top";
        EXPECT_LE(m_Scene->GetQueryWork() - before, 150) << each << " of each";
        EXPECT_EQ(1u, m_Errors.Count("Physics query budget exceeded")) << each << " of each";
    }
}

// A controller's capsule starting inside another shape (another capsule, a
// box) leaves it unswept; one only touching a wall is stopped by it.
TEST_F(PhysicsKitTest, AControllerLeavesWhatItStartsInsideButNotWhatItTouches)
{
    struct Case
    {
        const char* name;
        Vector3f other;
        std::vector<ShapeDesc> shapes;
        double reached;
    };
    CapsuleControllerDesc desc;
    desc.position.y = 1.1;
    desc.radius = 0.5f;
    desc.height = 1.0f;
    const Case cases[] = {
        {"inside a capsule", Vector3f(0.2f, 0, 0), {}, 1.0},
        {"inside a box", Vector3f(0.3f, 1.1f, 0), {Box(Vector3f(0.5f, 0.5f, 0.5f))}, 1.0},
        {"against a wall", Vector3f(1.5f, 1.1f, 0), {Box(Vector3f(0.5f, 1.5f, 0.5f))}, 0.5 - desc.skinWidth},
    };
    for (const Case& test : cases)
    {
        ReplaceScene();
        MakeFloor();
        ControllerManager* manager = ControllerManager::Create();
        if (test.shapes.empty())
        {
            CapsuleControllerDesc other = desc;
            other.position.x = test.other.x;
            manager->CreateController(m_Scene, other);
        }
        else
            MakeActor(test.shapes, test.other, false);
        Controller* controller = manager->CreateController(m_Scene, desc);
        controller->Move(Vector3f(1.0f, 0.0f, 0.0f), ~0u, 0.0f);
        EXPECT_NEAR(test.reached, controller->GetPosition().x, 0.01) << test.name;
        manager->Release();
    }
}

struct EnterCounter final : TriggerReport
{
    void OnTrigger(Shape&, Shape&, uint32_t status) override { entered += status == kShapeTriggerOnEnter ? 1 : 0; }
    int entered = 0;
};

// A change of the layer table filters each moving object's pairs again in
// place: balls at rest find the trigger whose layer they may now meet, lose
// it when they may not, and keep resting on the floor throughout.
TEST_F(PhysicsKitTest, ALayerTableChangeFindsAndDropsThePairsOfBodiesAtRest)
{
    struct Counter final : TriggerReport
    {
        void OnTrigger(Shape&, Shape&, uint32_t status) override
        {
            entered += status == kShapeTriggerOnEnter ? 1 : 0;
            left += status == kShapeTriggerOnLeave ? 1 : 0;
        }
        int entered = 0;
        int left = 0;
    } counter;
    m_Scene->SetTriggerReport(&counter);
    m_Scene->SetGroupCollisionFlag(1, 2, false);
    MakeFloor();
    std::vector<Actor*> balls;
    for (int index = 0; index < 10; ++index)
        balls.push_back(MakeActor({Sphere(0.25f, Vector3f(0, 0, 0), 1)}, Vector3f(float(index) - 5, 0.25f, 0), true));
    ShapeDesc zone = Box(Vector3f(6, 1, 1), Vector3f(0, 0, 0), 2);
    zone.flags = kShapeTriggerFlags;
    MakeActor({zone}, Vector3f(0, 0.5f, 0), false);
    Run(100);
    ASSERT_TRUE(balls.front()->IsSleeping());
    EXPECT_EQ(0, counter.entered);

    m_Scene->SetGroupCollisionFlag(1, 2, true);
    Run(2);
    EXPECT_EQ(10, counter.entered);
    m_Scene->SetGroupCollisionFlag(1, 2, false);
    Run(2);
    EXPECT_EQ(10, counter.left);
    Run(20);
    for (Actor* ball : balls)
        EXPECT_NEAR(0.25f, ball->GetGlobalPose().position.y, 0.02f);
    m_Scene->SetTriggerReport(nullptr);
}

// One large object overlapping many small ones is no pile: the small ones
// each meet a few, so every pair is kept and every entry reported. Each
// case counts the honest contacts or entries it lost.
TEST_F(PhysicsKitTest, ALargeObjectOverManySmallOnesKeepsEveryPair)
{
    auto crateField = [this](float height) {
        std::vector<Actor*> crates;
        for (int x = -10; x < 10; ++x)
            for (int z = -10; z < 10; ++z)
                crates.push_back(MakeActor({Box(Vector3f(0.4f, 0.4f, 0.4f))},
                                           Vector3f(float(x) + 0.5f, height, float(z) + 0.5f), true));
        return crates;
    };
    auto trigger = [](const Vector3f& halfExtents) {
        ShapeDesc box = Box(halfExtents);
        box.flags = kShapeTriggerFlags;
        return box;
    };
    EnterCounter counter;
    struct Case
    {
        const char* name;
        std::function<int()> lost;
    } cases[] = {
        {"a kinematic platform lifts 400 crates: those fallen through it",
         [&] {
             MakeActor({Box(Vector3f(50, 0.5f, 50))}, Vector3f(0, -0.5f, 0), false);
             Actor* platform = MakeActor({Box(Vector3f(12, 0.5f, 12))}, Vector3f(0, 0.5f, 0), true);
             platform->RaiseBodyFlag(kBodyKinematic);
             const std::vector<Actor*> crates = crateField(1.4f);
             for (int step = 0; step < 100; ++step)
             {
                 platform->MoveGlobalPosition(Vector3f(0, 0.5f + 0.01f * float(step), 0));
                 Run(1);
             }
             const float top = platform->GetGlobalPose().position.y + 0.5f;
             return int(std::count_if(crates.begin(), crates.end(),
                                      [top](Actor* crate) { return crate->GetGlobalPose().position.y < top; }));
         }},
        {"a ball of radius 8 on a floor of 1x1 static tiles: sunk",
         [&] {
             for (int x = -20; x < 20; ++x)
                 for (int z = -20; z < 20; ++z)
                     MakeActor({Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(float(x) + 0.5f, -0.5f, float(z) + 0.5f), false);
             Actor* ball = MakeActor({Sphere(8.0f)}, Vector3f(0.1f, 8.5f, 0.1f), true);
             Run(200);
             return std::fabs(ball->GetGlobalPose().position.y - 8.0f) < 0.1f ? 0 : 1;
         }},
        {"a kinematic bar swept through 400 resting crates: crates in its path left unmoved",
         [&] {
             MakeActor({Box(Vector3f(60, 0.5f, 60))}, Vector3f(0, -0.5f, 0), false);
             const std::vector<Actor*> crates = crateField(0.4f);
             Run(50);
             Pose pose;
             pose.rotation = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.785398f);
             pose.position = Vector3f(-20, 0.5f, 0);
             Actor* bar = MakeActor({Box(Vector3f(10, 0.5f, 0.3f))}, pose.position, true);
             bar->RaiseBodyFlag(kBodyKinematic);
             bar->SetGlobalPose(pose);
             std::vector<Vector3f> starts;
             for (Actor* crate : crates)
                 starts.push_back(crate->GetGlobalPose().position);
             for (int step = 0; step < 400; ++step)
             {
                 pose.position.x = -20.0f + 0.1f * float(step);
                 bar->MoveGlobalPose(pose);
                 Run(1);
             }
             int unmoved = 0;
             for (size_t i = 0; i < crates.size(); ++i)
             {
                 const Vector3f at = crates[i]->GetGlobalPose().position;
                 const float moved = std::hypot(at.x - starts[i].x, at.z - starts[i].z);
                 unmoved += std::fabs(starts[i].z) < 6.0f && moved < 0.2f ? 1 : 0;
             }
             return unmoved;
         }},
        {"a static trigger moved and grown over 300 resting balls: entries missed",
         [&] {
             MakeActor({Box(Vector3f(50, 0.5f, 50))}, Vector3f(0, -0.5f, 0), false);
             for (int x = 0; x < 20; ++x)
                 for (int z = 0; z < 15; ++z)
                     MakeActor({Sphere(0.25f)}, Vector3f(float(x), 0.25f, float(z)), true);
             Run(100);
             m_Scene->SetTriggerReport(&counter);
             Shape& zone = *MakeActor({trigger(Vector3f(0.1f, 0.1f, 0.1f))}, Vector3f(100, 0.25f, 100), false)->GetShape(0);
             Run(2);
             Pose over;
             over.position = Vector3f(10, 0.25f, 7.5f);
             zone.SetGlobalPose(over);
             zone.SetDimensions(Vector3f(15, 1, 15));
             Run(3);
             return 300 - counter.entered;
         }},
        {"a ball rolled through 300 nested static triggers: entries missed",
         [&] {
             m_Scene->SetTriggerReport(&counter);
             for (int i = 0; i < 300; ++i)
                 MakeActor({trigger(Vector3f(1, 1, 1))}, Vector3f(0, 0, 0), false);
             Actor* ball = MakeActor({Sphere(0.25f)}, Vector3f(-3, 0, 0), true);
             ball->SetLinearVelocity(Vector3f(5, 0, 0));
             Run(60);
             return 300 - counter.entered;
         }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ReplaceScene();
        m_Errors.errors.clear();
        counter.entered = 0;
        EXPECT_EQ(0, test.lost());
        EXPECT_EQ(0u, CountPileRefusals());
        m_Scene->SetTriggerReport(nullptr);
    }
}

} // namespace
