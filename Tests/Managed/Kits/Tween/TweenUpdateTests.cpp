// The per-frame update functions in the embedded runtime: one smooth-damp
// step from rest per call with the table's smoothing time, what each
// function reads and writes, and the look the tween core runs after a
// frame's move (scenarios in TweenUpdateScripts.cs). Calls run between
// frames, so the frame time is the last frame's (0.25 s unless set).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Tween/TweenTestSupport.h"

namespace
{

class TweenUpdate : public TweenTest
{
protected:
    void SetUp() override
    {
        TweenTest::SetUp();
        RunFrame();
    }

    static MonoObject* Update(const char* method, std::initializer_list<void*> arguments = {})
    {
        return CallIn("TweenUpdateCalls", method, arguments);
    }
    static std::string UpdateText(const char* method, std::initializer_list<void*> arguments = {})
    {
        return String(Update(method, arguments));
    }
};

// The share of the way one call from rest leaves when the frame (0.25 s) is five smoothing times
// (0.05 s): (1 + x) / (1 + x + 0.48 x^2 + 0.235 x^3) at x = 2 * 0.25 / 0.05.
const float kUpdateLeft = 11.0f / 294.0f;

// "r,g,b,a" -> the numbers.
std::vector<float> UpdateNumbers(const std::string& text)
{
    std::vector<float> numbers;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t comma = text.find(',', start);
        numbers.push_back(std::stof(text.substr(start, comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return numbers;
}

void ExpectColorNear(std::vector<float> expected, const std::string& actual, const std::string& what)
{
    std::vector<float> numbers = UpdateNumbers(actual);
    ASSERT_EQ(expected.size(), numbers.size()) << actual;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], numbers[i], 1e-5f) << what << ": " << actual;
}

// "a | b" -> the two sides.
std::pair<std::string, std::string> UpdateSides(const std::string& text)
{
    size_t bar = text.find(" | ");
    return {text.substr(0, bar), bar == std::string::npos ? std::string() : text.substr(bar + 3)};
}

TEST_F(TweenUpdate, SmoothingMovesByTheSpeedTimesTheFrameTime)
{
    m_FrameLength = 0.1;
    RunFrame();
    EXPECT_EQ("2 | 2,4,6 | 2,-2 | 2,4,6,8", UpdateText("Smoothed"));
}

// duration 1 smooths over 0.05 s, not 1 s; an upper-case key is found through the cleaned copy.
TEST_F(TweenUpdate, UpdatePositionIsOneSmoothDampStepOfTheDurationTimesTheUpdateTime)
{
    m_FrameLength = 0.02;
    RunFrame();
    GameObject* target = MakeGameObject("Follower");
    for (const char* key : {"duration", "DURATION"})
    {
        auto sides = UpdateSides(UpdateText("PositionStep", {Managed(target), Text(key)}));
        EXPECT_EQ(sides.second, sides.first) << key;
        EXPECT_NE("10,0,0", sides.first) << "a step, not the whole way";
    }
    std::string defaults = UpdateText("PositionDefaults", {Managed(target)});
    size_t bar = defaults.find(" | ");
    for (const std::string& pair : {defaults.substr(0, bar), defaults.substr(bar + 3)})
    {
        size_t space = pair.find(' ');
        EXPECT_EQ(pair.substr(space + 1), pair.substr(0, space)) << defaults;
    }
}

TEST_F(TweenUpdate, UpdateColorWritesTheRendererBeforeTheLightAndTheChildrenUnlessExcluded)
{
    float green[] = {0, 1, 0, 1}, white[] = {1, 1, 1, 1};
    GameObject* both = MakePainted("Both");
    std::string error;
    ASSERT_NE(nullptr, AddComponentByName(*both, "Light", &error)) << error;
    std::string light = String(Call("LightColor", {Managed(both)}));
    Update("SetColor", {Managed(both), white});
    MonoBoolean excluded = 0;
    Update("UpdateColor", {Managed(both), green, &excluded});
    ExpectColorNear({kUpdateLeft, 1, kUpdateLeft, 1}, UpdateText("ColorOf", {Managed(both)}), "renderer");
    EXPECT_EQ(light, String(Call("LightColor", {Managed(both)})));

    for (MonoBoolean childrenFalse : {MonoBoolean(1), MonoBoolean(0)})
    {
        GameObject* parent = MakePainted("Parent");
        GameObject* child = MakePainted("Child");
        GameObject* grandchild = MakeLit("Grandchild");
        Transforms("Parent", {Managed(child), Managed(parent)});
        Transforms("Parent", {Managed(grandchild), Managed(child)});
        for (GameObject* each : {parent, child, grandchild})
            Update("SetColor", {Managed(each), white});
        Update("UpdateColor", {Managed(parent), green, &childrenFalse});
        ExpectColorNear({kUpdateLeft, 1, kUpdateLeft, 1}, UpdateText("ColorOf", {Managed(parent)}), "parent");
        float red = childrenFalse ? 1.0f : kUpdateLeft;
        std::vector<float> descendants = {red, 1, red, 1};
        ExpectColorNear(descendants, UpdateText("ColorOf", {Managed(child)}), "child");
        ExpectColorNear(descendants, UpdateText("ColorOf", {Managed(grandchild)}), "grandchild");
    }
}

// Mend: the alpha goes under a in a copy; without alpha, an error and no change.
TEST_F(TweenUpdate, UpdateAlphaLeavesTheCallersTableAndNeedsAnAlpha)
{
    float white[] = {1, 1, 1, 1};
    GameObject* target = MakePainted("Fading");
    Update("SetColor", {Managed(target), white});
    MonoBoolean withAlpha = 1;
    EXPECT_EQ("alpha duration", UpdateText("UpdateAlpha", {Managed(target), &withAlpha}));
    ExpectColorNear({1, 1, 1, kUpdateLeft}, UpdateText("ColorOf", {Managed(target)}), "faded");

    Update("SetColor", {Managed(target), white});
    withAlpha = 0;
    LogCapture log;
    EXPECT_EQ("duration", UpdateText("UpdateAlpha", {Managed(target), &withAlpha}));
    EXPECT_EQ(1, log.Count("Tween.UpdateAlpha: the table has no alpha entry"));
    EXPECT_EQ("1,1,1,1", UpdateText("ColorOf", {Managed(target)}));
}

// Mend: without a rotation the object keeps its own, as scale and position keep theirs.
TEST_F(TweenUpdate, UpdateRotationWithoutAGoalKeepsTheRotation)
{
    GameObject* target = MakeGameObject("Steady");
    std::string angles = UpdateText("RotationWithoutGoal", {Managed(target)});
    EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(0, 40, 0), TransformOf(target).GetRotation()), 1e-3f) << angles;
}

// Mend: a local call reads a Transform goal in the parent's space, so the object reaches the
// marker's world pose in either space.
TEST_F(TweenUpdate, ATransformGoalIsReachedInTheWorldWhetherTheCallIsLocalOrNot)
{
    GameObject* parent = MakePlaced("Parent", Vector3f(5, 0, 0), Vector3f(0, 90, 0), Vector3f(2, 2, 2));
    GameObject* marker = MakePlaced("Marker", Vector3f(1, 2, 3), Vector3f(0, 30, 0), Vector3f(1, 1, 1));
    for (MonoBoolean local : {MonoBoolean(0), MonoBoolean(1)})
    {
        GameObject* target = MakeGameObject("Child");
        Transforms("Parent", {Managed(target), Managed(parent)});
        for (int i = 0; i < 4; ++i)
        {
            Update("PositionTowardMarker", {Managed(target), Managed(marker), &local});
            Update("RotationTowardMarker", {Managed(target), Managed(marker), &local});
        }
        ExpectNear(Vector3f(1, 2, 3), TransformOf(target).GetPosition(), 1e-3f, local ? "local" : "world");
        EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(0, 30, 0), TransformOf(target).GetRotation()), 1e-2f)
            << (local ? "local" : "world");
    }
}

// A look follows 0.15 of the duration: one call leaves under a thousandth of the turn.
TEST_F(TweenUpdate, UpdateLookWithAnAxisTurnsOnlyThatAxisAndNeedsALookTarget)
{
    GameObject* target = MakeGameObject("Watcher");
    std::string angles = UpdateText("LookAxisY", {Managed(target)});
    EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(10, 90, 30), TransformOf(target).GetRotation()), 0.1f) << angles;

    LogCapture log;
    Update("LookWithoutTarget", {Managed(target)});
    EXPECT_EQ(1, log.Count("Tween.UpdateLook: the table has no looktarget entry"));
    EXPECT_EQ(angles, String(Update("Angles", {Managed(target)}))) << "unchanged";
}

// The object turns toward where the step takes it, then moves; the caller's table gains nothing.
TEST_F(TweenUpdate, FacePathTurnsTowardTheStepBeforeMoving)
{
    GameObject* target = MakeGameObject("Walker");
    std::string result = UpdateText("FacePath", {Managed(target)});
    EXPECT_EQ("facepath lookduration position", result.substr(result.rfind(" | ") + 3));
    EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(0, 180, 0), TransformOf(target).GetRotation()), 1e-2f) << result;
    ExpectNear(Vector3f(0, 0, -10 + 10 * kUpdateLeft), TransformOf(target).GetPosition(), 1e-4f, result);
}

// Mend: a local step's look target is its world point, so the object faces the way it moves.
TEST_F(TweenUpdate, ALocalFacePathFacesTheWayTheObjectMoves)
{
    GameObject* parent = MakePlaced("Parent", Vector3f(5, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    GameObject* target = MakeGameObject("Walker");
    Transforms("Parent", {Managed(target), Managed(parent)});
    Update("LocalFacePath", {Managed(target)});
    EXPECT_NEAR(0.0f, DegreesBetween(FromDegrees(0, 180, 0), TransformOf(target).GetRotation()), 1e-2f);
    ExpectNear(Vector3f(5, 0, -10 + 10 * kUpdateLeft), TransformOf(target).GetPosition(), 1e-4f, "moved locally");
}

// The core's LateUpdate look: after each frame's move the object faces its look target.
TEST_F(TweenUpdate, AMoveWithALookTargetFacesItAfterEachFramesMove)
{
    GameObject* target = MakeGameObject("Mover");
    GameObject* marker = MakePlaced("Marker", Vector3f(5, 0, 5), Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Update("MoveLooking", {Managed(target), Managed(marker)});
    for (int i = 0; i < 3; ++i)
    {
        RunFrame();
        EXPECT_NEAR(1.0f, Float(Update("FacingCosine", {Managed(target), Managed(marker)})), 1e-4f) << i;
    }
}

} // namespace
