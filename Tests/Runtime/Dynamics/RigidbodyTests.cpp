// Rigid bodies over the real kit: falling and resting, their settings, how
// they follow their Transform, and what they refuse.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cfloat>
#include <functional>

namespace
{

class RigidbodyTest : public PhysicsTest
{
protected:
    // A unit box whose top is at y = 0.
    BoxCollider& MakeFloor()
    {
        // The box is 1 high and centred at y = -0.5, so its top is at -0.5 + 0.5 = 0. Its width of
        // 20 reaches from x = -10 to 10, room enough for the row of balls from -8 to 6 that a
        // later test sets down.
        GameObject& floor = MakeAt("Floor", Vector3f(0.0f, -0.5f, 0.0f));
        BoxCollider& box = Add<BoxCollider>(floor);
        box.SetSize(Vector3f(20.0f, 1.0f, 20.0f));
        return box;
    }
    // Reads the body back from its stored form with the mass given there.
    static void StoreMass(Rigidbody& body, float hostile)
    {
        // 1.25 has an exact float form and serves as a marker: its four bytes can be looked up in
        // the stored data without knowing the layout.
        body.SetMass(1.25f);
        std::vector<UInt8> stored;
        WriteObjectToVector(body, stored);
        const float wanted = 1.25f;
        auto at = std::search(stored.begin(), stored.end(), reinterpret_cast<const UInt8*>(&wanted),
                              reinterpret_cast<const UInt8*>(&wanted) + 4);
        // The search takes the first match, which is the mass as long as no earlier bytes happen
        // to equal the marker. When none is found this returns from the helper only, and the
        // calling test goes on with the mass of 1.25.
        ASSERT_NE(at, stored.end());
        // Patching the bytes gets the value past SetMass, which would refuse it. Reading back
        // alone is not the whole load: callers run AwakeFromLoad afterwards, and that is where the
        // tests expect the error and the correction.
        std::memcpy(&*at, &hostile, 4);
        ReadObjectFromVector(body, stored);
    }
    // A ball of radius 0.5 with a body.
    Rigidbody& MakeBall(const Vector3f& position)
    {
        GameObject& ball = MakeAt("Ball", position);
        Add<SphereCollider>(ball);
        return Add<Rigidbody>(ball);
    }
};

// The ball starts with its centre at y = 3 and must come to rest at 0.5, its radius above the
// floor's top at 0. The resting height is read only after the body sleeps, when the contact has
// settled.
TEST_F(RigidbodyTest, ASphereFallsOnABoxRestsAtContactHeightAndSleeps)
{
    MakeFloor();
    Rigidbody& ball = MakeBall(Vector3f(0.0f, 3.0f, 0.0f));
    Transform& transform = *ball.GetGameObject()->QueryComponent<Transform>();

    Step(10);
    EXPECT_LT(transform.GetPosition().y, 3.0f) << "gravity pulls the body and the write-back moves its Transform";
    int steps = 10;
    // The limit of 500 steps turns a body that never falls asleep into a failed check below
    // instead of an endless loop.
    while (!ball.IsSleeping() && steps < 500)
    {
        Step();
        ++steps;
    }
    EXPECT_TRUE(ball.IsSleeping());
    EXPECT_NEAR(0.5f, transform.GetPosition().y, 0.02f);
    EXPECT_NEAR(0.0f, transform.GetPosition().x, 1e-3f);
}

TEST_F(RigidbodyTest, ANewBodyHasTheResetDefaults)
{
    Rigidbody& body = Add<Rigidbody>(MakeGameObject("Body"));
    EXPECT_FLOAT_EQ(1.0f, body.GetMass());
    EXPECT_FLOAT_EQ(0.0f, body.GetDrag());
    EXPECT_FLOAT_EQ(0.05f, body.GetAngularDrag());
    EXPECT_TRUE(body.GetUseGravity());
    EXPECT_FALSE(body.GetIsKinematic());
    EXPECT_EQ(0, body.GetConstraints());
    EXPECT_EQ(0, body.GetCollisionDetectionMode());
    EXPECT_EQ(Rigidbody::kNoInterpolation, body.GetInterpolation());
}

TEST_F(RigidbodyTest, ConstraintsKeepTheirSixBitsAndFreezeRotationNeedsAllThree)
{
    Rigidbody& body = Add<Rigidbody>(MakeGameObject("Body"));
    // 255 sets the low eight bits; what is kept is 2 + 4 + 8 + 16 + 32 + 64 = 126, so the bits 1
    // and 128 are dropped without an error.
    body.SetConstraints(255);
    EXPECT_EQ(126, body.GetConstraints());
    EXPECT_TRUE(body.GetFreezeRotation());
    // Two of the three rotation bits are not enough for GetFreezeRotation. Setting it to true adds
    // the missing 64, and setting it to false clears all three, which leaves 0 here because no
    // other bit was set.
    body.SetConstraints(16 | 32);
    EXPECT_FALSE(body.GetFreezeRotation());
    body.SetFreezeRotation(true);
    EXPECT_EQ(16 | 32 | 64, body.GetConstraints());
    body.SetFreezeRotation(false);
    EXPECT_EQ(0, body.GetConstraints());
}

TEST_F(RigidbodyTest, TurningGravityOnWakesTheBodyTurningItOffDoesNot)
{
    Rigidbody& body = Add<Rigidbody>(MakeGameObject("Body"));
    // The actor is put to sleep directly and the world is never stepped, so only the two setters
    // can change the sleeping state seen below.
    body.GetActor()->PutToSleep();
    body.SetUseGravity(false);
    EXPECT_TRUE(body.IsSleeping());
    EXPECT_FALSE(body.GetUseGravity());
    body.SetUseGravity(true);
    EXPECT_FALSE(body.IsSleeping());
}

TEST_F(RigidbodyTest, ABodyWithOnlyTriggersGetsItsMassAtItsOrigin)
{
    GameObject& gameObject = MakeGameObject("Body");
    SphereCollider& trigger = Add<SphereCollider>(gameObject);
    // The centre lies away from the body's origin so that a trigger which wrongly took part in the
    // mass would show: the centre of mass would then be at x = 2 instead of 0.
    trigger.SetCenter(Vector3f(2.0f, 0.0f, 0.0f));
    trigger.SetIsTrigger(true);
    Rigidbody& body = Add<Rigidbody>(gameObject);
    body.SetMass(3.0f);
    EXPECT_FLOAT_EQ(3.0f, body.GetMass());
    physkit::BodyDesc desc;
    body.GetActor()->SaveBodyToDesc(desc);
    EXPECT_FLOAT_EQ(0.0f, desc.massLocalPose.position.x);
    // With no collider to take a shape from, the inertia is 1 on the checked axes even though the
    // mass is 3, so it does not scale with the mass in this case.
    EXPECT_FLOAT_EQ(1.0f, desc.massSpaceInertia.x);
    EXPECT_FLOAT_EQ(1.0f, desc.massSpaceInertia.z);
}

// Whether any collider weighs the body follows each collider turned trigger
// and back, made and destroyed: the mass sits at the weighing collider
// while there is one, at the origin when only triggers are left.
TEST_F(RigidbodyTest, TheMassFollowsTheCollidersThatWeighAsTheyTurnTriggerAndLeave)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = Add<Rigidbody>(gameObject);
    std::vector<SphereCollider*> triggers;
    for (int i = 0; i < 3; ++i)
    {
        // The three triggers share the place x = -2 and the solid collider sits at x = 2, so the
        // centre of mass tells which of them weigh: 2 for the solid one alone, -2 for one former
        // trigger alone, and 0 for one of each, since equal spheres balance at (-2 + 2) / 2.
        GameObject& child = MakeAt("Trigger", Vector3f(-2.0f, 0.0f, 0.0f), gameObject.QueryComponent<Transform>());
        triggers.push_back(&Add<SphereCollider>(child));
        triggers.back()->SetIsTrigger(true);
    }
    GameObject& solidChild = MakeAt("Solid", Vector3f(2.0f, 0.0f, 0.0f), gameObject.QueryComponent<Transform>());
    SphereCollider& solid = Add<SphereCollider>(solidChild);
    // The centre is read from the actor on each call and in the body's own space, so every check
    // sees the state right after the change before it.
    auto centreX = [&] {
        physkit::BodyDesc desc;
        body.GetActor()->SaveBodyToDesc(desc);
        return desc.massLocalPose.position.x;
    };
    EXPECT_NEAR(2.0f, centreX(), 1e-4f) << "the one solid collider";
    solid.SetIsTrigger(true);
    EXPECT_FLOAT_EQ(0.0f, centreX()) << "only triggers";
    triggers[0]->SetIsTrigger(false);
    EXPECT_NEAR(-2.0f, centreX(), 1e-4f) << "a trigger turned solid";
    solid.SetIsTrigger(false);
    EXPECT_NEAR(0.0f, centreX(), 1e-4f) << "two solid colliders";
    DestroyObjectHighLevel(triggers[0]->GetGameObject());
    // The new mass is set between the destruction and the reading. The last check of the test
    // expects this 2 to survive the change to triggers only, so recomputing the centre must not
    // alter the mass.
    body.SetMass(2.0f);
    EXPECT_NEAR(2.0f, centreX(), 1e-4f) << "the destroyed one left the count";
    solid.SetIsTrigger(true);
    EXPECT_FLOAT_EQ(0.0f, centreX());
    EXPECT_FLOAT_EQ(2.0f, body.GetMass());
}

// A collider's weight goes with its shape from body to body: moved under
// another body, left static when its body goes, and taken by a body added
// again; each body's mass then comes from the colliders it holds. Run for
// a body of one child and for one of many (whose mass is owed to its next
// step, and whose children's tree is built then).
TEST_F(RigidbodyTest, AColliderWeighsTheBodyItsShapeBelongsToWhenItChangesBodies)
{
    for (int children : {1, 40})
    {
        SCOPED_TRACE(children);
        GameObject& first = MakeAt("First", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody& firstBody = Add<Rigidbody>(first);
        GameObject& second = MakeAt("Second", Vector3f(10.0f, 0.0f, 0.0f));
        Add<Rigidbody>(second);
        std::vector<SphereCollider*> spheres;
        for (int i = 0; i < children; ++i)
        {
            // The children stand in a column at x = 2 with y = 0, 1, 2 and so on. Being equal
            // spheres they balance at the middle of the column: y = 0 for one child, (40 - 1) *
            // 0.5 = 19.5 for forty.
            GameObject& child =
                MakeAt("Child", Vector3f(2.0f, float(i), 0.0f), first.QueryComponent<Transform>());
            spheres.push_back(&Add<SphereCollider>(child));
        }
        const float middleY = float(children - 1) * 0.5f;
        auto centre = [](Rigidbody& body)
        {
            physkit::BodyDesc desc;
            body.GetActor()->SaveBodyToDesc(desc);
            return desc.massLocalPose.position;
        };
        EXPECT_NEAR(2.0f, centre(firstBody).x, 1e-3f);
        EXPECT_NEAR(middleY, centre(firstBody).y, 1e-3f);

        // Moved under the second body, the world pose kept.
        for (SphereCollider* sphere : spheres)
            sphere->GetGameObject()->QueryComponent<Transform>()->SetParent(
                second.QueryComponent<Transform>());
        // The centre of mass is given relative to the body. The spheres keep their world x of 2
        // while the second body stands at x = 10, so the expected local x is 2 - 10 = -8. The y
        // stays the same because both bodies are at y = 0.
        Rigidbody& secondBody = *second.QueryComponent<Rigidbody>();
        EXPECT_EQ(&secondBody, BodyOfShape(*spheres.back()));
        EXPECT_EQ(0, firstBody.GetActor()->GetShapeCount());
        EXPECT_EQ(children, secondBody.GetActor()->GetShapeCount());
        secondBody.SetMass(2.0f);
        EXPECT_NEAR(-8.0f, centre(secondBody).x, 1e-3f) << "the moved colliders weigh the second body";
        EXPECT_NEAR(middleY, centre(secondBody).y, 1e-3f);
        // The first body now holds no shapes, so its mass falls back to its origin, as for a body
        // with only triggers.
        firstBody.SetMass(2.0f);
        EXPECT_FLOAT_EQ(0.0f, centre(firstBody).x) << "none weighs the first body any more";

        // The second body removed and added again.
        DestroyObjectHighLevel(&secondBody);
        EXPECT_EQ(nullptr, BodyOfShape(*spheres.back())) << "left static";
        Rigidbody& again = Add<Rigidbody>(second);
        EXPECT_EQ(&again, BodyOfShape(*spheres.back()));
        again.SetMass(3.0f);
        EXPECT_NEAR(-8.0f, centre(again).x, 1e-3f) << "the colliders weigh the new body";
        EXPECT_NEAR(middleY, centre(again).y, 1e-3f);
        EXPECT_FLOAT_EQ(3.0f, again.GetMass());
        // The step comes before the ray so that work put off until the next step, such as the tree
        // of the forty children, is done when the ray looks for them. The ray runs along z at x =
        // 2, y = 0 and so meets only the first sphere; the next one starts half a unit higher.
        Step();
        RaycastHit hit;
        ASSERT_TRUE(Manager().RaycastClosestShape(
            Ray(Vector3f(2.0f, 0.0f, -5.0f), Vector3f(0.0f, 0.0f, 1.0f)), INFINITY, hit, -1));
        EXPECT_EQ(spheres.front(), hit.collider) << "the body's children are found where they stand";

        // The next round puts its own bodies at the same places, so those of this round must be
        // gone by then.
        DestroyObjectHighLevel(&first);
        DestroyObjectHighLevel(&second);
    }
}

TEST_F(RigidbodyTest, KinematicBodyFollowsItsTransformUntilAScriptMovesIt)
{
    GameObject& gameObject = MakeAt("Platform", Vector3f(0.0f, 1.0f, 0.0f));
    Add<BoxCollider>(gameObject);
    Rigidbody& body = Add<Rigidbody>(gameObject);
    body.SetIsKinematic(true);
    Transform& transform = *gameObject.QueryComponent<Transform>();

    // Moving the Transform does not move the body at once: the pose becomes the target of the next
    // step, so the body's position is checked only after Step.
    transform.SetPosition(Vector3f(2.0f, 1.0f, 0.0f));
    EXPECT_TRUE(body.IsTransformDriven());
    Step();
    EXPECT_FLOAT_EQ(2.0f, body.GetPosition().x) << "the kinematic target is the Transform's pose";
    EXPECT_FLOAT_EQ(2.0f, transform.GetPosition().x);

    // MovePosition ends the Transform's lead. From here on the flow is reversed: the step moves
    // the body to 4, and the write-back carries that to the Transform, which still stood at 2.
    body.MovePosition(Vector3f(4.0f, 1.0f, 0.0f));
    EXPECT_FALSE(body.IsTransformDriven());
    Step();
    EXPECT_FLOAT_EQ(4.0f, transform.GetPosition().x) << "after MovePosition the write-back places the Transform";
}

TEST_F(RigidbodyTest, DeactivationKeepsTheVelocityAndReactivationRebuildsTheColliders)
{
    Rigidbody& body = MakeBall(Vector3f(0.0f, 10.0f, 0.0f));
    SphereCollider& sphere = *body.GetGameObject()->QueryComponent<SphereCollider>();
    body.SetVelocity(Vector3f(3.0f, 0.0f, 0.0f));

    // The actor is moved to the inactive scene rather than destroyed, which is why it can still be
    // asked for its velocity. The collider's shape does not go with it; it is dropped here and
    // made again on activation, attached to the same body.
    body.GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_EQ(GetInactivePhysicsScene(), &body.GetActor()->GetScene());
    EXPECT_EQ(nullptr, sphere.GetShapeIfExists());
    EXPECT_FLOAT_EQ(3.0f, body.GetVelocity().x);

    body.GetGameObject()->Activate();
    EXPECT_EQ(GetPhysicsScene(), &body.GetActor()->GetScene());
    EXPECT_FLOAT_EQ(3.0f, body.GetVelocity().x);
    EXPECT_EQ(&body, BodyOfShape(sphere));
}

TEST_F(RigidbodyTest, TheSameCollisionDetectionModeTwiceRebuildsTheShapesOnce)
{
    Rigidbody& body = MakeBall(Vector3f(0.0f, 10.0f, 0.0f));
    SphereCollider& sphere = *body.GetGameObject()->QueryComponent<SphereCollider>();
    body.SetCollisionDetectionMode(2);
    // The shape's address stands for its identity: if setting the same mode again built a new
    // shape, the comparison below would see another pointer while this one is still alive.
    physkit::Shape* rebuilt = sphere.GetShapeIfExists();
    ASSERT_NE(nullptr, rebuilt);
    EXPECT_NE(nullptr, rebuilt->GetCCDSkeleton()) << "a half-size skeleton for continuous collision";
    EXPECT_TRUE(rebuilt->GetFlag(physkit::kShapeDynamicDynamicCCD));
    body.SetCollisionDetectionMode(2);
    EXPECT_EQ(rebuilt, sphere.GetShapeIfExists());
    body.SetCollisionDetectionMode(1);
    // The shape is fetched again instead of using the earlier pointer, since a change of mode may
    // have replaced it.
    EXPECT_FALSE(sphere.GetShapeIfExists()->GetFlag(physkit::kShapeDynamicDynamicCCD));
}

// Refused values are reported and change nothing.
TEST_F(RigidbodyTest, BadValuesAreRefusedWithAnErrorAndChangeNothing)
{
    Rigidbody& body = MakeBall(Vector3f(0.0f, 1.0f, 0.0f));
    // Mass and drag are moved off their defaults of 1 and 0, so a setter that reset the body
    // instead of leaving it alone would be noticed. Angular drag stays at its default of 0.05.
    body.SetMass(2.0f);
    body.SetDrag(0.5f);
    const float nan = std::nanf("");
    struct Case
    {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"mass 0", [&] { body.SetMass(0.0f); }},
        {"mass -1", [&] { body.SetMass(-1.0f); }},
        {"mass NaN", [&] { body.SetMass(nan); }},
        {"negative drag", [&] { body.SetDrag(-1.0f); }},
        {"NaN drag", [&] { body.SetAngularDrag(nan); }},
        {"NaN position", [&] { body.SetPosition(Vector3f(nan, 0.0f, 0.0f)); }},
        {"NaN velocity", [&] { body.SetVelocity(Vector3f(0.0f, nan, 0.0f)); }},
        {"infinite force", [&] { body.AddForce(Vector3f(INFINITY, 0.0f, 0.0f)); }},
    };
    for (const Case& testCase : cases)
    {
        // A capture for each case keeps the count at one error for that call alone. No step is run
        // in the loop, so gravity cannot move the ball and the position and velocity can be
        // compared exactly.
        LogCapture log;
        testCase.act();
        EXPECT_EQ(1, log.CountOfType(LogType_Error)) << testCase.what;
        EXPECT_FLOAT_EQ(2.0f, body.GetMass()) << testCase.what;
        EXPECT_FLOAT_EQ(0.5f, body.GetDrag()) << testCase.what;
        EXPECT_FLOAT_EQ(0.05f, body.GetAngularDrag()) << testCase.what;
        EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), body.GetPosition()) << testCase.what;
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), body.GetVelocity()) << testCase.what;
    }
}

// A level's body whose stored mass the kit cannot simulate (gravity on 3.4e38
// overflows) is brought into range as it wakes; a zero rotation is refused.
TEST_F(RigidbodyTest, AStoredMassPastTheKitsRangeAndAZeroRotationLeaveTheSceneFinite)
{
    MakeFloor();
    Rigidbody& body = MakeBall(Vector3f(0.0f, 1.0f, 0.0f));
    StoreMass(body, 3.4e38f);
    {
        LogCapture log;
        // The stored mass takes effect through this call, made by hand as a level load would make
        // it. One error is expected, and the mass ends at the kit's upper limit instead of being
        // refused, since a stored value has no earlier one to fall back on.
        body.AwakeFromLoad(kAwakeFromMainThreadLoad);
        EXPECT_EQ(1, log.CountOfType(LogType_Error));
        EXPECT_TRUE(log.Contains("has the mass 3.4e+38"));
    }
    EXPECT_FLOAT_EQ(physkit::kMaxBodyMass, body.GetMass());
    {
        LogCapture log;
        body.SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(1, log.CountOfType(LogType_Error));
    }
    // Twenty steps with floor contact give a bad mass or rotation time to spread into the pose; a
    // single NaN in any of the seven values fails the test.
    Step(20);
    const Vector3f position = body.GetPosition();
    const Quaternionf rotation = body.GetRotation();
    for (float value : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w})
        EXPECT_TRUE(std::isfinite(value));
}

// Values past what the kit's float arithmetic takes (the inverse of a tiny
// mass, the bounds of a huge radius, the square of a huge speed) are refused
// with an error, or a stored one brought into range, and the scene stays
// finite; before, each of them gave NaN poses without a word.
TEST_F(RigidbodyTest, ValuesPastTheKitsRangesAreRefusedAndTheSceneStaysFinite)
{
    MakeFloor();
    struct Case
    {
        const char* what;
        std::function<void(Rigidbody&)> act;
    };
    // Each of these numbers fits a float, but arithmetic on it may not: 1e20 squared is 1e40, past
    // the float limit of about 3.4e38, and twice FLT_MAX is infinite.
    const Case cases[] = {
        {"mass 1e-38", [](Rigidbody& body) { body.SetMass(1e-38f); }},
        {"stored mass 1e-38",
         [](Rigidbody& body) {
             // The stored case needs both calls: the first puts the tiny mass into the body
             // unchecked, the second reports it and brings it into range.
             StoreMass(body, 1e-38f);
             body.AwakeFromLoad(kAwakeFromMainThreadLoad);
         }},
        {"velocity 1e20", [](Rigidbody& body) { body.SetVelocity(Vector3f(1e20f, 0.0f, 0.0f)); }},
        {"angular velocity 1e20", [](Rigidbody& body) { body.SetAngularVelocity(Vector3f(0.0f, 1e20f, 0.0f)); }},
        {"force 1e30", [](Rigidbody& body) { body.AddForce(Vector3f(0.0f, 1e30f, 0.0f)); }},
        {"torque 1e30", [](Rigidbody& body) { body.AddTorque(Vector3f(1e30f, 0.0f, 0.0f)); }},
        {"position 1e30", [](Rigidbody& body) { body.SetPosition(Vector3f(1e30f, 0.0f, 0.0f)); }},
        {"radius FLT_MAX",
         [](Rigidbody& body) { body.GetGameObject()->QueryComponent<SphereCollider>()->SetRadius(FLT_MAX); }},
    };
    float x = -8.0f;
    for (const Case& testCase : cases)
    {
        // A new ball for each case, 2 apart from x = -8 to 6. With a radius of 0.5 they do not
        // touch, so one case cannot disturb the next.
        Rigidbody& body = MakeBall(Vector3f(x, 1.0f, 0.0f));
        x += 2.0f;
        {
            // The capture ends before the steps, so only what the refused call itself reports is
            // counted.
            LogCapture log;
            testCase.act(body);
            EXPECT_EQ(1, log.CountOfType(LogType_Error)) << testCase.what;
        }
        Step(20);
        const Vector3f position = body.GetPosition();
        const Quaternionf rotation = body.GetRotation();
        for (float value : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w})
            EXPECT_TRUE(std::isfinite(value)) << testCase.what;
        EXPECT_GT(body.GetMass(), 0.0f) << testCase.what;
    }
}

TEST_F(RigidbodyTest, AKinematicBodyRefusesVelocitiesAndIgnoresForces)
{
    Rigidbody& body = MakeBall(Vector3f(0.0f, 1.0f, 0.0f));
    body.SetIsKinematic(true);
    LogCapture log;
    body.SetVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
    body.AddForce(Vector3f(100.0f, 0.0f, 0.0f));
    // The capture spans both calls, so a count still at 1 means that the force added no error of
    // its own, unlike the velocity before it.
    EXPECT_EQ(1, log.CountOfType(LogType_Error)) << "forces on kinematic bodies are skipped by the engine";
    Step();
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), body.GetPosition());
}

} // namespace
