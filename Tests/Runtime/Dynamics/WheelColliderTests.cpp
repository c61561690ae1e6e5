// Wheel colliders over the real kit (the class is built, not registered:
// these tests register it): the body it needs, the scaled kit wheel, the
// wheel's fixed material and trigger flag, its setters and their wake-up,
// its stored form, and a car resting on four of them.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <functional>

namespace
{

// Adds to PhysicsTest a place for assets such as materials, which belong to no game object and so
// need a cleanup of their own.
class WheelColliderTest : public PhysicsTest
{
protected:
    void TearDown() override
    {
        // Runs before the base teardown, so the objects made through m_Made are gone before
        // PhysicsTest takes down what it set up.
        m_Made.DestroySurvivors();
        PhysicsTest::TearDown();
    }
    // A wheel on a body of its own at the position.
    WheelCollider& MakeWheelOnBody(const Vector3f& position)
    {
        GameObject& gameObject = MakeAt("Wheel", position);
        // The body goes on before the wheel, because a wheel added without one gets no shape. In
        // this order callers can use GetShapeIfExists or the body's actor straight away.
        Add<Rigidbody>(gameObject);
        return Add<WheelCollider>(gameObject);
    }

    MadeObjects m_Made;
};

TEST_F(WheelColliderTest, AWheelNeedsARigidbodyAndTakesOneAddedLater)
{
    LogCapture log;
    GameObject& gameObject = MakeAt("Wheel", Vector3f(0, 1, 0));
    WheelCollider& wheel = Add<WheelCollider>(gameObject);
    // A missing body does not stop the component from being added. The wheel stays on the object
    // without a shape and logs why.
    EXPECT_EQ(nullptr, wheel.GetShapeIfExists());
    EXPECT_TRUE(log.Contains("WheelCollider requires an attached Rigidbody to function."));

    // Adding the body is enough: the test calls neither ReCreate nor a setter, yet the waiting
    // wheel must now have its shape, and on a dynamic actor.
    Add<Rigidbody>(gameObject);
    ASSERT_NE(nullptr, wheel.GetShapeIfExists());
    EXPECT_EQ(physkit::kShapeWheel, wheel.GetShapeIfExists()->GetType());
    EXPECT_TRUE(wheel.GetShapeIfExists()->GetActor().IsDynamic());
}

TEST_F(WheelColliderTest, TheKitWheelTakesTheScaledSettings)
{
    GameObject& parent = MakeAt("Scaled", Vector3f(0, 5, 0));
    // The three factors differ so that the checks show which axis is used. With y, radius 0.5
    // becomes 1.0 and travel 0.25 becomes 0.5; with x the radius would be 1.5.
    parent.QueryComponent<Transform>()->SetLocalScale(Vector3f(3, 2, 1));
    Add<Rigidbody>(parent);
    // The child has no body of its own, so its shape must land on the parent's actor. It sits at
    // the parent's height, which leaves the wheel's centre as the sole source of a y offset.
    GameObject& child = MakeAt("Wheel", Vector3f(1, 5, 0), parent.QueryComponent<Transform>());
    WheelCollider& wheel = Add<WheelCollider>(child);
    wheel.SetRadius(0.5f);
    wheel.SetSuspensionDistance(0.25f);
    wheel.SetSuspensionSpring(JointSpring{50.0f, 4.0f, 0.5f});
    wheel.SetCenter(Vector3f(0, -1, 0));
    // The shape is fetched once and read until the end of the test. The later setters and the
    // scale change must therefore update this same shape; replacing it would leave the reference
    // dangling.
    physkit::Shape& shape = *wheel.GetShapeIfExists();
    EXPECT_EQ(&shape.GetActor(), parent.QueryComponent<Rigidbody>()->GetActor()) << "on the parent's body";
    EXPECT_FLOAT_EQ(1.0f, shape.GetRadius()) << "radius times the lossy scale's y";
    EXPECT_FLOAT_EQ(0.5f, shape.GetSuspensionTravel());
    EXPECT_FLOAT_EQ(50.0f, shape.GetSuspension().spring);
    EXPECT_FLOAT_EQ(4.0f, shape.GetSuspension().damper);
    EXPECT_FLOAT_EQ(0.5f, shape.GetSuspension().targetValue);
    EXPECT_EQ(6u, shape.GetWheelFlags());
    // Centre -1 times the y scale 2 gives -2; the shared height of parent and child adds nothing.
    EXPECT_NEAR(-2.0f, shape.GetLocalPose().position.y, 1e-5f) << "the centre, scaled, in the body's frame";
    EXPECT_FLOAT_EQ(1.0f, shape.GetInverseWheelMass()) << "Reset's mass 1";

    // A mass of zero is raised to 0.00001 before it is stored, since the kit is given the inverse.
    // That keeps the inverse finite: 1 / 0.00001 = 100000.
    wheel.SetMass(0.0f);
    EXPECT_FLOAT_EQ(0.00001f, wheel.GetMass());
    EXPECT_NEAR(100000.0f, shape.GetInverseWheelMass(), 1.0f);
    // The five values differ from each other, so a field copied into the wrong place shows up. The
    // second is the extremum value, the third the asymptote slip and the last the stiffness.
    const WheelFrictionCurve grip = {0.5f, 300.0f, 1.5f, 200.0f, 2.0f};
    wheel.SetForwardFriction(grip);
    wheel.SetSidewaysFriction(WheelFrictionCurve{0.2f, 100.0f, 0.4f, 50.0f, 3.0f});
    EXPECT_FLOAT_EQ(300.0f, shape.GetLongitudalTireForceFunction().extremumValue);
    EXPECT_FLOAT_EQ(2.0f, shape.GetLongitudalTireForceFunction().stiffnessFactor);
    EXPECT_FLOAT_EQ(0.4f, shape.GetLateralTireForceFunction().asymptoteSlip);

    // No setter is called after this. Radius 0.5 times 4 must give 2 and travel 0.25 times 4 must
    // give 1, from the transform change alone.
    parent.QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 4, 1));
    EXPECT_FLOAT_EQ(2.0f, shape.GetRadius()) << "a scale change reaches the wheel";
    EXPECT_FLOAT_EQ(1.0f, shape.GetSuspensionTravel());
}

TEST_F(WheelColliderTest, AWheelIsNeverATriggerAndKeepsTheFrictionlessMaterial)
{
    PhysicMaterial& rubber = *m_Made.Produce<PhysicMaterial>();
    GameObject& gameObject = MakeAt("Wheel", Vector3f(0, 1, 0));
    Add<Rigidbody>(gameObject);
    WheelCollider& wheel = Add<WheelCollider>(gameObject);
    wheel.SetMaterial(&rubber);
    wheel.SetIsTrigger(true);
    // Building the shape again from the stored settings shows that neither the rubber material nor
    // the trigger request was kept for a later creation.
    wheel.ReCreate();
    ASSERT_NE(nullptr, wheel.GetShapeIfExists());
    EXPECT_FALSE(wheel.GetIsTrigger());
    EXPECT_EQ(0u, wheel.GetShapeIfExists()->GetFlags() & physkit::kShapeTriggerFlags);
    EXPECT_EQ(2, wheel.GetShapeIfExists()->GetMaterial());
    // A load takes another path to the kit than the setters do, so the material index is checked a
    // second time after it.
    wheel.AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_EQ(2, wheel.GetShapeIfExists()->GetMaterial()) << "a load does not bring the Collider's material";
}

TEST_F(WheelColliderTest, ChangingAnySettingWakesASleepingBody)
{
    WheelCollider& wheel = MakeWheelOnBody(Vector3f(0, 10, 0));
    Rigidbody& body = *wheel.GetGameObject()->QueryComponent<Rigidbody>();
    // Every entry must really change its value, because a setter given the stored value does
    // nothing and would not wake the body. The relative entries add to the current value; the
    // spring and the curves differ from the ones a new wheel starts with.
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"centre", [&] { wheel.SetCenter(wheel.GetCenter() + Vector3f(0, 0.1f, 0)); }},
        {"radius", [&] { wheel.SetRadius(wheel.GetRadius() + 0.1f); }},
        {"suspension distance", [&] { wheel.SetSuspensionDistance(wheel.GetSuspensionDistance() + 0.1f); }},
        {"spring", [&] { wheel.SetSuspensionSpring(JointSpring{20.0f, 1.0f, 0.0f}); }},
        {"mass", [&] { wheel.SetMass(wheel.GetMass() + 1.0f); }},
        {"forward friction", [&] { wheel.SetForwardFriction(WheelFrictionCurve{1, 10, 2, 5, 1}); }},
        {"sideways friction", [&] { wheel.SetSidewaysFriction(WheelFrictionCurve{1, 10, 2, 5, 1}); }},
    };
    for (const auto& change : changes)
    {
        // The previous entry woke the body, so it is put to sleep again for each one. The
        // assertion guards the check after the change, which would pass without proof on a body
        // that was already awake.
        body.GetActor()->PutToSleep();
        ASSERT_TRUE(body.IsSleeping()) << change.what;
        change.change();
        EXPECT_FALSE(body.IsSleeping()) << change.what;
    }
}

// The setters skip values equal to the stored ones: a load, which writes the
// fields first, must still bring every loaded setting to the kit.
TEST_F(WheelColliderTest, ALoadOverALiveWheelBringsEverySettingToTheKit)
{
    WheelCollider& wheel = MakeWheelOnBody(Vector3f(0, 10, 0));
    const WheelFrictionCurve stored = {0.5f, 300.0f, 1.5f, 200.0f, 2.0f};
    // These three values reach the kit by different ways: as an inverse mass, as a tyre function
    // and as the shape's local pose.
    wheel.SetMass(4.0f);
    wheel.SetForwardFriction(stored);
    wheel.SetCenter(Vector3f(0, -0.5f, 0));
    std::vector<UInt8> data;
    WriteObjectToVector(wheel, data);

    // Moves both the fields and the kit away from the saved state. Without this the kit would
    // still hold the saved values, and the checks below would pass even if the load brought
    // nothing over.
    wheel.SetMass(2.0f);
    wheel.SetForwardFriction(WheelFrictionCurve{1, 10, 2, 5, 1});
    wheel.SetCenter(Vector3f(0, 0, 0));
    ReadObjectFromVector(wheel, data);
    wheel.AwakeFromLoad(kAwakeFromMainThreadLoad);
    physkit::Shape& shape = *wheel.GetShapeIfExists();
    // The loaded mass 4 gives 1 / 4 = 0.25; the mass 2 set in between would have left 0.5.
    EXPECT_FLOAT_EQ(0.25f, shape.GetInverseWheelMass());
    EXPECT_FLOAT_EQ(300.0f, shape.GetLongitudalTireForceFunction().extremumValue);
    EXPECT_NEAR(-0.5f, shape.GetLocalPose().position.y, 1e-5f);
}

TEST_F(WheelColliderTest, IllegalSettingsAreReportedAndGiveNoShape)
{
    LogCapture log;
    WheelCollider& wheel = MakeWheelOnBody(Vector3f(0, 1, 0));
    wheel.SetSuspensionSpring(JointSpring{-5.0f, 0.0f, 0.0f});
    EXPECT_EQ(-5.0f, wheel.GetSuspensionSpring().spring) << "stored; the kit refuses it";
    // The setter keeps the negative spring, and the refusal is checked once the shape is built
    // anew. The wheel must then end up without a shape instead of keeping the earlier one.
    wheel.ReCreate();
    EXPECT_EQ(nullptr, wheel.GetShapeIfExists());
    EXPECT_TRUE(log.Contains("This collider has some illegal parameters."));
}

TEST_F(WheelColliderTest, SmartResetFitsTheBoundsAndResetsTheCurves)
{
    SetLocalBoundsFunction([](GameObject&, AABB& bounds) {
        // The extents differ between y and the other axes, so the expected radius 0.4 can come
        // only from the height; the width would give 0.3. The travel follows as a tenth of the
        // radius, 0.04.
        bounds = AABB(Vector3f(0.0f, 0.2f, 0.0f), Vector3f(0.3f, 0.4f, 0.3f));
        return true;
    });
    WheelCollider& fitted = MakeWheelOnBody(Vector3f(0, 1, 0));
    // The function has to be cleared before the second wheel is added, or that wheel would be
    // fitted to the same bounds instead of getting radius 1 and travel 0.1.
    SetLocalBoundsFunction(nullptr);
    WheelCollider& plain = MakeWheelOnBody(Vector3f(5, 1, 0));
    EXPECT_EQ(Vector3f(0.0f, 0.2f, 0.0f), fitted.GetCenter());
    EXPECT_FLOAT_EQ(0.4f, fitted.GetRadius());
    EXPECT_FLOAT_EQ(0.04f, fitted.GetSuspensionDistance());
    EXPECT_FLOAT_EQ(1.0f, plain.GetRadius());
    EXPECT_FLOAT_EQ(0.1f, plain.GetSuspensionDistance());
    const WheelFrictionCurve reset = {1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};
    for (WheelCollider* wheel : {&fitted, &plain})
    {
        EXPECT_TRUE(wheel->GetForwardFriction() == reset);
        EXPECT_TRUE(wheel->GetSidewaysFriction() == reset);
        EXPECT_FLOAT_EQ(1.0f, wheel->GetMass());
        EXPECT_FLOAT_EQ(1.0f, wheel->GetSuspensionSpring().spring);
    }
}

// Four wheels, 0.3 m with 0.2 m of travel sprung at 100 N/m, under a 1 kg
// body: each spring carries a quarter of the weight.
TEST_F(WheelColliderTest, ACarRestsOnItsFourWheelsAboveTheGround)
{
    // The box is one metre high and centred at -0.5, which puts the ground's surface at y = 0.
    BoxCollider& ground = Add<BoxCollider>(MakeAt("Ground", Vector3f(0, -0.5f, 0)));
    ground.SetSize(Vector3f(20, 1, 20));
    GameObject& car = MakeAt("Car", Vector3f(0, 1, 0));
    Add<BoxCollider>(car).SetSize(Vector3f(1, 0.5f, 2));
    Add<Rigidbody>(car);
    // One wheel near each corner of the body. They sit at 0.75, level with the underside of the
    // car's box: centre 1 less half its height of 0.5.
    for (float x : {-0.5f, 0.5f})
        for (float z : {-0.8f, 0.8f})
        {
            WheelCollider& wheel =
                Add<WheelCollider>(MakeAt("Wheel", Vector3f(x, 0.75f, z), car.QueryComponent<Transform>()));
            wheel.SetRadius(0.3f);
            wheel.SetSuspensionDistance(0.2f);
            wheel.SetSuspensionSpring(JointSpring{100.0f, 5.0f, 0.0f});
            wheel.SetMass(0.05f);
        }
    car.QueryComponent<Rigidbody>()->SetMass(1.0f);
    Step(150);
    // A quarter of 9.81 N on a 100 N/m spring presses it in by about 0.0245 m. The car's centre is
    // 0.25 above the wheel centres, and these are radius 0.3 plus travel 0.2 above the ground, so
    // it rests near 0.7255. The tolerance of 0.01 is smaller than the compression, so springs that
    // did not give would fail.
    const float compression = 9.81f / 4.0f / 100.0f;
    EXPECT_NEAR(0.25f + 0.5f - compression, car.QueryComponent<Transform>()->GetPosition().y, 0.01f);
}

} // namespace
