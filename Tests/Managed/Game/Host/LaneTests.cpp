// The lanes' pools and placements on lanes made by hand: inactive prefab
// objects of the lane's piece kind with a sprite of a known width, the play
// camera at rest (no target) so its reach is its own x plus its view width.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Utilities/Random.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Game/Host/RunTestSupport.h"

namespace
{


// The lanes' answers.
class LaneTest : public RunTest
{
protected:
    static std::string LaneText(const char* method) { return TextAnswer("LaneChecks", method); }
    static bool LaneReady() { return Answer<bool>("LaneChecks", "Ready", false); }

    static int Parked(int index)
    {
        void* arguments[] = {&index};
        return Answer<int>("LaneChecks", "Parked", -1, arguments);
    }
};

class PiecePool : public LaneTest
{
protected:
    void MakeGroundLane(int prefabs, float width)
    {
        void* arguments[] = {&prefabs, &width};
        Call("LaneChecks", "MakeGroundLane", arguments);
    }

    // The fixed steps until the pools are built, counted from the lane's Start.
    int StepUntilReady()
    {
        StepFrame();
        int steps = 0;
        while (!LaneReady() && steps < 10)
        {
            StepFixed();
            ++steps;
        }
        return steps;
    }
};

// Two physics steps after start: each prefab measured (a 100-wide sprite
// one high) and four copies parked per pool.
TEST_F(PiecePool, ReadyAfterTwoPhysicsStepsWithEachPrefabMeasuredAndPrewarmed)
{
    MakeGroundLane(2, 100.0f);
    EXPECT_EQ(2, StepUntilReady());
    EXPECT_EQ("100x1 100x1 ", LaneText("Templates"));
    EXPECT_EQ(4, Parked(0));
    EXPECT_EQ(4, Parked(1));
}

// Nine taken from a pool of four parked: five made new and attached; all
// returned, eight are parked and the ninth destroyed; reuse is first in,
// first out.
TEST_F(PiecePool, TheFifthIsMadeTheNinthReturnIsDestroyedAndReuseIsFirstInFirstOut)
{
    MakeGroundLane(1, 10.0f);
    ASSERT_EQ(2, StepUntilReady());
    int nine = 9;
    void* arguments[] = {&nine};
    Call("LaneChecks", "TakeMany", arguments);
    EXPECT_EQ(0, Parked(0));
    EXPECT_TRUE(Answer<bool>("LaneChecks", "TakenAttached", false));
    Call("LaneChecks", "ReturnAll");
    EXPECT_EQ(8, Parked(0));
    StepFrame();
    EXPECT_EQ("000000001", LaneText("Gone"));
    int three = 3;
    void* reuse[] = {&three};
    EXPECT_EQ("0 1 2 ", TextAnswer("LaneChecks", "ReuseOrder", reuse));
}

// A lane with no prefabs is ready after the same two steps, and its
// placing says once that it places nothing.
TEST_F(PiecePool, ALaneWithoutPrefabsIsReadyAndPlacesNothingLoggedOnce)
{
    LogCapture log;
    MakeGroundLane(0, 10.0f);
    Call("LaneChecks", "Start");
    EXPECT_EQ(2, StepUntilReady());
    StepFrames(5);
    EXPECT_EQ(1, log.Count("Lane has no prefabs and places nothing: "));
    EXPECT_EQ("", LaneText("Placed"));
}

class Lane : public LaneTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        std::string error;
        MonoObject* camera = PlayCamera(error);
        ASSERT_NE(nullptr, camera) << error;
        void* arguments[] = {camera};
        Call("CameraChecks", "MakeCamera", arguments);
    }

    static void Offset(int x, int y)
    {
        void* arguments[] = {&x, &y};
        Call("LaneChecks", "SetOffset", arguments);
    }

    // The lane's pools built, the run started, one frame of placing.
    void BuildAndPlace()
    {
        StepFrame();
        StepFixed(3);
        ASSERT_TRUE(LaneReady());
        Call("LaneChecks", "Start");
        StepFrame();
    }

    std::string InkLayout(int x, int y, float cameraX)
    {
        Offset(x, y);
        Call("LaneChecks", "MakeInkLane");
        void* arguments[] = {&cameraX};
        Call("LaneChecks", "MoveCamera", arguments);
        BuildAndPlace();
        std::string placed = LaneText("Placed");
        Run("Check", "DestroyMade");
        return placed;
    }
};

// At offset (0, 0) the ink lane's first placements are its formulas' up to
// the camera's reach.
TEST_F(Lane, TheFirstInkPlacementsFollowTheFormulas)
{
    Offset(0, 0);
    Call("LaneChecks", "MakeInkLane");
    float x = 150.0f;
    void* move[] = {&x};
    Call("LaneChecks", "MoveCamera", move);
    BuildAndPlace();
    float reach = Answer<float>("LaneChecks", "Reach", 0.0f);
    void* arguments[] = {&reach};
    std::string expected = TextAnswer("LaneChecks", "ExpectedInk", arguments);
    EXPECT_NE("", expected);
    EXPECT_EQ(expected, LaneText("Placed"));
}

// The layout is the noise's: the same offset gives the same ink below x
// 2000 whatever the random numbers are, another offset another layout.
TEST_F(Lane, TheSameOffsetLaysOutTheSameLevelAndAnotherOffsetAnother)
{
    const std::string first = InkLayout(123, 456, 1950.0f);
    GetScriptRandom().SetSeed(kRandomSeed + 1);
    const std::string again = InkLayout(123, 456, 1950.0f);
    const std::string other = InkLayout(124, 456, 1950.0f);
    EXPECT_NE("", first);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
}

// A camera that jumps 1000 ahead: the ground fills the whole gap in that
// frame, the strikers advance one a frame (a single gap is 24 to 72).
TEST_F(Lane, ACameraJumpFillsTheGroundAtOnceAndTheStrikersOneAFrame)
{
    void* kinds[] = {CreateMonoString("0,1")};
    Call("LaneChecks", "MakeStrikerLane", kinds);
    void* strikers[] = {Call("LaneChecks", "CurrentLane")};
    float width = 100.0f;
    int one = 1;
    void* ground[] = {&one, &width};
    Call("LaneChecks", "MakeGroundLane", ground);
    BuildAndPlace();
    float jump = 1000.0f;
    void* arguments[] = {&jump};
    Call("LaneChecks", "MoveCamera", arguments);
    StepFrame();
    const float reach = Answer<float>("LaneChecks", "Reach", 0.0f);
    EXPECT_GE(Answer<float>("LaneChecks", "NextX", 0.0f), reach);
    const float strikerNext = Answer<float>("LaneChecks", "NextXOf", 0.0f, strikers);
    EXPECT_TRUE(strikerNext >= 50.0f + 24.0f && strikerNext <= 50.0f + 72.0f) << strikerNext;
    StepFrame();
    EXPECT_GT(Answer<float>("LaneChecks", "NextXOf", 0.0f, strikers), strikerNext);
}

// The actor-setting rows reach the striker's components (kind 0 a pad, 1
// a kicker, 3 a bounce item); a kind the table lacks keeps its defaults
// after a log line.
TEST_F(Lane, TableRowsReachTheStrikersComponentsAndAnUnknownKindIsLogged)
{
    LogCapture log;
    void* kinds[] = {CreateMonoString("0,1,3,7")};
    Call("LaneChecks", "MakeStrikerLane", kinds);
    StepFrame();
    StepFixed(3);
    const std::string strikers = LaneText("Strikers");
    EXPECT_NE(std::string::npos, strikers.find("0 3 0 pad 1,18")) << strikers;
    EXPECT_NE(std::string::npos, strikers.find("1 1 0 kick 40,24")) << strikers;
    EXPECT_NE(std::string::npos, strikers.find("3 5 0 bounce 0.5,0.5")) << strikers;
    EXPECT_TRUE(log.Contains("Striker kind missing from the actor settings: Striker 3"));
}

// Ink can go at x only more than 10 past the last ink: exactly 10 is refused.
TEST_F(Lane, InkIsRefusedExactlyTenPastTheLastInk)
{
    Call("LaneChecks", "MakeInkLane");
    BuildAndPlace();
    Vector3f at(300.0f, 15.0f, 1.0f);
    void* arguments[] = {&at};
    Call("LaneChecks", "PlaceInkAt", arguments);
    float ten = 310.0f, more = 310.5f;
    void* exactly[] = {&ten};
    void* past[] = {&more};
    EXPECT_FALSE(Answer<bool>("LaneChecks", "CanPlaceInkAt", true, exactly));
    EXPECT_TRUE(Answer<bool>("LaneChecks", "CanPlaceInkAt", false, past));
}

// A power-up hands its number to the body and goes back to its pool; the
// ink power (3) sounds cue 23 (clip slot 18).
TEST_F(Lane, APowerUpHandsItsNumberToTheBodyAndLeaves)
{
    ASSERT_TRUE(RecordSignals());
    Call("LaneChecks", "MakePowerUpLane");
    BuildAndPlace();
    float jump = 240.0f;
    void* move[] = {&jump};
    Call("LaneChecks", "MoveCamera", move);
    StepFrame();
    int three = 3;
    void* arguments[] = {&three};
    EXPECT_EQ(3, Answer<int>("LaneChecks", "TouchPowerUp", -1, arguments)) << "inactive, power 3";
    StepFrame();
    EXPECT_TRUE(SawAll(Signals(), "clip18"));
}

// A ground tile 0.1 wide or less would never advance: logged once, nothing placed.
TEST_F(Lane, AGroundTileTooNarrowToAdvanceIsLoggedOnceAndNothingPlaced)
{
    LogCapture log;
    float width = 0.1f;
    int one = 1;
    void* ground[] = {&one, &width};
    Call("LaneChecks", "MakeGroundLane", ground);
    BuildAndPlace();
    StepFrames(3);
    EXPECT_EQ(1, log.Count("Ground tile of 0.1 wide or less, the lane places nothing: "));
    EXPECT_EQ("", LaneText("Placed"));
}

} // namespace
