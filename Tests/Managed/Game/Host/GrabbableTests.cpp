// Grabbable items on the real physics kit (Scripts/GrabbableChecks.cs): a
// grab takes the item off the physics and onto its holder's carry point, a
// throw rebuilds it in the x-y plane and passes through the thrower for
// half a second, the registry follows the play camera's view, and a trigger
// retires an item.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Game/Host/RunTestSupport.h"

namespace
{

class Grabbables : public RunTest
{
protected:
    // The camera, the holder at the origin and the item at (3, 1, itemZ);
    // its first frame starts it.
    void MakeScene(float itemZ = 0.0f)
    {
        std::string error;
        MonoObject* camera = PlayCamera(error);
        ASSERT_NE(nullptr, camera) << error;
        void* arguments[] = {camera, &itemZ};
        Call("GrabbableChecks", "MakeScene", arguments);
        StepFrame();
    }

    void Throw(Vector3f velocity)
    {
        void* arguments[] = {&velocity};
        Call("GrabbableChecks", "Throw", arguments);
    }

    // Grabbed and carried for a second.
    void GrabAndCarry()
    {
        Call("GrabbableChecks", "Grab");
        StepFrames(30);
        ASSERT_EQ("", Run("GrabbableChecks", "ItemIsHeld"));
    }

    static Vector3f ItemPosition() { return VectorAnswer("GrabbableChecks", "ItemPosition"); }
    static bool Registered() { return Answer<bool>("GrabbableChecks", "Registered", false); }
};

TEST_F(Grabbables, AwakeMovesTheItemOntoTheXYPlane)
{
    MakeScene(4.0f);
    Vector3f at = ItemPosition();
    EXPECT_EQ(3.0f, at.x);
    EXPECT_EQ(0.0f, at.z);
    EXPECT_EQ("", Run("GrabbableChecks", "ItemIsFree"));
}

// No body or joint, a trigger collider on layer 2, a child of the holder
// eased to (0.25, 2, 0) after a short wait; the marker hides.
TEST_F(Grabbables, AGrabCarriesTheItemAsATriggerToTheCarryPoint)
{
    MakeScene();
    Call("GrabbableChecks", "Grab");
    StepFrame();
    EXPECT_EQ("", Run("GrabbableChecks", "ItemIsHeld"));
    Vector3f local = VectorAnswer("GrabbableChecks", "ItemLocalPosition");
    EXPECT_NEAR(3.0f, local.x, 1e-4f) << "not moved before the wait";
    StepFrames(30);
    EXPECT_EQ(Vector3f(0.25f, 2.0f, 0.0f), VectorAnswer("GrabbableChecks", "ItemLocalPosition"));
    EXPECT_EQ(Vector3f(0.25f, 2.0f, 0.0f), ItemPosition());
}

// Let go halfway through the carry, it stays where it was let go instead
// of being eased on, now in world space, to the carry point.
TEST_F(Grabbables, AReleaseDuringTheCarryStopsIt)
{
    MakeScene();
    Call("GrabbableChecks", "Grab");
    StepFrames(8);
    float releasedX = ItemPosition().x;
    ASSERT_GT(releasedX, 0.3f) << "still on its way";
    ASSERT_LT(releasedX, 2.9f) << "on its way";
    Throw(Vector3f(0.0f, 0.0f, 0.0f));
    StepFrames(15);
    EXPECT_NEAR(releasedX, ItemPosition().x, 1e-3f);
}

// A release of a free item is refused with a warning; grabbed again within
// the half second after a throw, the item keeps its marker hidden.
TEST_F(Grabbables, AFreeItemIsNotReleasedAndARegrabKeepsTheMarkerHidden)
{
    MakeScene();
    {
        LogCapture log;
        Throw(Vector3f(0.0f, 5.0f, 0.0f));
        EXPECT_TRUE(log.Contains("not held was released"));
    }
    EXPECT_EQ("", Run("GrabbableChecks", "ItemIsFree"));
    GrabAndCarry();
    Throw(Vector3f(0.0f, 5.0f, 0.0f));
    StepFrames(5);
    Call("GrabbableChecks", "Grab");
    StepFrames(30);
    EXPECT_EQ("", Run("GrabbableChecks", "ItemIsHeld"));
}

// Thrown down through the holder: it passes it while ignored, then falls on.
TEST_F(Grabbables, AThrowPassesThroughTheThrowerForHalfASecond)
{
    MakeScene();
    GrabAndCarry();
    Throw(Vector3f(0.0f, -20.0f, 0.0f));
    StepFrames(12);
    EXPECT_LT(ItemPosition().y, -1.5f) << "through the holder's box";
    StepFrames(2);
    EXPECT_NE("", Run("GrabbableChecks", "ItemIsFree")) << "the marker waits for the half second";
    StepFrames(2);
    EXPECT_EQ("", Run("GrabbableChecks", "ItemIsFree"));
}

// Tossed up (and across, in z): it comes down after the half second and
// lands on the holder's top, in the x-y plane all the way; the marker
// shows again.
TEST_F(Grabbables, AfterHalfASecondTheThrowerStopsTheItemInTheXYPlane)
{
    MakeScene();
    GrabAndCarry();
    Throw(Vector3f(0.0f, 3.0f, 2.0f));
    float lowest = 100.0f;
    for (int frame = 0; frame < 60; ++frame)
    {
        StepFrame();
        Vector3f at = ItemPosition();
        lowest = std::min(lowest, at.y);
        ASSERT_NEAR(0.0f, at.z, 1e-3f) << "frame " << frame;
    }
    EXPECT_NEAR(0.75f, ItemPosition().y, 0.05f) << "resting on the holder";
    EXPECT_GT(lowest, 0.6f);
    EXPECT_EQ("", Run("GrabbableChecks", "ItemIsFree"));
}

// In view it is registered by its first step; out of view it leaves within
// 0.2 s, and back in view it joins within 0.2 s again; held, it stays as it was.
TEST_F(Grabbables, TheRegistryFollowsTheView)
{
    MakeScene();
    EXPECT_TRUE(Registered());
    auto framesUntil = [this](bool registered) {
        for (int frame = 1; frame <= 10; ++frame)
        {
            StepFrame();
            if (Registered() == registered)
                return frame;
        }
        return -1;
    };
    Vector3f away(300.0f, 1.0f, 0.0f);
    void* out[] = {&away};
    Call("GrabbableChecks", "MoveItem", out);
    int leaving = framesUntil(false);
    EXPECT_GE(leaving, 1);
    EXPECT_LE(leaving * kFrameSeconds, 0.2 + 1e-6);
    Vector3f back(3.0f, 1.0f, 0.0f);
    void* in[] = {&back};
    Call("GrabbableChecks", "MoveItem", in);
    int entering = framesUntil(true);
    EXPECT_GE(entering, 1);
    EXPECT_LE(entering * kFrameSeconds, 0.2 + kFrameSeconds + 1e-6);
    Call("GrabbableChecks", "Grab");
    StepFrames(10);
    EXPECT_TRUE(Registered()) << "held, its registration stays";
}

TEST_F(Grabbables, FindNearIsStrictlyWithinTheSquaredDistance)
{
    EXPECT_EQ("", Run("GrabbableChecks", "FindNearIsStrictlyWithinTheSquaredDistance"));
}

TEST_F(Grabbables, ATriggerRetiresTheItem)
{
    MakeScene();
    Call("GrabbableChecks", "MakeTriggerBelow");
    StepFrames(30);
    EXPECT_EQ("", Run("GrabbableChecks", "ItemIsRetired"));
}

} // namespace
