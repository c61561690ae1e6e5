// The flying body over the real physics kit: a sphere on a ground 3 units
// thick, stepped one fixed step (0.02 s of game time) a frame. Requests go
// in between steps; the motion states read them at the next step, and the
// contacts of a step's simulation reach the states in the step after.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

// The body sphere's radius, as FlightRig makes it.
constexpr float kRadius = 0.5f;

// One row of FlightChecks.Snapshot.
struct FlightPose
{
    std::string state;
    float scale = 0, vx = 0, vy = 0, x = 0, y = 0, z = 0, angle = 0, timeInState = 0;
};

class GameFlight : public GameTest
{
protected:
    void MakeFlight(float height)
    {
        void* arguments[] = {&height};
        Call("FlightChecks", "MakeFlight", arguments);
    }

    // A body resting on the ground, settled into its resting state.
    void MakeRestingBody()
    {
        MakeFlight(0.5f);
        StepFixed(20);
        ASSERT_EQ("IdleState", Text("State"));
    }

    static std::string Text(const char* method, void** arguments = nullptr)
    {
        MonoObject* text = Call("FlightChecks", method, arguments);
        return text == nullptr ? "<threw>" : MonoStringToCpp(reinterpret_cast<MonoString*>(text));
    }

    static Vector3f Vector(const char* method)
    {
        MonoObject* value = Call("FlightChecks", method);
        return value == nullptr ? Vector3f(NAN, NAN, NAN) : *static_cast<Vector3f*>(mono_object_unbox(value));
    }

    static float Float(const char* method)
    {
        MonoObject* value = Call("FlightChecks", method);
        return value == nullptr ? NAN : *static_cast<float*>(mono_object_unbox(value));
    }

    static bool Bool(const char* method)
    {
        MonoObject* value = Call("FlightChecks", method);
        return value != nullptr && *static_cast<bool*>(mono_object_unbox(value));
    }

    FlightPose Pose()
    {
        std::istringstream row(Text("Snapshot"));
        FlightPose pose;
        pose.scale = Time().GetTimeScale();
        row >> pose.state >> pose.vx >> pose.vy >> pose.x >> pose.y >> pose.z >> pose.angle >>
            pose.timeInState;
        return pose;
    }

    // The body's rigid body on the engine side.
    static Rigidbody& BodyRigidbody()
    {
        auto* gameObject = dynamic_cast<GameObject*>(MonoObjectToObject(Call("FlightChecks", "BodyObject")));
        EXPECT_NE(nullptr, gameObject);
        return *gameObject->QueryComponent<Rigidbody>();
    }

    static void Boost(float speed, float degrees)
    {
        void* arguments[] = {&speed, &degrees};
        Call("FlightChecks", "Boost", arguments);
    }

    static void Place(Vector3f position, Vector3f velocity, float angle, bool gravity)
    {
        void* arguments[] = {&position, &velocity, &angle, &gravity};
        Call("FlightChecks", "Place", arguments);
    }

    static void Ground(bool grounded)
    {
        void* arguments[] = {&grounded};
        Call("FlightChecks", "Ground", arguments);
    }

    static void CollectPower(int number)
    {
        void* arguments[] = {&number};
        Call("FlightChecks", "CollectPower", arguments);
    }
};

TEST_F(GameFlight, TheBodyWakesIntoItsRestingStateAndRestsOnTheGround)
{
    MakeFlight(0.5f);
    StepFixed();
    EXPECT_EQ("IdleState", Text("State"));
    StepFixed(30);
    EXPECT_NEAR(kRadius, Vector("Position").y, 0.02f);
    EXPECT_TRUE(Bool("Stopped"));
}

// The kick at rest: the resting state reads the request in the step after
// it is posted and hands over; the boost sets the velocity, slows time to a
// quarter, gives it back at 0.05 s in the state and goes to free flight
// after 0.1 s.
TEST_F(GameFlight, ABoostAtRestEntersTheBoostStateTheStepAfterTheRestingStateReadsIt)
{
    MakeRestingBody();
    Boost(45.0f, 30.0f);
    StepFixed();
    EXPECT_EQ("IdleState", Text("State"));
    EXPECT_EQ("BoostState", Text("Next"));
    StepFixed();
    FlightPose entered = Pose();
    EXPECT_EQ("BoostState", entered.state);
    EXPECT_FLOAT_EQ(0.25f, entered.scale);
    EXPECT_NEAR(45.0f * std::cos(30.0f * 0.017453292f), entered.vx, 1e-3f);
    // The boost's y speed, less one step of gravity in the simulation.
    EXPECT_NEAR(22.5f - 9.81f * 0.02f, entered.vy, 1e-3f);

    std::vector<FlightPose> poses;
    for (int step = 0; step < 10; ++step)
    {
        StepFixed();
        poses.push_back(Pose());
    }
    // Steps at 0.02, 0.04, 0.06 s in the state: time comes back in the one at or past 0.05 s.
    EXPECT_FLOAT_EQ(0.25f, poses[1].scale) << "0.04 s";
    EXPECT_FLOAT_EQ(1.0f, poses[2].scale) << "0.06 s";
    int flightStep = -1;
    for (size_t i = 0; i < poses.size() && flightStep < 0; ++i)
        flightStep = poses[i].state == "FreeFlightState" ? int(i) : -1;
    ASSERT_NE(-1, flightStep) << "no free flight within 0.2 s";
    // Free flight is asked for once the time in the state less the step is 0.1 s.
    EXPECT_EQ("BoostState", poses[size_t(flightStep - 1)].state);
    EXPECT_GE(poses[size_t(flightStep - 1)].timeInState - 0.02f, 0.1f - 1e-6f);
    EXPECT_LT(poses[size_t(flightStep - 2)].timeInState - 0.02f, 0.1f);
    EXPECT_FLOAT_EQ(0.0f, poses[size_t(flightStep)].timeInState);
}

struct HeadingCase
{
    const char* what;
    Vector3f position;
    Vector3f velocity;
    float startAngle;
    bool grounded;
    float angleAfterOneStep; // in the engine's 0..360 form
};

// One step turns at most 300 degrees per second (6 degrees a step) toward
// the heading, clamped to 60 either way on the 0-360 form.
TEST_F(GameFlight, TheHeadingTable)
{
    const HeadingCase cases[] = {
        {"grounded levels out", Vector3f(0, 10, 0), Vector3f(20, 20, 0), 30.0f, true, 24.0f},
        {"at y <= 2 levels out", Vector3f(0, 2, 0), Vector3f(20, 20, 0), 30.0f, false, 24.0f},
        {"slow keeps its angle", Vector3f(0, 10, 0), Vector3f(0.1f, 0.1f, 0), 30.0f, false, 30.0f},
        {"slow at 350 turns toward 60", Vector3f(0, 10, 0), Vector3f(0.1f, 0.1f, 0), 350.0f, false, 356.0f},
        {"vx 0 rising is clamped to 60", Vector3f(0, 10, 0), Vector3f(0, 30, 0), 0.0f, false, 6.0f},
        {"vx 0 falling is clamped to -60", Vector3f(0, 10, 0), Vector3f(0, -30, 0), 0.0f, false, 354.0f},
        {"flying left and rising tilts down", Vector3f(0, 10, 0), Vector3f(-10, 10, 0), 0.0f, false, 354.0f},
        {"a 45 degree climb from level", Vector3f(0, 10, 0), Vector3f(10, 10, 0), 0.0f, false, 6.0f},
        {"within a step of the heading", Vector3f(0, 10, 0), Vector3f(10, 10, 0), 42.0f, false, 45.0f},
    };
    MakeFlight(10.0f);
    StepFixed();
    for (const HeadingCase& row : cases)
    {
        Place(row.position, row.velocity, row.startAngle, false);
        Ground(row.grounded);
        StepFixed();
        float angle = Float("Angle");
        float apart = std::fabs(std::remainder(angle - row.angleAfterOneStep, 360.0f));
        EXPECT_LT(apart, 1e-2f) << row.what << ": " << angle;
    }
}

TEST_F(GameFlight, SpeedAbove80IsCappedAnd80IsKept)
{
    MakeFlight(10.0f);
    StepFixed();
    Place(Vector3f(0, 10, 0), Vector3f(60, 80, 0), 0.0f, false);
    StepFixed();
    Vector3f capped = Vector("Velocity");
    EXPECT_NEAR(48.0f, capped.x, 1e-3f);
    EXPECT_NEAR(64.0f, capped.y, 1e-3f);

    Place(Vector3f(0, 10, 0), Vector3f(80, 0, 0), 0.0f, false);
    StepFixed();
    EXPECT_EQ(80.0f, Vector("Velocity").x) << "exactly 80 is not capped";
}

// A catcher holds the body (hidden, weightless, still) and throws it on from
// a point off the play plane: it comes back into the plane and flies.
TEST_F(GameFlight, HoldThenRelaunchAtZ5PutsTheBodyAtZ0InFlight)
{
    MakeRestingBody();
    Boost(45.0f, 30.0f);
    ASSERT_NE(-1, StepsUntilBodyState("FreeFlightState", 20));
    Call("FlightChecks", "Hold");
    ASSERT_NE(-1, StepsUntilBodyState("HoldState", 3));
    StepFixed(10);
    Vector3f held = Vector("Velocity");
    EXPECT_FLOAT_EQ(0.0f, held.x);
    EXPECT_FLOAT_EQ(0.0f, held.y);

    Vector3f position(40.0f, 12.0f, 5.0f);
    Vector3f velocity(10.0f, 5.0f, 0.0f);
    void* arguments[] = {&position, &velocity};
    Call("FlightChecks", "Relaunch", arguments);
    ASSERT_NE(-1, StepsUntilBodyState("RelaunchState", 3));
    EXPECT_FLOAT_EQ(0.0f, Vector("Position").z);
    EXPECT_NEAR(40.0f, Vector("Position").x, 0.3f);
    EXPECT_NE(-1, StepsUntilBodyState("FreeFlightState", 3));
    EXPECT_FLOAT_EQ(0.0f, Vector("Position").z);
}

// Power 2 dashes at (80, 1, 0) for the value of upgrade group 2's owned
// level, then flies on. The dash's steps are counted from the one after it
// was entered to the one that hands over to free flight.
TEST_F(GameFlight, PowerTwoDashesForTheOwnedLevelsDuration)
{
    struct DashCase
    {
        int ownedLevel;
        float dash; // the duration, a step to hand over, and what the float clock adds
    };
    // At level 1 the float clock's time in the state less the step falls
    // short of 0.5 in the step that should reach it: one step more.
    for (DashCase row : {DashCase{1, 0.56f}, DashCase{2, 1.04f}})
    {
        MakeRestingBody();
        if (row.ownedLevel > 1)
        {
            int group = 2;
            void* arguments[] = {&group, &row.ownedLevel};
            Call("FlightChecks", "OwnUpgrade", arguments);
        }
        Boost(45.0f, 30.0f);
        ASSERT_NE(-1, StepsUntilBodyState("FreeFlightState", 20));
        CollectPower(2);
        ASSERT_NE(-1, StepsUntilBodyState("PowerTwoState", 3));
        EXPECT_EQ("none", Text("PendingPower")) << "taken on entry";
        float dashed = 0.0f;
        while (Text("State") == "PowerTwoState" && dashed < 2.0f)
        {
            // Set before the step's simulation, which damps it a little.
            EXPECT_NEAR(80.0f, Vector("Velocity").x, 0.01f);
            dashed += 0.02f;
            StepFixed();
        }
        EXPECT_NEAR(row.dash, dashed, 0.005f) << "level " << row.ownedLevel;
        EXPECT_EQ("FreeFlightState", Text("State"));
        Run("Check", "DestroyMade");
    }
}

TEST_F(GameFlight, ASecondPowerFourRestartsTheOneSecondShield)
{
    MakeRestingBody();
    CollectPower(4);
    StepFixed();
    EXPECT_EQ("none", Text("PendingPower"));
    EXPECT_TRUE(Bool("ShieldActive"));
    StepFrames(18); // 0.6 s
    CollectPower(4);
    StepFixed();
    StepFrames(24); // 0.8 s past the restart: the first shield would have ended
    EXPECT_TRUE(Bool("ShieldActive"));
    StepFrames(9);
    EXPECT_FALSE(Bool("ShieldActive")) << "1.1 s past the restart";
}

TEST_F(GameFlight, ANumberThatNoStateTakesStaysPendingAndBlocksNothing)
{
    MakeRestingBody();
    CollectPower(7);
    StepFixed(5);
    EXPECT_EQ("7", Text("PendingPower"));
    Boost(45.0f, 30.0f);
    EXPECT_NE(-1, StepsUntilBodyState("FreeFlightState", 20));
    EXPECT_EQ("7", Text("PendingPower"));
}

// Falling at the speed cap onto the ground (1.6 units a step against a
// ground 3 thick), the body, with continuous collision as its prefab has
// it, stops on it and the run could end; it still reads as stopped once the
// kit has put it to sleep.
TEST_F(GameFlight, StraightDownAt80StopsOnTheGroundAndStaysStoppedAsleep)
{
    MakeFlight(30.0f);
    BodyRigidbody().SetCollisionDetectionMode(1);
    StepFixed();
    Place(Vector3f(0, 30, 0), Vector3f(0, -80, 0), 0.0f, true);
    bool stopped = false;
    for (int step = 0; step < 250 && !stopped; ++step)
    {
        StepFixed();
        stopped = Bool("Stopped");
    }
    ASSERT_TRUE(stopped);
    // The swept sphere stops it within the kit's allowed penetration.
    EXPECT_NEAR(kRadius, Vector("Position").y, 0.25f) << "on the ground, not through it";
    // Put to sleep, the body is woken by its own steering's pose write in
    // the next step, so its ground contacts keep coming and the run can end.
    BodyRigidbody().GetActor()->PutToSleep();
    StepFixed(100);
    EXPECT_TRUE(Bool("Stopped")) << "2 s after it was put to sleep";
}

TEST_F(GameFlight, TheIdleClipPlaysOnceAfterTheRunEnds)
{
    MakeRestingBody();
    EXPECT_FALSE(Bool("IdlePlayed"));
    Call("FlightChecks", "EndRun");
    StepFixed();
    EXPECT_TRUE(Bool("IdlePlayed"));
}

} // namespace

namespace
{

// The pinned hash of 300 steps of a kicked flight on this machine's Debian
// (its libm and the kit's float arithmetic): the same in every process.
const char* const kKickedFlightGolden = "7cc48c2f7c512833";

// A recorded touch in frame 10 makes a test script post the kick; the
// body's poses over the next 300 fixed steps hash the same each time. The
// second run starts the host afresh (its clock at the same time again), as
// every test does.
TEST_F(GameFlight, AKickedFlightIsDeterministic)
{
    std::string hashes[2];
    for (int run = 0; run < 2; ++run)
    {
        if (run > 0)
        {
            TearDown();
            SetUp();
        }
        ASSERT_TRUE(
            ReplayInput("{\"frame\": " + std::to_string(FrameNumber() + 10) +
                        ", \"touch\": {\"id\": 1, \"phase\": \"began\", \"position\": [480, 320]}}\n"));
        Call("DeterminismChecks", "MakeKickedFlight");
        while (*static_cast<int*>(mono_object_unbox(Call("DeterminismChecks", "Steps"))) < 300)
            StepFrame();
        hashes[run] = MonoStringToCpp(reinterpret_cast<MonoString*>(Call("DeterminismChecks", "Hash")));
    }
    EXPECT_EQ(hashes[0], hashes[1]) << "twice in one process";
    EXPECT_EQ(kKickedFlightGolden, hashes[0]) << "the pinned golden";
}

} // namespace
