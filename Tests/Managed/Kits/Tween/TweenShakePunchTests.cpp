// Shake and punch in the embedded runtime, on the script generator reseeded
// by the test, and the steady steps of every transform, shake and punch kind
// under the allocation count.

#include <gtest/gtest.h>

#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Utilities/Random.h"
#include "Tests/Managed/Kits/Tween/TweenTestSupport.h"

namespace
{

using TweenShakePunch = TweenTest;

// Offsets are Random.Range(-a·(1 - p), a·(1 - p)) per axis, x then y then z: the same draws from a
// generator seeded alike, translated along the object's own axes. An axis without amount never
// moves; the last step stands on the start. With a look target the object shakes along the axes
// it had when the shake began while a spinner turns it.
TEST_F(TweenShakePunch, AShakeDrawsOffsetsWithinAShrinkingBoundAndEndsOnItsStart)
{
    const uint32_t seed = 20261214;
    struct Case
    {
        Vector3f amount;
        Vector3f angles;
        bool turnedWithLookTarget;
    } cases[] = {{Vector3f(1, 2, 3), Vector3f(0, 0, 0), false},
                 {Vector3f(1, 0, 0), Vector3f(0, 0, 0), false},
                 {Vector3f(1, 0, 0), Vector3f(0, 90, 0), false},
                 {Vector3f(1, 2, 3), Vector3f(0, 90, 0), true}};
    for (Case& each : cases)
    {
        Vector3f start(5, 5, 5);
        GameObject* target = MakePlaced("Shaken", start, each.angles, Vector3f(1, 1, 1));
        if (each.turnedWithLookTarget)
            Transforms("ShakeWhileTurned", {Managed(target), &each.amount});
        else
            Transforms("ShakeOrPunch", {Managed(target), Text("shake"), Text("position"), &each.amount});
        GetScriptRandom().SetSeed(seed);
        Rand expected(seed);
        Quaternionf startRotation = FromDegrees(each.angles.x, each.angles.y, each.angles.z);
        for (int step = 0; step < 4; ++step)
        {
            Frame();
            float left = 1.0f - step * 0.25f;
            Vector3f offset;
            for (int axis = 0; axis < 3; ++axis)
                offset[axis] = RandomRangeFloat(expected, -each.amount[axis] * left, each.amount[axis] * left);
            Vector3f position = TransformOf(target).GetPosition();
            ExpectNear(start + RotateVectorByQuat(startRotation, offset), position, 1e-5f, "step " + std::to_string(step));
            if (each.amount.y == 0.0f && each.angles.y == 0.0f)
            {
                EXPECT_TRUE(position.y == 5.0f && position.z == 5.0f) << "x only";
            }
        }
        if (each.turnedWithLookTarget)
        {
            EXPECT_GT(DegreesBetween(startRotation, TransformOf(target).GetRotation()), 1.0f) << "it was turned";
        }
        Frame();
        ExpectNear(start, TransformOf(target).GetPosition(), 1e-6f, "back on the start");
        EXPECT_EQ(0, CountOn(target));
    }
}

// The punch curve is 0 at both ends; a negative amount takes the first swing to the negative side.
TEST_F(TweenShakePunch, APunchSwingsFromAndBackToItsStartNegativeAmountsFirstToTheNegativeSide)
{
    m_FrameLength = 0.0625;
    Vector3f amount(-1, 0, 2);
    GameObject* target = MakeGameObject("Punched");
    Transforms("ShakeOrPunch", {Managed(target), Text("punch"), Text("position"), &amount});
    Frame();
    EXPECT_EQ(Vector3f(0, 0, 0), TransformOf(target).GetPosition()) << "nothing at the first step";
    Frame();
    float p = 0.0625f;
    Vector3f swung = TransformOf(target).GetPosition();
    EXPECT_LT(swung.x, 0.0f);
    EXPECT_GT(swung.z, 0.0f);
    float one = 1.0f, two = 2.0f;
    EXPECT_FLOAT_EQ(-Float(Transforms("PunchCurveAt", {&one, &p})), swung.x);
    EXPECT_FLOAT_EQ(Float(Transforms("PunchCurveAt", {&two, &p})), swung.z);
    EXPECT_EQ(0.0f, swung.y);
    Frames(16);
    EXPECT_EQ(0, CountOn(target));
    ExpectNear(Vector3f(0, 0, 0), TransformOf(target).GetPosition(), 1e-6f, "back on the start");

    // Rotation and scale punches, and the other shakes, end where they began too. (A rotation
    // punch turns by Euler differences, which add up only about one axis.)
    const char* kinds[][2] = {{"punch", "rotation"}, {"punch", "scale"}, {"shake", "rotation"}, {"shake", "scale"}};
    GameObject* others[4];
    for (int i = 0; i < 4; ++i)
    {
        Vector3f some = i == 0 ? Vector3f(0, 0, 30) : Vector3f(10, 20, 30);
        others[i] = MakePlaced(kinds[i][1], Vector3f(1, 2, 3), Vector3f(10, 20, 30), Vector3f(2, 3, 4));
        Transforms("ShakeOrPunch", {Managed(others[i]), Text(kinds[i][0]), Text(kinds[i][1]), &some});
    }
    Frames(8);
    EXPECT_NE(FromDegrees(10, 20, 30), TransformOf(others[0]).GetRotation()) << "it did swing";
    Frames(10);
    for (int i = 0; i < 4; ++i)
    {
        std::string what = std::string(kinds[i][0]) + " " + kinds[i][1];
        EXPECT_EQ(0, CountOn(others[i])) << what;
        EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(10, 20, 30), TransformOf(others[i]).GetRotation()), 1e-2f) << what;
        ExpectNear(Vector3f(2, 3, 4), TransformOf(others[i]).GetLocalScale(), 1e-6f, what);
    }
}

// Steady steps of move, scale, rotate, shake and punch allocate nothing. A path move facing along its
// path boxes its look target once per step, and its LateUpdate look cleans its table (a new table
// with lower-cased keys) every frame: the look allocates by design.
TEST_F(TweenShakePunch, SteadyStepsAllocateNothingButAFacingPathsLook)
{
    MonoBoolean facingPath = 0;
    int tweens = Int(Transforms("SteadyTransformKinds", {&facingPath}));
    for (int i = 0; i < 3; ++i)
        RunFrame();
    EXPECT_EQ((std::map<std::string, int>{}), AllocationsOverFrames(4));
    EXPECT_EQ(tweens, Count()) << "all still run";
    Transforms("DestroySteadyObjects");
    Frame();

    facingPath = 1;
    Transforms("SteadyTransformKinds", {&facingPath});
    for (int i = 0; i < 3; ++i)
        RunFrame();
    std::map<std::string, int> allocations = AllocationsOverFrames(4);
    EXPECT_EQ(4, allocations["KestromEngine.Vector3"]) << "the boxed look target";
    EXPECT_EQ(4, allocations["System.Collections.Hashtable"]) << "the look's cleaned table";
    EXPECT_EQ(1, Count());
    Transforms("DestroySteadyObjects");
}

} // namespace
