// Joints over the real kit: the base's frames and life, the hinge and the
// configurable joint as their kit descriptors show them and as they move
// bodies, and breaking through the physics messages.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <cmath>

namespace
{

class JointTest : public PhysicsTest
{
protected:
    // A body at the position, without gravity unless asked.
    Rigidbody& BodyAt(const char* name, const Vector3f& position, bool gravity = false)
    {
        Rigidbody& body = Add<Rigidbody>(MakeAt(name, position));
        body.SetUseGravity(gravity);
        return body;
    }
    template <class Desc>
    static Desc KitDescOf(const Joint& joint)
    {
        Desc desc;
        EXPECT_NE(nullptr, joint.GetKitJoint());
        if (joint.GetKitJoint() != nullptr)
            joint.GetKitJoint()->SaveToDesc(desc);
        return desc;
    }
    static Transform& TransformOf(Component& component)
    {
        return *component.GetGameObject()->QueryComponent<Transform>();
    }
};

TEST_F(JointTest, ResetPutsTheAnchorOnTopOfTheBoundsAndTheAxisAlongX)
{
    SetLocalBoundsFunction([](GameObject&, AABB& bounds) {
        bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        return true;
    });
    HingeJoint& cube = Add<HingeJoint>(MakeAt("Cube", Vector3f(0, 0, 0)));
    SetLocalBoundsFunction(nullptr);
    EXPECT_EQ(Vector3f(0.0f, 0.5f, 0.0f), cube.GetAnchor());
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), cube.GetAxis());
    HingeJoint& bare = Add<HingeJoint>(MakeAt("Bare", Vector3f(0, 0, 0)));
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), bare.GetAnchor());
}

// Without a connected body the second frame is the world's: the anchor's
// world position, the world axis. A zero axis counts as x.
TEST_F(JointTest, FramesOfAJointToTheWorldAndToABody)
{
    Rigidbody& body = BodyAt("Body", Vector3f(1, 2, 3));
    TransformOf(body).SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    HingeJoint& hinge = Add<HingeJoint>(*body.GetGameObject());
    hinge.SetAnchor(Vector3f(0, 1, 0));
    hinge.SetAxis(Vector3f(0, 0, 0));
    hinge.Create();
    physkit::RevoluteJointDesc toWorld = KitDescOf<physkit::RevoluteJointDesc>(hinge);
    EXPECT_EQ(nullptr, toWorld.actors[1]);
    EXPECT_NEAR(3.0f, toWorld.localAnchor[1].y, 1e-5f);
    EXPECT_NEAR(1.0f, toWorld.localAnchor[1].x, 1e-5f);
    EXPECT_NEAR(1.0f, toWorld.localAxis[0].x, 1e-5f) << "a zero axis is x";
    EXPECT_NEAR(-1.0f, toWorld.localAxis[1].z, 1e-5f) << "x turned a quarter about y, in world space";

    Rigidbody& other = BodyAt("Other", Vector3f(1, 5, 3));
    hinge.SetConnectedBody(&other);
    physkit::RevoluteJointDesc toBody = KitDescOf<physkit::RevoluteJointDesc>(hinge);
    EXPECT_EQ(other.GetActor(), toBody.actors[1]);
    EXPECT_NEAR(-2.0f, toBody.localAnchor[1].y, 1e-5f) << "relative to the connected body";

    hinge.SetConnectedBody(&body);
    hinge.CheckConsistency();
    EXPECT_EQ(nullptr, hinge.GetConnectedBody()) << "a joint never connects its own body";
}

TEST_F(JointTest, DeactivationReleasesTheKitJointAndActivationMakesANewOne)
{
    Rigidbody& body = BodyAt("Body", Vector3f(0, 0, 0));
    HingeJoint& hinge = Add<HingeJoint>(*body.GetGameObject());
    ASSERT_NE(nullptr, hinge.GetKitJoint());
    EXPECT_EQ(1, GetPhysicsScene()->GetJointCount());
    body.GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_EQ(nullptr, hinge.GetKitJoint());
    EXPECT_EQ(0, GetPhysicsScene()->GetJointCount());
    TransformOf(body).SetPosition(Vector3f(0, 7, 0));
    body.GetGameObject()->Activate();
    ASSERT_NE(nullptr, hinge.GetKitJoint());
    EXPECT_NEAR(7.0f, KitDescOf<physkit::RevoluteJointDesc>(hinge).localAnchor[1].y, 1e-5f)
        << "frames computed anew";
}

// The hinge's settings as the kit gets them: angles in radians, a limit
// pair in the wrong order exchanged, the switches as flags.
TEST_F(JointTest, HingeSettingsReachTheKitConverted)
{
    HingeJoint& hinge = Add<HingeJoint>(*BodyAt("Body", Vector3f(0, 0, 0)).GetGameObject());
    JointLimits limits;
    limits.min = 30.0f;
    limits.max = -30.0f;
    hinge.SetLimits(limits);
    JointMotor motor;
    motor.targetVelocity = 180.0f;
    motor.force = 5.0f;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);
    hinge.SetUseSpring(true);
    physkit::RevoluteJointDesc desc = KitDescOf<physkit::RevoluteJointDesc>(hinge);
    EXPECT_FLOAT_EQ(-0.5235988f, desc.limit.low.value);
    EXPECT_FLOAT_EQ(0.5235988f, desc.limit.high.value);
    EXPECT_EQ(6u, desc.flags);
    EXPECT_FLOAT_EQ(3.1415927f, desc.motor.velTarget);
    EXPECT_FLOAT_EQ(5.0f, desc.motor.maxForce);
}

TEST_F(JointTest, AHingeLimitedToThirtyDegreesStopsThereAndAMotorReachesItsSpeed)
{
    Rigidbody& limited = BodyAt("Limited", Vector3f(0, 0, 0));
    HingeJoint& limit = Add<HingeJoint>(*limited.GetGameObject());
    JointLimits limits;
    limits.min = -30.0f;
    limits.max = 30.0f;
    limit.SetLimits(limits);
    limit.SetUseLimits(true);
    limited.SetAngularVelocity(Vector3f(-3, 0, 0));

    Rigidbody& driven = BodyAt("Driven", Vector3f(5, 0, 0));
    HingeJoint& motor = Add<HingeJoint>(*driven.GetGameObject());
    JointMotor settings;
    settings.targetVelocity = 90.0f;
    settings.force = 50.0f;
    motor.SetMotor(settings);
    motor.SetUseMotor(true);
    Step(100);
    Quaternionf q = TransformOf(limited).GetRotation();
    EXPECT_NEAR(-0.5235988f, 2.0f * std::atan2(q.x, q.w), 0.02f);
    EXPECT_NEAR(1.5707964f, driven.GetAngularVelocity().x, 0.01f);
}

// The game's plane joint: z, angular x and angular y locked, axes in world
// space. A body pushed off the plane and spun stays in it, turning about z.
TEST_F(JointTest, TheGamesPlaneJointKeepsABodyInItsPlaneTurningAboutZ)
{
    Rigidbody& body = BodyAt("Flyer", Vector3f(2, 1, 0), true);
    TransformOf(body).SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.7f));
    ConfigurableJoint& joint = Add<ConfigurableJoint>(*body.GetGameObject());
    joint.SetZMotion(ConfigurableJoint::kLocked);
    joint.SetAngularXMotion(ConfigurableJoint::kLocked);
    joint.SetAngularYMotion(ConfigurableJoint::kLocked);
    joint.SetConfiguredInWorldSpace(true);
    physkit::D6JointDesc desc = KitDescOf<physkit::D6JointDesc>(joint);
    EXPECT_NEAR(1.0f, desc.localAxis[1].x, 1e-5f) << "world axes, whatever the object's rotation";
    EXPECT_NEAR(1.0f, desc.localNormal[1].y, 1e-5f);
    EXPECT_FLOAT_EQ(0.08726646f, desc.projectionAngle);

    body.SetVelocity(Vector3f(1, 0, 4));
    body.SetAngularVelocity(Vector3f(3, 3, 3));
    Step(50);
    EXPECT_NEAR(0.0f, TransformOf(body).GetPosition().z, 1e-3f);
    EXPECT_LT(TransformOf(body).GetPosition().y, 0.0f);
    Vector3f spin = body.GetAngularVelocity();
    EXPECT_NEAR(0.0f, spin.x, 1e-3f);
    EXPECT_NEAR(0.0f, spin.y, 1e-3f);
    EXPECT_GT(spin.z, 2.0f);
}

// Locking z through the setter holds a sleeping body at once; a motion the
// kit cannot honour is refused and the joint keeps what it had.
TEST_F(JointTest, ZMotionLockedOnASleepingBodyTakesHoldAtOnceAndMotionSevenIsRefused)
{
    Rigidbody& body = BodyAt("Sleeper", Vector3f(0, 0, 1));
    ConfigurableJoint& joint = Add<ConfigurableJoint>(*body.GetGameObject());
    body.SetPosition(Vector3f(0, 0, 3));
    body.GetActor()->PutToSleep();
    Step(2);
    EXPECT_NEAR(3.0f, body.GetPosition().z, 1e-5f) << "free motions hold nothing";
    joint.SetZMotion(ConfigurableJoint::kLocked);
    EXPECT_FALSE(body.IsSleeping());
    Step(20);
    EXPECT_NEAR(1.0f, body.GetPosition().z, 0.05f) << "back to the anchor's z";

    LogCapture log;
    joint.SetAngularXMotion(7);
    EXPECT_TRUE(log.Contains("cannot honour"));
    EXPECT_EQ(physkit::kMotionFree, KitDescOf<physkit::D6JointDesc>(joint).twistMotion);
    EXPECT_EQ(physkit::kJointSimulating, joint.GetKitJoint()->GetState());
}

// Break force 100 under 20 kg: one "OnJointBreak" with the impulse, then the
// component is gone; infinite maxima hold the same load.
TEST_F(JointTest, AJointOverItsBreakForceIsHeardOfOnceThenDestroyed)
{
    Rigidbody& load = BodyAt("Load", Vector3f(0, 5, 0), true);
    load.SetMass(20.0f);
    Add<MessageInterest>(*load.GetGameObject());
    HingeJoint* hinge = &Add<HingeJoint>(*load.GetGameObject());
    hinge->SetBreakForce(100.0f);
    Rigidbody& held = BodyAt("Held", Vector3f(5, 5, 0), true);
    held.SetMass(20.0f);
    Add<HingeJoint>(*held.GetGameObject());
    Step(5);
    ASSERT_EQ(1u, MessageInterest::Heard().size());
    EXPECT_EQ("OnJointBreak", MessageInterest::Heard()[0].message);
    EXPECT_NEAR(20.0f * 9.81f * 0.02f, MessageInterest::Heard()[0].impulse, 0.05f);
    EXPECT_EQ(nullptr, load.GetGameObject()->QueryComponent<HingeJoint>());
    EXPECT_NE(nullptr, held.GetGameObject()->QueryComponent<HingeJoint>());
    EXPECT_NEAR(5.0f, TransformOf(held).GetPosition().y, 1e-3f);
    EXPECT_EQ(1, GetPhysicsScene()->GetJointCount());
}

// Two joints break in the same step and the first message deactivates the
// other joint's object: that joint is destroyed without a message.
TEST_F(JointTest, AJointBrokenOnAnInactiveObjectIsDestroyedUnheard)
{
    GameObject* objects[2];
    for (int i = 0; i < 2; ++i)
    {
        Rigidbody& load = BodyAt(i == 0 ? "First" : "Second", Vector3f(3.0f * i, 5, 0), true);
        load.SetMass(20.0f);
        Add<MessageInterest>(*load.GetGameObject());
        Add<HingeJoint>(*load.GetGameObject()).SetBreakForce(100.0f);
        objects[i] = load.GetGameObject();
    }
    MessageInterest::OnHeard() = [&objects](const HeardMessage& heard) {
        objects[heard.receiver == "First" ? 1 : 0]->Deactivate(kNormalDeactivate);
    };
    Step(3);
    EXPECT_EQ(1u, MessageInterest::Heard().size());
    for (GameObject* object : objects)
        EXPECT_EQ(nullptr, object->QueryComponent<HingeJoint>());
    EXPECT_EQ(0, GetPhysicsScene()->GetJointCount());
}

// The connected body goes first: the kit joint stops, nothing crashes, and
// the next Create holds on to the world.
TEST_F(JointTest, ADestroyedConnectedBodyLeavesTheJointToTheWorldAtTheNextCreate)
{
    Rigidbody& body = BodyAt("Body", Vector3f(0, 0, 0));
    Rigidbody* other = &BodyAt("Other", Vector3f(0, 2, 0));
    HingeJoint& hinge = Add<HingeJoint>(*body.GetGameObject());
    hinge.SetConnectedBody(other);
    DestroyObjectHighLevel(other->GetGameObject());
    Step(2);
    EXPECT_EQ(physkit::kJointBroken, hinge.GetKitJoint()->GetState());
    hinge.Create();
    EXPECT_EQ(physkit::kJointSimulating, hinge.GetKitJoint()->GetState());
    EXPECT_EQ(nullptr, KitDescOf<physkit::RevoluteJointDesc>(hinge).actors[1]);
    EXPECT_EQ(1, GetPhysicsScene()->GetJointCount());
}

// A joint whose body went leaves the scene without actors: the rebuild
// releases its kit joint with the old scene, and the component keeps no
// handle into it.
TEST_F(JointTest, ASceneRebuildReleasesTheKitJointsOfTheOldScene)
{
    Rigidbody* body = &BodyAt("Body", Vector3f(0, 0, 0));
    HingeJoint& hinge = Add<HingeJoint>(*body->GetGameObject());
    DestroyObjectHighLevel(body, true);
    ASSERT_EQ(physkit::kJointBroken, hinge.GetKitJoint()->GetState());
    Manager().RecreateSceneIfEmpty();
    EXPECT_EQ(nullptr, hinge.GetKitJoint());
    EXPECT_EQ(0, GetPhysicsScene()->GetJointCount());
}

// ---- The kinds without class registration (the test binds them) --------------------------------

TEST_F(JointTest, AFixedJointLocksEveryMotionAndHoldsItsBody)
{
    Rigidbody& body = BodyAt("Glued", Vector3f(0, 4, 0), true);
    FixedJoint& joint = Add<FixedJoint>(*body.GetGameObject());
    physkit::D6JointDesc desc = KitDescOf<physkit::D6JointDesc>(joint);
    for (int motion : {desc.xMotion, desc.yMotion, desc.zMotion, desc.swing1Motion, desc.swing2Motion, desc.twistMotion})
        EXPECT_EQ(physkit::kMotionLocked, motion);
    body.SetAngularVelocity(Vector3f(1, 2, 3));
    Step(20);
    EXPECT_NEAR(4.0f, body.GetPosition().y, 1e-3f);
    EXPECT_NEAR(0.0f, Magnitude(body.GetAngularVelocity()), 1e-3f);
}

// A range given the wrong way round reaches the kit the right way round,
// with limits and spring on; the spring pulls a body back from beyond it.
TEST_F(JointTest, ASpringJointsRangeIsOrderedAndItsSpringPullsBack)
{
    Rigidbody& hub = BodyAt("Hub", Vector3f(0, 0, 0));
    hub.SetIsKinematic(true);
    Rigidbody& body = BodyAt("Bob", Vector3f(3, 0, 0));
    SpringJoint& joint = Add<SpringJoint>(*body.GetGameObject());
    EXPECT_FLOAT_EQ(0.5f, joint.GetMaxDistance()) << "Reset's range";
    joint.SetConnectedBody(&hub);
    joint.SetMinDistance(2.0f);
    joint.SetMaxDistance(1.0f);
    joint.SetSpring(50.0f);
    joint.SetDamper(10.0f);
    physkit::DistanceJointDesc desc = KitDescOf<physkit::DistanceJointDesc>(joint);
    EXPECT_FLOAT_EQ(1.0f, desc.minDistance);
    EXPECT_FLOAT_EQ(2.0f, desc.maxDistance);
    EXPECT_EQ(7u, desc.flags);
    EXPECT_FLOAT_EQ(50.0f, desc.spring.spring);
    // The anchors met at x = 3 when the joint was made: 5 apart, the damped
    // spring pulls the body back to the range's end and no further.
    body.SetPosition(Vector3f(8, 0, 0));
    Step(100);
    EXPECT_NEAR(5.0f, body.GetPosition().x, 0.1f);
}

// A zero axis is x and the swing axis is made orthogonal to it; limits
// loaded out of range are clamped; the kit gets locked linear motions,
// limited angular ones in radians and no active drive.
TEST_F(JointTest, ACharacterJointsAxesLimitsAndDrivesAsTheKitSeesThem)
{
    Rigidbody& body = BodyAt("Limb", Vector3f(0, 0, 0));
    CharacterJoint& joint = Add<CharacterJoint>(*body.GetGameObject());
    joint.SetAxis(Vector3f(0, 0, 0));
    joint.SetSwingAxis(Vector3f(1, 1, 0));
    SoftJointLimit twist;
    twist.limit = -200.0f;
    joint.SetLowTwistLimit(twist);
    SoftJointLimit swing;
    swing.limit = 250.0f;
    joint.SetSwing1Limit(swing);
    joint.CheckConsistency();
    EXPECT_FLOAT_EQ(-180.0f, joint.GetLowTwistLimit().limit);
    EXPECT_FLOAT_EQ(180.0f, joint.GetSwing1Limit().limit);

    joint.Create();
    physkit::D6JointDesc desc = KitDescOf<physkit::D6JointDesc>(joint);
    EXPECT_NEAR(1.0f, desc.localAxis[0].x, 1e-5f);
    EXPECT_NEAR(0.0f, desc.localNormal[0].x, 1e-5f) << "swing axis orthogonal to the axis";
    EXPECT_NEAR(1.0f, desc.localNormal[0].y, 1e-5f);
    EXPECT_EQ(physkit::kMotionLocked, desc.xMotion);
    EXPECT_EQ(physkit::kMotionLimited, desc.twistMotion);
    EXPECT_EQ(physkit::kMotionLimited, desc.swing2Motion);
    EXPECT_FLOAT_EQ(-3.1415927f, desc.twistLimit.low.value);
    EXPECT_FLOAT_EQ(JointDegreesToRadians(70.0f), desc.twistLimit.high.value);
    EXPECT_EQ(0u, desc.slerpDrive.driveType);
    EXPECT_EQ(0u, desc.twistDrive.driveType);
    EXPECT_EQ(uint32_t(physkit::kD6SlerpDrive), desc.flags);
}

} // namespace
