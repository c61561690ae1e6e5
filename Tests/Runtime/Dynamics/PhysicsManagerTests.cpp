// The physics manager over the real kit: its settings, the layer matrix,
// the fixed step's write-back and the frame's interpolation as the player
// loop drives them, raycasts, ignored pairs, the scene rebuild and a kit
// that fails to start.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <cfloat>
#include <cmath>

namespace
{

// Floor and ball share one geometry: the floor fills y = -1 to 0. A ball that ends below -1 has
// passed right through it, and one still above 0.4 is being held up.
class PhysicsManagerTest : public PhysicsTest
{
protected:
    // A wide box whose top is at y = 0, on the layer.
    BoxCollider& MakeFloor(int layer = 0)
    {
        GameObject& floor = MakeAt("Floor", Vector3f(0.0f, -0.5f, 0.0f));
        floor.SetLayer(layer);
        BoxCollider& box = Add<BoxCollider>(floor);
        box.SetSize(Vector3f(20.0f, 1.0f, 20.0f));
        return box;
    }
    Rigidbody& MakeBall(const Vector3f& position, int layer = 0, Transform* father = nullptr)
    {
        GameObject& ball = MakeAt("Ball", position, father);
        ball.SetLayer(layer);
        Add<SphereCollider>(ball);
        return Add<Rigidbody>(ball);
    }
    // Reads the height from the Transform and not from the body, so a test using it also depends
    // on the fixed step's write-back.
    float HeightAfter(Rigidbody& body, int steps)
    {
        Step(steps);
        return body.GetGameObject()->QueryComponent<Transform>()->GetPosition().y;
    }
};

// The kit holds sleep velocities squared (0.15 becomes 0.0225, 0.2 becomes 0.04) and the bounce
// threshold negated (2 becomes -2). The getters must undo this, so both the raw parameter and the
// manager's value are checked.
TEST_F(PhysicsManagerTest, SDKHeldSettingsAreStoredInTheKitsUnits)
{
    physkit::Sdk& sdk = *GetPhysicsSDK();
    Manager().SetSleepVelocity(0.15f);
    EXPECT_FLOAT_EQ(0.0225f, sdk.GetParameter(physkit::kParamSleepLinearVelocitySquared));
    EXPECT_FLOAT_EQ(0.15f, Manager().GetSleepVelocity());
    Manager().SetSleepAngularVelocity(0.2f);
    EXPECT_FLOAT_EQ(0.04f, sdk.GetParameter(physkit::kParamSleepAngularVelocitySquared));
    Manager().SetBounceThreshold(2.0f);
    EXPECT_FLOAT_EQ(-2.0f, sdk.GetParameter(physkit::kParamBounceThreshold));
    EXPECT_FLOAT_EQ(2.0f, Manager().GetBounceThreshold());
    Manager().SetMaxAngularVelocity(11.0f);
    EXPECT_FLOAT_EQ(11.0f, sdk.GetParameter(physkit::kParamMaxAngularVelocity));
    EXPECT_FLOAT_EQ(0.01f, Manager().GetMinPenetrationForPenalty()) << "the manager's own default";

    // Pairs of the count set and the count read back. The range is 1 to 100: 0 and -5 rise to 1,
    // 250 drops to 100, and 1, 99 and 100 pass unchanged at the edges.
    const int counts[][2] = {{0, 1}, {-5, 1}, {1, 1}, {6, 6}, {99, 99}, {100, 100}, {250, 100}};
    for (const auto& count : counts)
    {
        Manager().SetSolverIterationCount(count[0]);
        EXPECT_EQ(count[1], Manager().GetSolverIterationCount()) << count[0];
    }
}

TEST_F(PhysicsManagerTest, TheLayerMatrixStartsFullAndResetKeepsItsRows)
{
    const std::vector<UInt32>& matrix = Manager().GetLayerCollisionMatrix();
    ASSERT_EQ(32u, matrix.size());
    for (UInt32 row : matrix)
        EXPECT_EQ(0xFFFFFFFFu, row);
    // One call clears the pair in both directions, so (5, 2) reads false as well, while the
    // neighbouring bit (2, 6) stays set. Reset must not fill the matrix again.
    Manager().SetLayerCollision(2, 5, false);
    Manager().Reset();
    EXPECT_FALSE(Manager().GetLayerCollision(2, 5));
    EXPECT_FALSE(Manager().GetLayerCollision(5, 2));
    EXPECT_TRUE(Manager().GetLayerCollision(2, 6));
}

TEST_F(PhysicsManagerTest, ClearingRow2Bit5LetsALayer2BallThroughALayer5Floor)
{
    MakeFloor(5);
    Rigidbody& ball = MakeBall(Vector3f(0.0f, 1.0f, 0.0f), 2);
    Manager().SetLayerCollision(2, 5, false);
    EXPECT_LT(HeightAfter(ball, 60), -1.0f);

    // The same ball is used again after the bit is restored. Its velocity must be zeroed along
    // with the move, or it would start the second run with the speed gathered in the first fall.
    Manager().SetLayerCollision(2, 5, true);
    ball.SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    ball.SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_GT(HeightAfter(ball, 60), 0.4f);
}

// Parents are placed before children: a child placed first would be moved
// again by its father's write-back.
TEST_F(PhysicsManagerTest, WriteBackPlacesParentsFirstAndTheDeepestLastWithItsWarning)
{
    Rigidbody& father = MakeBall(Vector3f(0.0f, 10.0f, 0.0f));
    Transform& fatherTransform = *father.GetGameObject()->QueryComponent<Transform>();
    Rigidbody& child = MakeBall(Vector3f(3.0f, 10.0f, 0.0f), 0, &fatherTransform);
    Transform* chainEnd = &fatherTransform;
    // Depths 1 to 69 add 69 links below the father, so the ball hung on the last one sits 70
    // levels under him.
    for (int depth = 1; depth < 70; ++depth)
        chainEnd = &MakeTransform("Link", chainEnd);
    // Capturing starts only now because the warning is expected when the deep ball gets its
    // Rigidbody, not when the plain links are made.
    LogCapture log;
    Rigidbody& deep = MakeBall(Vector3f(-3.0f, 10.0f, 0.0f), 0, chainEnd);
    EXPECT_TRUE(log.Contains("Too deep hierarchy to perform rigidbody ordering"));

    // The bodies move apart so that a wrong order shows. In 5 steps of 0.02 the father travels
    // about 0.5 along +x; were he written after the child, her Transform would be shifted by that
    // much from the pose the kit computed for her.
    father.SetVelocity(Vector3f(5.0f, 0.0f, 0.0f));
    child.SetVelocity(Vector3f(-5.0f, 0.0f, 0.0f));
    deep.SetVelocity(Vector3f(0.0f, 0.0f, 5.0f));
    Step(5);
    for (Rigidbody* body : {&father, &child, &deep})
    {
        Vector3f written = body->GetGameObject()->QueryComponent<Transform>()->GetPosition();
        Vector3f simulated = body->GetPosition();
        EXPECT_NEAR(simulated.x, written.x, 1e-4f);
        EXPECT_NEAR(simulated.y, written.y, 1e-4f);
        EXPECT_NEAR(simulated.z, written.z, 1e-4f);
    }
}

// A body asleep under a moving body hears its Transform carried along by the
// father's write-back and follows it; kinematic bodies are written back too.
TEST_F(PhysicsManagerTest, ASleepingChildBodyFollowsItsFathersWriteBack)
{
    Rigidbody& father = MakeBall(Vector3f(0.0f, 10.0f, 0.0f));
    Transform& fatherTransform = *father.GetGameObject()->QueryComponent<Transform>();
    Rigidbody& child = MakeBall(Vector3f(3.0f, 10.0f, 0.0f), 0, &fatherTransform);
    Rigidbody& lone = MakeBall(Vector3f(-3.0f, 10.0f, 0.0f));
    // Asleep, the child is not moved by the kit itself, so any change along x has to come from the
    // father's Transform.
    child.GetActor()->PutToSleep();
    father.SetVelocity(Vector3f(5.0f, 0.0f, 0.0f));
    Step(5);
    const Vector3f written = child.GetGameObject()->QueryComponent<Transform>()->GetPosition();
    // The father covers about 0.5 in these steps (speed 5, 5 steps of 0.02), which takes the child
    // from 3 to about 3.5; 3.3 leaves a margin. The checks below ask that her body went to the
    // same place as her Transform.
    EXPECT_GT(written.x, 3.3f) << "carried by its father";
    EXPECT_NEAR(written.x, child.GetPosition().x, 1e-4f);
    EXPECT_NEAR(written.y, child.GetPosition().y, 1e-4f);
    // The lone ball has no father and stays awake, so it covers the plain case: a falling body
    // whose height is copied to its Transform.
    EXPECT_NEAR(lone.GetPosition().y, lone.GetGameObject()->QueryComponent<Transform>()->GetPosition().y, 1e-4f);
}

TEST_F(PhysicsManagerTest, RaycastsReachInfinityAndKeepToTheirLayerMask)
{
    BoxCollider& floor = MakeFloor(5);
    // At a height of 1.0e6 neighbouring floats are 0.0625 apart, which is why the distances below
    // are compared with a tolerance of 1.
    Ray down(Vector3f(0.0f, 1.0e6f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    RaycastHit hit;
    ASSERT_TRUE(Manager().RaycastClosestShape(down, INFINITY, hit, 1 << 5));
    EXPECT_EQ(&floor, hit.collider);
    EXPECT_NEAR(1.0e6f, hit.distance, 1.0f);
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-4f);
    EXPECT_EQ(0u, hit.faceIndex);
    EXPECT_TRUE(Manager().RaycastAny(down, INFINITY, 1 << 5));
    // The same query through the GameManager base, with the largest finite distance in place of
    // infinity and a mask of -1, which has every layer's bit set.
    EXPECT_TRUE(static_cast<GameManager&>(Manager()).RaycastAny(down, FLT_MAX, -1));

    // The inverted mask leaves out just layer 5, where the floor is. hit is compared again at the
    // end of the test, so this also relies on a miss leaving its distance alone.
    EXPECT_FALSE(Manager().RaycastClosestShape(down, INFINITY, hit, ~(1 << 5)));
    EXPECT_FALSE(Manager().RaycastAny(down, INFINITY, ~(1 << 5)));
    EXPECT_FALSE(Manager().RaycastAny(down, 100.0f, -1)) << "the floor lies beyond the distance";

    RaycastHit own;
    // The collider's own raycast takes no layer mask and tests this one shape; it must agree with
    // the query over the scene.
    ASSERT_TRUE(floor.Raycast(down, INFINITY, own));
    EXPECT_EQ(&floor, own.collider);
    EXPECT_NEAR(hit.distance, own.distance, 1.0f);
}

TEST_F(PhysicsManagerTest, IgnoredPairsPassThroughAndInactiveCollidersAreRefused)
{
    BoxCollider& floor = MakeFloor();
    Rigidbody& ball = MakeBall(Vector3f(0.0f, 1.0f, 0.0f));
    SphereCollider& sphere = *ball.GetGameObject()->QueryComponent<SphereCollider>();

    GameObject& sleeper = MakeAt("Inactive", Vector3f(5.0f, 5.0f, 0.0f));
    BoxCollider& inactive = Add<BoxCollider>(sleeper);
    // Deactivated before the call, so the pair is refused with a logged message. The braces end
    // that capture before the pair that is meant to work.
    sleeper.Deactivate(kNormalDeactivate);
    {
        LogCapture log;
        Manager().IgnoreCollision(sphere, inactive, true);
        EXPECT_TRUE(log.Contains("Ignore collision failed. Both colliders need to be activated"));
    }

    Manager().IgnoreCollision(sphere, floor, true);
    EXPECT_LT(HeightAfter(ball, 60), -1.0f);
    // Passing false ends the ignoring. The ball is put back at its start with no velocity, and
    // this time the floor must stop it.
    Manager().IgnoreCollision(sphere, floor, false);
    ball.SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    ball.SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_GT(HeightAfter(ball, 60), 0.4f);
}

TEST_F(PhysicsManagerTest, TheSceneIsRebuiltOnlyWhenEmptyAndKeepsItsMaterials)
{
    // The material is built by hand and belongs to no game object: Produce, Reset for the
    // defaults, the friction, then AwakeFromLoad. Its index is read only after that last call.
    PhysicMaterial* ice = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial), 0, nullptr, CreateNormal));
    ice->Reset();
    ice->SetDynamicFriction(0.05f);
    ice->AwakeFromLoad(kAwakeFromCreate);
    int iceIndex = ice->GetMaterialIndex();
    EXPECT_GE(iceIndex, 3) << "after the kit's default and the manager's two";

    // A mark only the old scene carries (a new one may reuse its address).
    BoxCollider& floor = MakeFloor();
    // The flag on group pair (7, 7) is the mark. It survives the first WorldDestroyed because the
    // floor's actor is still in the scene.
    GetPhysicsScene()->SetActorGroupPairFlags(7, 7, physkit::kNotifyOnTouch);
    Manager().WorldDestroyed();
    EXPECT_EQ(physkit::kNotifyOnTouch, GetPhysicsScene()->GetActorGroupPairFlags(7, 7))
        << "a scene holding an actor stays";

    // With the floor gone the scene is empty and may be replaced. The scene pointer is fetched
    // again afterwards, since one taken earlier could point to the old scene.
    DestroyObjectHighLevel(floor.GetGameObject());
    Manager().WorldDestroyed();
    physkit::Scene* rebuilt = GetPhysicsScene();
    EXPECT_EQ(0u, rebuilt->GetActorGroupPairFlags(7, 7));
    ASSERT_NE(nullptr, ice->GetKitMaterial());
    // Looking the material up by its index in the new scene must give the very object the asset
    // holds, with its friction of 0.05. A material lost in the rebuild would fail here.
    EXPECT_EQ(&*ice->GetKitMaterial(), rebuilt->GetMaterialFromIndex(ice->GetMaterialIndex()));
    EXPECT_FLOAT_EQ(0.05f, ice->GetKitMaterial()->GetDynamicFriction());
    EXPECT_FLOAT_EQ(1.0f, GetPhysicsSDK()->GetParameter(physkit::kParamContinuousCollision));
    // No game object owns the material, so the test has to destroy it itself.
    DestroySingleObject(ice);
}

TEST_F(PhysicsManagerTest, AKitThatFailsToStartLeavesEveryHookIdle)
{
    // The fixture has already started a kit. It is shut down first so that InitializeClass makes a
    // real new attempt, this time against a version that does not match.
    PhysicsManager::CleanupClass();
    SetPhysicsSDKVersionForTesting(0x01000000);
    {
        LogCapture log;
        PhysicsManager::InitializeClass();
        EXPECT_TRUE(log.Contains("Couldn't load physics"));
    }
    // The version set for testing outlasts the failed start, so it is put back at once; otherwise
    // the restart at the end of this test would fail too.
    SetPhysicsSDKVersionForTesting(physkit::Sdk::kVersion);
    EXPECT_EQ(nullptr, GetPhysicsSDK());
    EXPECT_EQ(nullptr, GetPhysicsScene());

    // Components can still be added without a kit; they simply hold no actor and no shape.
    GameObject& gameObject = MakeAt("Body", Vector3f(0.0f, 1.0f, 0.0f));
    Rigidbody& body = Add<Rigidbody>(gameObject);
    BoxCollider& box = Add<BoxCollider>(gameObject);
    EXPECT_EQ(nullptr, body.GetActor());
    EXPECT_EQ(nullptr, box.GetShapeIfExists());
    // Each hook is called through the base class with neither SDK nor scene present. None may
    // crash, and the raycast must report a miss.
    GameManager& hooks = Manager();
    hooks.ZeroTimeScaleStep();
    hooks.ResetInterpolation();
    hooks.FixedStep();
    hooks.Interpolate();
    hooks.WorldDestroyed();
    EXPECT_FALSE(hooks.RaycastAny(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), INFINITY, -1));
    // With no SDK to hold the value, the setter and getter must still agree. The Transform's
    // height of 1 then shows that FixedStep moved nothing.
    Manager().SetSleepVelocity(0.3f);
    EXPECT_FLOAT_EQ(0.3f, Manager().GetSleepVelocity());
    EXPECT_FLOAT_EQ(1.0f, gameObject.QueryComponent<Transform>()->GetPosition().y);

    // The object goes before the kit returns, so no component made without a kit meets a running
    // one. The restart gives the fixture's teardown the started kit it has after other tests.
    DestroyObjectHighLevel(&gameObject);
    PhysicsManager::InitializeClass();
}

TEST_F(PhysicsManagerTest, AKitShutDownUnderLiveComponentsLeavesThemWithoutKitObjects)
{
    Rigidbody& ball = MakeBall(Vector3f(0.0f, 1.0f, 0.0f));
    SphereCollider& sphere = *ball.GetGameObject()->QueryComponent<SphereCollider>();
    BoxCollider& floor = MakeFloor();
    // The kit goes down while a moving body, its sphere and a static floor are alive. Their
    // pointers must be null afterwards, because the components outlive the kit objects and are
    // destroyed only in the teardown.
    PhysicsManager::CleanupClass();
    EXPECT_EQ(nullptr, ball.GetActor());
    EXPECT_EQ(nullptr, sphere.GetShapeIfExists());
    EXPECT_EQ(nullptr, floor.GetShapeIfExists());
    PhysicsManager::InitializeClass();
}

// ---- Driven by the player loop ---------------------------------------------------------------

class PhysicsLoopTest : public PhysicsManagerTest
{
protected:
    // Puts time under the test's control. The base SetUp comes first because it installs the time
    // manager; the clock then reads m_Now and sleeping does nothing, so frames take no real time.
    // ResetTime follows the new clock so that it starts from 100, and the seams let PlayerLoop
    // reach this time manager.
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        Time().SetClock([this]() { return m_Now; });
        Time().SetSleepFunction([](double) {});
        Time().ResetTime();
        PlayerLoopSeams::Time& time = GetPlayerLoopSeams().time;
        time.update = [](Object& manager) { static_cast<TimeManager&>(manager).Update(); };
        time.stepFixedTime = [](Object& manager) { return static_cast<TimeManager&>(manager).StepFixedTime(); };
        time.getTimeScale = [](Object& manager) { return static_cast<TimeManager&>(manager).GetTimeScale(); };
        // The first frame and the step after the reset are behind.
        FrameAt(m_Now);
        FrameAt(m_Now + 0.02);
    }
    // Seams and loop state are shared beyond this fixture, so they are reset before the base
    // removes the managers they work on.
    void TearDown() override
    {
        ResetPlayerLoopSeams();
        ResetPlayerLoopState();
        PhysicsManagerTest::TearDown();
    }
    // Takes an absolute time, while callers pass m_Now plus a step: the sum is formed before m_Now
    // changes, so successive calls add up.
    void FrameAt(double now)
    {
        m_Now = now;
        PlayerLoop(true, false);
    }
    Rigidbody& MakeInterpolatedBall()
    {
        Rigidbody& ball = MakeBall(Vector3f(0.0f, 10.0f, 0.0f));
        ball.SetInterpolation(Rigidbody::kInterpolate);
        return ball;
    }
    static Transform& TransformOf(Rigidbody& body) { return *body.GetGameObject()->QueryComponent<Transform>(); }

    double m_Now = 100.0;
};

TEST_F(PhysicsLoopTest, AFrameStepsWritesBackAndInterpolatesBetweenTheLastTwoPoses)
{
    Rigidbody& ball = MakeInterpolatedBall();
    Transform& transform = TransformOf(ball);
    FrameAt(m_Now + 0.02);

    // Two fixed steps and half of a third: the Transform shows the middle
    // of the last step.
    FrameAt(m_Now + 0.05);
    // The interpolation info holds the pose before the last fixed step and the body the pose after
    // it. A frame 0.05 later makes 2.5 steps of 0.02, so the blend is half of each; the ball is
    // falling, so the body is the lower one.
    const RigidbodyInterpolationInfo& info = *ball.GetInterpolationInfo();
    float expected = (info.position.y + ball.GetPosition().y) * 0.5f;
    EXPECT_LT(ball.GetPosition().y, info.position.y);
    EXPECT_NEAR(expected, transform.GetPosition().y, 1e-5f);

    // Before the next frame's fixed updates the Transform shows the real pose again.
    Manager().ResetInterpolation();
    EXPECT_EQ(ball.GetPosition(), transform.GetPosition());
}

TEST_F(PhysicsLoopTest, AtAFrameTimeOnAFixedStepTheTransformShowsThePoseBeforeTheStep)
{
    Rigidbody& ball = MakeInterpolatedBall();
    Transform& transform = TransformOf(ball);
    FrameAt(m_Now + 0.02);
    // A frame 0.04 later is exactly two steps with nothing left over. The blend factor is 0, which
    // shows the older pose whole: the picture runs up to one step behind the simulation.
    FrameAt(m_Now + 0.04);
    EXPECT_LT(ball.GetPosition().y, transform.GetPosition().y);
    EXPECT_FLOAT_EQ(ball.GetInterpolationInfo()->position.y, transform.GetPosition().y);
}

TEST_F(PhysicsLoopTest, ATeleportedBodyIsNotInterpolatedUntilTheNextFixedStep)
{
    Rigidbody& ball = MakeInterpolatedBall();
    Transform& transform = TransformOf(ball);
    FrameAt(m_Now + 0.03);
    Vector3f shown = transform.GetPosition();

    ball.SetPosition(Vector3f(7.0f, 10.0f, 0.0f));
    // Interpolating right after the teleport must leave the Transform where it was, not blend the
    // old place with the new.
    Manager().Interpolate();
    EXPECT_EQ(shown, transform.GetPosition());
    FrameAt(m_Now + 0.02);
    // This frame ends half a step past a fixed step. Had the pose from before the teleport been
    // kept, the blend of x = 0 and x = 7 would show 3.5.
    EXPECT_NEAR(7.0f, transform.GetPosition().x, 1e-4f);
}

TEST_F(PhysicsLoopTest, AStoppedClockStepsByZeroAndMovesNothing)
{
    Rigidbody& ball = MakeBall(Vector3f(0.0f, 10.0f, 0.0f));
    Time().SetTimeScale(0.0f);
    // At normal scale 0.1 seconds would hold five fixed steps, and the ball would have fallen
    // visibly.
    FrameAt(m_Now + 0.1);
    EXPECT_FLOAT_EQ(10.0f, ball.GetPosition().y);
    EXPECT_FLOAT_EQ(10.0f, ball.GetGameObject()->QueryComponent<Transform>()->GetPosition().y);
}

} // namespace
