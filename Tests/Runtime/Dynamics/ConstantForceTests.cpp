// ConstantForce in the fixed step: the fixed-update behaviours push, then
// the physics manager steps.

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <cmath>

namespace
{

class ConstantForceTest : public PhysicsTest
{
protected:
    void FixedSteps(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            GetFixedBehaviourManager().Update();
            Step();
        }
    }
    // A body without gravity, pushed by a constant force of its own.
    ConstantForce& PushedBody(const char* name, const Vector3f& position, Rigidbody*& body)
    {
        GameObject& object = MakeAt(name, position);
        body = &Add<Rigidbody>(object);
        body->SetUseGravity(false);
        return Add<ConstantForce>(object);
    }
};

TEST_F(ConstantForceTest, TenNewtonsOnOneKilogramFor50StepsGiveTenMetresPerSecond)
{
    GameObject& object = MakeAt("Pushed", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody& body = Add<Rigidbody>(object);
    body.SetUseGravity(false);
    ConstantForce& force = Add<ConstantForce>(object);
    force.SetForce(Vector3f(10.0f, 0.0f, 0.0f));
    FixedSteps(50);
    EXPECT_NEAR(10.0f, body.GetVelocity().x, 1e-3f);
    EXPECT_NEAR(0.0f, body.GetVelocity().y, 1e-6f);
}

// In the body's frame: a body turned 90 degrees about y is pushed along -z
// by a relative force along +x.
TEST_F(ConstantForceTest, RelativeForcesActInTheBodysFrame)
{
    GameObject& object = MakeAt("Turned", Vector3f(0.0f, 0.0f, 0.0f));
    object.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f));
    Rigidbody& body = Add<Rigidbody>(object);
    body.SetUseGravity(false);
    Add<ConstantForce>(object).SetRelativeForce(Vector3f(10.0f, 0.0f, 0.0f));
    FixedSteps(50);
    EXPECT_NEAR(0.0f, body.GetVelocity().x, 1e-3f);
    EXPECT_NEAR(-10.0f, body.GetVelocity().z, 1e-3f);
}

TEST_F(ConstantForceTest, KinematicDisabledOrBodilessNothingMoves)
{
    enum Case
    {
        kKinematic,
        kDisabled,
        kBodiless
    };
    for (Case c : {kKinematic, kDisabled, kBodiless})
    {
        GameObject& object = MakeAt("Still", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody* body = &Add<Rigidbody>(object);
        body->SetUseGravity(false);
        body->SetIsKinematic(c == kKinematic);
        ConstantForce& force = Add<ConstantForce>(object);
        if (c == kBodiless)
        {
            // The force requires a body: only a forced removal takes it.
            DestroyObjectHighLevel(body, true);
            body = nullptr;
        }
        force.SetForce(Vector3f(10.0f, 0.0f, 0.0f));
        force.SetTorque(Vector3f(0.0f, 10.0f, 0.0f));
        if (c == kDisabled)
            force.SetEnabled(false);
        FixedSteps(10);
        EXPECT_EQ(0.0f, object.QueryComponent<Transform>()->GetPosition().x) << c;
        if (body != nullptr)
        {
            EXPECT_EQ(0.0f, body->GetAngularVelocity().y) << c;
        }
        DestroyObjectHighLevel(&object);
    }
}

// A stored force past what the body takes acts cut to that limit in its
// direction, told once, not refused every step; a heavy body's limit grows
// with its mass.
TEST_F(ConstantForceTest, AForcePastTheBodysLimitActsCutToItAndIsToldOnce)
{
    Rigidbody* pushed = nullptr;
    ConstantForce& force = PushedBody("Pushed", Vector3f(0.0f, 0.0f, 0.0f), pushed);
    Rigidbody& body = *pushed;
    force.SetForce(Vector3f(1e30f, 0.0f, 0.0f));
    force.SetTorque(Vector3f(0.0f, std::nanf(""), 0.0f));
    LogCapture log;
    FixedSteps(5);
    EXPECT_EQ(1u, log.Size());
    EXPECT_TRUE(log.Contains("past what its rigidbody takes"));
    const Vector3f velocity = body.GetVelocity();
    EXPECT_TRUE(std::isfinite(velocity.x) && velocity.x > 1000.0f) << velocity.x;
    EXPECT_TRUE(std::isfinite(body.GetAngularVelocity().y));

    Rigidbody* heavy = nullptr;
    PushedBody("Heavy", Vector3f(10.0f, 0.0f, 0.0f), heavy).SetForce(Vector3f(1e13f, 0.0f, 0.0f));
    heavy->SetMass(1e12f);
    FixedSteps(50);
    EXPECT_EQ(1u, log.Size()) << "within the heavy body's limit";
    EXPECT_NEAR(10.0f, heavy->GetVelocity().x, 0.01f);
}

} // namespace
