// Drawn lines in the game host: the drawer under scripted touches, the
// line's crossing test and removal, its ribbon mesh, the burst along a
// closed line and the rail ride of the flying body over the real physics
// kit. The play camera is held at (0, 0, -20) with an orthographic size of
// 10 on the 960 x 640 screen: 32 pixels a unit, the origin at the centre.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Game/Host/GameAudioTest.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

constexpr float kPixelsPerUnit = 32.0f;
constexpr float kCameraSize = 10.0f;

class DrawingTest : public GameTest
{
protected:
    // The drawer reads the mouse button and cameras map the screen through
    // the render manager's window: both stand in the player's context.
    void SetUp() override
    {
        GameTest::SetUp();
        m_Input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager), 0, nullptr, CreateNormal));
        m_Input->Reset();
        ResetMouseEmulation();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        m_Render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager), 0, nullptr, CreateNormal));
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_Render);
        m_Render->SetWindowRect(Rectf(0.0f, 0.0f, float(kScreenWidth), float(kScreenHeight)));
    }

    void TearDown() override
    {
        GameTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        DestroySingleObject(m_Input);
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(m_Render);
        // The default shader the test's materials were made with.
        Shader::StaticCleanup();
    }

    // The held play camera (its Start runs in the test's first frame), the
    // drawer with the "Normal Path" and "Special Path" materials, and the burst.
    void MakeScene(bool launched, Vector3f cameraPosition = Vector3f(0.0f, 0.0f, -20.0f))
    {
        GameObject* owner = MakeGameObject("Play Camera");
        std::string error;
        auto* camera = static_cast<Camera*>(AddComponent(*owner, ClassID(Camera), nullptr, &error));
        ASSERT_NE(nullptr, camera) << error;
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(kCameraSize);
        void* cameraArguments[] = {ObjectToMonoObject(owner)};
        Call("DrawingChecks", "MakeCamera", cameraArguments);
        StepFrame();
        float size = kCameraSize;
        void* holdArguments[] = {&cameraPosition, &size};
        Call("DrawingChecks", "HoldCamera", holdArguments);

        Material* normal = Material::CreateMaterial();
        normal->SetName("Normal Path");
        Material* special = Material::CreateMaterial();
        special->SetName("Special Path");
        void* drawerArguments[] = {ObjectToMonoObject(normal), ObjectToMonoObject(special), &launched};
        Call("DrawingChecks", "MakeDrawer", drawerArguments);
        Call("DrawingChecks", "MakeBurst");
        MakeMeter(25);
    }

    static void MakeMeter(int lamps)
    {
        Material* flash = Material::CreateMaterial();
        flash->SetName("Meter Flash");
        void* arguments[] = {ObjectToMonoObject(flash), &lamps};
        Call("DrawingChecks", "MakeMeter", arguments);
    }

    // A recorded touch line at world point (x, y) of the held camera, in
    // the given frame counted from the replay's start (1: the next frame).
    static std::string Touch(int frame, const char* phase, float x, float y)
    {
        char line[160];
        std::snprintf(line, sizeof line,
                      "{\"frame\": %d, \"touch\": {\"id\": 1, \"phase\": \"%s\", \"position\": [%g, %g]}}\n", frame,
                      phase, kScreenWidth / 2 + x * kPixelsPerUnit, kScreenHeight / 2 - y * kPixelsPerUnit);
        return line;
    }

    // A finger down at frame first on (x, y), moved by step along x in each
    // of the next moves frames, lifted in the frame after.
    static std::string Drag(int first, float x, float y, float step, int moves)
    {
        std::string lines = Touch(first, "began", x, y);
        for (int i = 1; i <= moves; ++i)
            lines += Touch(first + i, "moved", x + step * i, y);
        return lines + Touch(first + moves + 1, "ended", x + step * moves, y);
    }

    static std::string Text(const char* method)
    {
        MonoObject* text = Call("DrawingChecks", method);
        return text == nullptr ? "<threw>" : MonoStringToCpp(reinterpret_cast<MonoString*>(text));
    }

    static float Float(const char* method)
    {
        MonoObject* value = Call("DrawingChecks", method);
        return value == nullptr ? NAN : *static_cast<float*>(mono_object_unbox(value));
    }

    static int Int(const char* method)
    {
        MonoObject* value = Call("DrawingChecks", method);
        return value == nullptr ? -1 : *static_cast<int*>(mono_object_unbox(value));
    }

    static bool Bool(const char* method)
    {
        MonoObject* value = Call("DrawingChecks", method);
        return value != nullptr && *static_cast<bool*>(mono_object_unbox(value));
    }

    static void Do(const char* method, float value)
    {
        void* arguments[] = {&value};
        Call("DrawingChecks", method, arguments);
    }

    static std::string FlightText(const char* method)
    {
        MonoObject* text = Call("FlightChecks", method);
        return text == nullptr ? "<threw>" : MonoStringToCpp(reinterpret_cast<MonoString*>(text));
    }

    // A line through the points, drawn as the drawer draws it.
    static void MakeLine(std::initializer_list<float> xy)
    {
        MonoArray* points = mono_array_new(mono_domain_get(), mono_get_single_class(), xy.size());
        int i = 0;
        for (float value : xy)
            mono_array_set(points, float, i++, value);
        void* arguments[] = {points};
        Call("DrawingChecks", "MakeLine", arguments);
    }

    static void AddPoint(float x, float y)
    {
        void* arguments[] = {&x, &y};
        Call("DrawingChecks", "AddPoint", arguments);
    }

    static void MakeBody(Vector3f position, Vector3f velocity)
    {
        void* arguments[] = {&position, &velocity};
        Call("DrawingChecks", "MakeBody", arguments);
    }

private:
    InputManager* m_Input = nullptr;
    RenderManager* m_Render = nullptr;
};

// ---- The drawer ----

class PathDrawer : public DrawingTest
{
};

TEST_F(PathDrawer, BeforeTheLaunchNothingIsDrawnNorRefilled)
{
    MakeScene(false);
    Do("SetInk", 50.0f);
    ASSERT_TRUE(ReplayInput(Drag(2, 1.0f, 0.0f, 0.25f, 4)));
    StepFrames(70);
    EXPECT_EQ("False False 0", Text("Drawing"));
    EXPECT_EQ(50.0f, Float("Ink"));
}

// Ten steps of 0.25 cost 0.2 a unit, the lift 4; the refill of 2 a second
// starts a second after the last sample and stops at 100.
TEST_F(PathDrawer, ADragCostsItsLengthTheLiftFourAndTheRefillStartsASecondLater)
{
    MakeScene(true);
    ASSERT_TRUE(ReplayInput(Drag(2, 0.5f, 0.0f, 0.25f, 10)));
    StepFrames(12);
    EXPECT_EQ("True False 1 | 11 False False S 0.5,0,0", Text("Drawing"));
    EXPECT_NEAR(99.5f, Float("Ink"), 1e-3f);
    StepFrames(2);
    EXPECT_EQ("False False 1 | 11 True False SE 0.5,0,0", Text("Drawing"));
    EXPECT_NEAR(95.5f, Float("Ink"), 1e-3f);
    StepFrames(26);
    EXPECT_NEAR(95.5f, Float("Ink"), 1e-3f) << "within a second of the last sample";
    StepFrames(30);
    EXPECT_NEAR(95.5f + 2.0f * 29.0f / 30.0f, Float("Ink"), 0.07f);
    StepFrames(90);
    EXPECT_EQ(100.0f, Float("Ink"));
}

TEST_F(PathDrawer, AStillFingerAddsNothingAndTheLineEndsAtTheLift)
{
    MakeScene(true);
    Do("SetInk", 50.0f);
    ASSERT_TRUE(ReplayInput(Touch(2, "began", 1.0f, 0.0f) + Touch(40, "ended", 1.0f, 0.0f)));
    StepFrames(39);
    EXPECT_EQ("True False 1 | 1 False False S 1,0,0", Text("Drawing"));
    EXPECT_EQ(50.0f, Float("Ink")) << "no cost and no refill while drawing";
    StepFrames(1);
    EXPECT_EQ("False False 1 | 1 True False SE 1,0,0", Text("Drawing"));
    EXPECT_EQ(46.0f, Float("Ink"));
    StepFrame();
    EXPECT_NEAR(46.0f + 2.0f / 30.0f, Float("Ink"), 1e-4f) << "the only sample is over a second old: the refill starts at once";
}

TEST_F(PathDrawer, AtInkZeroNoStrokeStartsAndTheMeterFlashesRedOnce)
{
    MakeScene(true);
    Do("SetInk", 0.0f);
    ASSERT_TRUE(ReplayInput(Drag(2, 1.0f, 0.0f, 0.25f, 3)));
    StepFrames(3);
    EXPECT_EQ("False False 0", Text("Drawing"));
    EXPECT_TRUE(Bool("Flashing"));
    StepFrames(3);
    EXPECT_EQ("False False 0", Text("Drawing"));
}

// 0.12 pays for two steps and starts a third; the next sample ends the line
// with its end marker, and the finger draws nothing more until it lifts.
TEST_F(PathDrawer, RunningOutMidStrokeEndsTheLineAndLocksUntilTheLift)
{
    MakeScene(true);
    Do("SetInk", 0.12f);
    ASSERT_TRUE(ReplayInput(Drag(2, 0.5f, 0.0f, 0.25f, 6) + Drag(12, 3.0f, 0.0f, 0.25f, 1)));
    StepFrames(7);
    EXPECT_EQ("False True 1 | 4 True False SE 0.5,0,0", Text("Drawing"));
    EXPECT_NEAR(-0.03f, Float("Ink"), 1e-4f);
    StepFrames(3);
    EXPECT_EQ("False False 1 | 4 True False SE 0.5,0,0", Text("Drawing")) << "the lift costs nothing more";
    EXPECT_NEAR(-0.03f, Float("Ink"), 1e-4f);
    StepFrames(3);
    EXPECT_EQ("False False 1 | 4 True False SE 0.5,0,0", Text("Drawing")) << "below zero nothing starts";
}

TEST_F(PathDrawer, TheSpecialModeDrawsForFreeWithTheSpecialMaterial)
{
    MakeScene(true);
    Do("SetInk", 50.0f);
    Call("DrawingChecks", "EnterSpecialMode");
    ASSERT_TRUE(ReplayInput(Drag(2, 0.5f, 0.0f, 0.25f, 10)));
    StepFrames(14);
    EXPECT_EQ("False False 1 | 11 True False SE 0.5,0,0", Text("Drawing"));
    EXPECT_EQ(50.0f, Float("Ink"));
    EXPECT_EQ(0u, Text("RibbonMaterial").find("Special Path")) << Text("RibbonMaterial");
    Do("AddInk", 60.0f);
    EXPECT_EQ(100.0f, Float("Ink")) << "bonuses still add up to the cap";
}

TEST_F(PathDrawer, ATouchAtTheScreenCentreStartsTheLineAtTheCameraCentre)
{
    MakeScene(true, Vector3f(3.0f, 2.0f, -20.0f));
    Vector3f far(100.0f, 0.0f, 0.0f);
    void* arguments[] = {&far};
    Call("DrawingChecks", "SetLastSample", arguments);
    ASSERT_TRUE(ReplayInput(Touch(2, "began", 0.0f, 0.0f)));
    StepFrames(1);
    EXPECT_EQ("True False 1 | 1 False False S 3,2,0", Text("Drawing"));
    EXPECT_EQ(0u, Text("RibbonMaterial").find("Normal Path")) << Text("RibbonMaterial");
}

TEST_F(PathDrawer, InkStopsAtOneHundredAndHasNoFloor)
{
    MakeScene(true);
    Do("SetInk", 80.0f);
    Do("AddInkFraction", 0.5f);
    EXPECT_EQ(100.0f, Float("Ink"));
    Do("AddInk", -130.0f);
    EXPECT_EQ(-30.0f, Float("Ink"));
}

// ---- The line ----

class PathStroke : public DrawingTest
{
protected:
    // Place's arguments: the body at position with velocity, upright, no gravity.
    std::vector<void*> PlaceArguments(Vector3f position, Vector3f velocity)
    {
        m_Position = position;
        m_Velocity = velocity;
        return {&m_Position, &m_Velocity, &m_Angle, &m_Gravity};
    }

    Vector3f m_Position, m_Velocity;
    float m_Angle = 0.0f;
    bool m_Gravity = false;

    // The camera, the drawer and burst, and a body in the air at (0, y)
    // moving at vx with no gravity: its frame's motion is at least 1 unit.
    void MakeFlight(float y, float vx)
    {
        MakeScene(true);
        MakeBody(Vector3f(0.0f, y, 0.0f), Vector3f(vx, 0.0f, 0.0f));
        Vector3f position(0.0f, y, 0.0f);
        Vector3f velocity(vx, 0.0f, 0.0f);
        float angle = 0.0f;
        bool gravity = false;
        void* arguments[] = {&position, &velocity, &angle, &gravity};
        Call("FlightChecks", "Place", arguments);
    }
};

// A vertical line at x = 0.6 from y = 9 to 13; the body at y = 10.5 moving
// right crosses its second segment (nodes 1 to 2).
TEST_F(PathStroke, TheCrossedSegmentsFirstNodeGoesToTheBodyAndIsClearedAfterTheStep)
{
    MakeFlight(10.5f, 3.0f);
    MakeLine({0.6f, 9.0f, 0.6f, 10.0f, 0.6f, 11.0f, 0.6f, 13.0f});
    StepFixed();
    EXPECT_EQ("1", Text("CrossedNode")) << "a slow body still looks 1 unit ahead";
    Call("DrawingChecks", "DisableCrossing");
    StepFixed();
    EXPECT_EQ("none", Text("CrossedNode")) << "the step cleared it and the line no longer tests";
}

TEST_F(PathStroke, LinesThatCannotBeCrossedHandNothing)
{
    struct Case
    {
        const char* what;
        std::initializer_list<float> points;
        bool close;
    };
    const Case cases[] = {
        {"a line of one node", {0.6f, 10.5f}, false},
        {"a segment along the motion", {-2.0f, 10.5f, 3.0f, 10.5f}, false},
        {"a line beyond the frame's reach", {1.6f, 9.0f, 1.6f, 12.0f}, false},
        {"a closed line", {0.6f, 9.0f, 0.6f, 12.0f}, true},
    };
    MakeFlight(10.5f, 3.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Call("FlightChecks", "Place", PlaceArguments(Vector3f(0.0f, 10.5f, 0.0f), Vector3f(3.0f, 0.0f, 0.0f)).data());
        MakeLine(c.points);
        if (c.close)
            Call("DrawingChecks", "CloseLine");
        StepFixed();
        EXPECT_EQ("none", Text("CrossedNode"));
        Call("DrawingChecks", "DestroyLines");
    }
}

TEST_F(PathStroke, AClosedLineBurstsOnceAFixedStepLaterAndAddsNoPoints)
{
    MakeFlight(30.0f, 0.0f);
    MakeLine({0.0f, 0.0f, 1.0f, 0.0f, 2.0f, 0.0f});
    StepFixed();
    Call("DrawingChecks", "CloseLine");
    Call("DrawingChecks", "CloseLine");
    ASSERT_FALSE(Bool("LineChanged"));
    AddPoint(3.0f, 0.0f);
    EXPECT_EQ(3, Int("LineNodes"));
    EXPECT_FALSE(Bool("LineChanged")) << "a point after the close is not added";
    EXPECT_FALSE(Bool("LineGone"));
    StepFixed();
    EXPECT_TRUE(Bool("LineGone"));
    StepFixed(5);
    EXPECT_EQ(3, Int("BurstSlot")) << "one burst: one slot a node";
}

// The camera's view spans x = -15 .. 15; a line whose right end lies more
// than 30 left of the left edge (x < -45) goes, silently, once finished.
TEST_F(PathStroke, AFinishedLineGoesSilentlyOnceItsRightEndIsThirtyPastTheLeftEdge)
{
    MakeFlight(30.0f, 0.0f);
    MakeLine({-50.0f, 0.0f, -44.5f, 0.0f});
    StepFrames(2);
    EXPECT_FALSE(Bool("LineGone")) << "unfinished";
    Call("DrawingChecks", "FinishLine");
    StepFrames(2);
    EXPECT_FALSE(Bool("LineGone")) << "29.5 past the edge";
    Call("DrawingChecks", "DestroyLines");
    MakeLine({-50.0f, 0.0f, -45.5f, 0.0f});
    Call("DrawingChecks", "FinishLine");
    StepFrames(3);
    EXPECT_TRUE(Bool("LineGone"));
    EXPECT_EQ(0, Int("BurstSlot")) << "no burst";
}

// A body flying past a long zigzag line it never crosses and a finished
// line, the ribbons scrolling, the drawer refilling and the meter's bar
// following: once the meshes are built, frames allocate nothing.
TEST_F(PathStroke, ASteadyFlyingFrameWithLinesAllocatesNothing)
{
    MakeFlight(10.0f, 10.0f);
    Call("DrawingChecks", "Fly");
    Do("SetInk", 50.0f);
    Call("DrawingChecks", "ShowMeter");
    MakeLine({-5.0f, 20.0f, -4.0f, 21.0f});
    Call("DrawingChecks", "FinishLine");
    int nodes = 400;
    void* arguments[] = {&nodes};
    Call("DrawingChecks", "MakeZigzag", arguments);
    StepFrames(30);
    Call("DeterminismChecks", "MarkHeap");
    StepFrames(60);
    MonoObject* growth = Call("DeterminismChecks", "HeapGrowth");
    ASSERT_NE(nullptr, growth);
    EXPECT_EQ(0, *static_cast<long long*>(mono_object_unbox(growth)));
    EXPECT_EQ("FreeFlightState", FlightText("State"));
    EXPECT_EQ("none", Text("CrossedNode"));
}

// ---- The ribbon ----

class PathRibbon : public DrawingTest
{
};

TEST_F(PathRibbon, TheMeshFollowsNewPointsInTheNextFrameOnly)
{
    MakeScene(true);
    MakeLine({0.0f, 0.0f, 0.25f, 0.0f});
    StepFrame();
    EXPECT_EQ("0 0", Text("RibbonMesh")) << "one sample makes no mesh";
    AddPoint(0.25f, 1.0f);
    StepFrame();
    EXPECT_NE("0 0", Text("RibbonMesh")) << "a corner adds samples";
    Call("DrawingChecks", "DestroyLines");
    MakeLine({0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_EQ("0 0", Text("RibbonMesh")) << "not before the frame";
    StepFrame();
    EXPECT_EQ("18 16", Text("RibbonMesh"));
    EXPECT_FALSE(Bool("LineChanged"));
    StepFrames(29);
    EXPECT_EQ("18 16", Text("RibbonMesh"));
    EXPECT_NEAR(3.0f, Float("RibbonScroll"), 1e-4f) << "3 a second";
}

TEST_F(PathRibbon, TheLineTakesItsMeshAndMaterialCopyWithIt)
{
    MakeScene(true);
    MakeLine({0.0f, 0.0f, 1.0f, 0.0f, 2.0f, 1.0f});
    StepFrame();
    Call("DrawingChecks", "KeepRibbonParts");
    EXPECT_NE("", Text("RibbonPartsLeft"));
    Call("DrawingChecks", "CloseLine");
    StepFrames(2);
    ASSERT_TRUE(Bool("LineGone"));
    EXPECT_EQ("", Text("RibbonPartsLeft"));
}

// ---- The burst ----

class PathBurst : public DrawingTest
{
};

// Nodes at x = 1 .. 6, the body nearest x = 4: the node at 4 first, in
// the step the line goes, then 5 and 3 in the next step, 6 and 2 in the
// step after, 1 last.
TEST_F(PathBurst, TheNearestNodeBurstsFirstThenOneNodeAStepEachWay)
{
    MakeScene(true);
    MakeBody(Vector3f(4.2f, 30.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    Vector3f position(4.2f, 30.0f, 0.0f);
    Vector3f still(0.0f, 0.0f, 0.0f);
    float angle = 0.0f;
    bool gravity = false;
    void* arguments[] = {&position, &still, &angle, &gravity};
    Call("FlightChecks", "Place", arguments);
    MakeLine({1.0f, 0.0f, 2.0f, 0.0f, 3.0f, 0.0f, 4.0f, 0.0f, 5.0f, 0.0f, 6.0f, 0.0f});
    Call("DrawingChecks", "CloseLine");
    StepFixed();
    EXPECT_EQ("4,0 - - - - - - - - - - - - - - -", Text("BurstPositions"));
    StepFixed();
    EXPECT_EQ("4,0 5,0 3,0 - - - - - - - - - - - - -", Text("BurstPositions"));
    StepFixed();
    EXPECT_EQ("4,0 5,0 3,0 6,0 2,0 - - - - - - - - - - -", Text("BurstPositions"));
    StepFixed(3);
    EXPECT_EQ("4,0 5,0 3,0 6,0 2,0 1,0 - - - - - - - - - -", Text("BurstPositions"));
    EXPECT_EQ(6, Int("BurstSlot"));
}

TEST_F(PathBurst, AOneNodeLineBurstsOnceAndTheSeventeenthBurstReusesSlotZero)
{
    MakeScene(true);
    MakeBody(Vector3f(0.0f, 30.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    MakeLine({7.0f, 1.0f});
    Call("DrawingChecks", "CloseLine");
    StepFixed(4);
    EXPECT_EQ(1, Int("BurstSlot"));
    MakeLine({10.0f, 2.0f, 11.0f, 2.0f, 12.0f, 2.0f, 13.0f, 2.0f, 14.0f, 2.0f, 15.0f, 2.0f, 16.0f, 2.0f,
              17.0f, 2.0f, 18.0f, 2.0f, 19.0f, 2.0f, 20.0f, 2.0f, 21.0f, 2.0f, 22.0f, 2.0f, 23.0f, 2.0f,
              24.0f, 2.0f, 25.0f, 2.0f});
    Call("DrawingChecks", "CloseLine");
    StepFixed(20);
    EXPECT_EQ(1, Int("BurstSlot"));
    EXPECT_EQ(0u, Text("BurstPositions").find("25,2 10,2 11,2")) << Text("BurstPositions");
}

// ---- The ride ----

class RailRide : public DrawingTest
{
protected:
    // The body in free flight at (0, 10) moving right at speed, no gravity.
    void MakeRide(float speed)
    {
        MakeScene(true);
        MakeBody(Vector3f(0.0f, 10.0f, 0.0f), Vector3f(speed, 0.0f, 0.0f));
        Vector3f position(0.0f, 10.0f, 0.0f);
        Vector3f velocity(speed, 0.0f, 0.0f);
        float angle = 0.0f;
        bool gravity = false;
        void* arguments[] = {&position, &velocity, &angle, &gravity};
        Call("FlightChecks", "Place", arguments);
        Call("DrawingChecks", "Fly");
        StepFixed();
        ASSERT_EQ("FreeFlightState", FlightText("State"));
    }

    static void CrossAt(int index)
    {
        void* arguments[] = {&index};
        Call("DrawingChecks", "CrossAt", arguments);
    }

    float Speed()
    {
        MonoObject* value = Call("FlightChecks", "Velocity");
        Vector3f v = value == nullptr ? Vector3f(NAN, NAN, NAN) : *static_cast<Vector3f*>(mono_object_unbox(value));
        return std::sqrt(v.x * v.x + v.y * v.y);
    }
};

// A line across the body's path that climbs to the right.
TEST_F(RailRide, ACrossingRidesFromTheNextStepAtTwentyWithoutGravityAndClosesTheLineOnce)
{
    MakeRide(5.0f);
    MakeLine({0.5f, 9.0f, 0.5f, 11.0f, 3.0f, 12.0f, 6.0f, 13.0f, 9.0f, 14.0f, 12.0f, 15.0f});
    StepFixed();
    EXPECT_EQ("0", Text("CrossedNode")) << "the frame's test found the first segment";
    EXPECT_EQ(2, StepsUntilBodyState("RailRideState", 5));
    EXPECT_EQ("20 False 0 1 2", Text("Ride"));
    EXPECT_TRUE(Bool("LineCrossingOff"));
    EXPECT_NEAR(20.0f, Speed(), 1e-3f);
    int steps = StepsUntilBodyState("FreeFlightState", 200);
    ASSERT_GT(steps, 0);
    EXPECT_EQ("20 True - - -", Text("Ride")) << "gravity back on exit";
    StepFixed(10);
    EXPECT_TRUE(Bool("LineGone"));
    EXPECT_EQ(6, Int("BurstSlot")) << "one burst of six nodes";
}

TEST_F(RailRide, AFastEntryKeepsItsSpeedAndAStepMayPassSeveralNodes)
{
    MakeRide(35.0f);
    MakeLine({0.5f, 9.0f, 0.5f, 10.2f, 0.7f, 10.4f, 0.9f, 10.6f, 1.1f, 10.8f, 1.3f, 11.0f, 1.5f, 11.2f, 1.7f,
              11.4f, 1.9f, 11.6f, 2.1f, 11.8f, 2.3f, 12.0f, 2.5f, 12.2f, 2.7f, 12.4f, 2.9f, 12.6f, 3.1f, 12.8f});
    CrossAt(1);
    ASSERT_EQ(2, StepsUntilBodyState("RailRideState", 3));
    std::string ride = Text("Ride");
    EXPECT_EQ(0u, ride.find("35 False")) << ride;
    for (int i = 0; i < 3; ++i)
    {
        StepFixed();
        if (FlightText("State") != "RailRideState")
            break;
        EXPECT_NEAR(35.0f, Speed(), 1e-2f);
        EXPECT_LT(Float("RideParameter"), 0.5f);
    }
    EXPECT_NE(ride, Text("Ride")) << "the nodes moved on";
}

TEST_F(RailRide, CrossingTheLastNodeFliesAtOnceAndClosesTheLine)
{
    MakeRide(5.0f);
    MakeLine({2.0f, 12.0f, 3.0f, 12.0f, 4.0f, 12.0f});
    CrossAt(2);
    ASSERT_EQ(2, StepsUntilBodyState("RailRideState", 3));
    EXPECT_EQ("20 False 2 - -", Text("Ride"));
    EXPECT_EQ(1, StepsUntilBodyState("FreeFlightState", 3));
    EXPECT_EQ("20 True - - -", Text("Ride"));
    StepFixed(5);
    EXPECT_TRUE(Bool("LineGone"));
    EXPECT_EQ(3, Int("BurstSlot")) << "closed with its burst";
}

// Two nodes from the crossed one: straight along the last segment until the
// body passes its end, then free flight in the following steps.
TEST_F(RailRide, TheLastSegmentIsRiddenStraightThenTheBodyFlies)
{
    MakeRide(5.0f);
    MakeLine({0.0f, 10.0f, 2.0f, 10.0f});
    CrossAt(0);
    ASSERT_EQ(2, StepsUntilBodyState("RailRideState", 3));
    EXPECT_EQ("20 False 0 1 -", Text("Ride"));
    MonoObject* value = Call("FlightChecks", "Velocity");
    ASSERT_NE(nullptr, value);
    Vector3f v = *static_cast<Vector3f*>(mono_object_unbox(value));
    EXPECT_NEAR(20.0f, v.x, 1e-3f);
    EXPECT_NEAR(0.0f, v.y, 1e-3f);
    int steps = StepsUntilBodyState("FreeFlightState", 20);
    EXPECT_GE(steps, 5) << "2 units at 20 a second take 5 steps";
    EXPECT_LE(steps, 8);
    StepFixed(5);
    EXPECT_TRUE(Bool("LineGone"));
    EXPECT_EQ(2, Int("BurstSlot")) << "closed with its burst";
}

// ---- The in-flight widgets ----

class InkWidgets : public DrawingTest
{
protected:
    struct DialState
    {
        int lit = -1, shown = -1;
        std::string busy, queued, special;
        float angle = NAN;
    };

    static DialState Dial()
    {
        std::istringstream row(Text("Dial"));
        DialState state;
        row >> state.lit >> state.shown >> state.busy >> state.queued >> state.special >> state.angle;
        return state;
    }

    static void PlayDial(float duration) { Do("PlayDial", duration); }

    static float PopInEnd(float from)
    {
        void* arguments[] = {&from};
        MonoObject* value = Call("DrawingChecks", "PopInEnd", arguments);
        return value == nullptr ? NAN : *static_cast<float*>(mono_object_unbox(value));
    }
};

TEST_F(InkWidgets, PopInsEndOnTheScaleAtNineTenths)
{
    MakeScene(true);
    Call("DrawingChecks", "MakeWobble");
    Call("DrawingChecks", "MakePulse");
    StepFixed(12);
    EXPECT_EQ(PopInEnd(0.0f), Float("WobbleScale"));
    EXPECT_EQ(PopInEnd(0.1f), Float("PulseScale"));
    EXPECT_NE(1.0f, Float("WobbleScale"));
}

// The flash part starts transparent (the dial's children are made so) and
// shows white after its first flash; a grey flash asked during a red one
// is dropped.
TEST_F(InkWidgets, AGreyFlashDuringARedOneDoesNothing)
{
    MakeScene(true);
    StepFrame();
    EXPECT_NE(std::string::npos, Text("Alphas").find("Flash=0")) << Text("Alphas");
    Call("DrawingChecks", "FlashRed");
    Call("DrawingChecks", "FlashGrey");
    StepFrames(2);
    std::istringstream colour(Text("FlashColor"));
    float r = 0, g = 0, b = 0, a = 0;
    colour >> r >> g >> b >> a;
    EXPECT_EQ(1.0f, r) << "red, not grey";
    EXPECT_LT(g, 1.0f);
    EXPECT_TRUE(Bool("Flashing"));
    StepFrames(6);
    EXPECT_FALSE(Bool("Flashing")) << "two flashes of 0.1 s";
    EXPECT_EQ("1 1 1 1", Text("FlashColor"));
}

// Before the launch: no refill moves the ink.
TEST_F(InkWidgets, TheMeterBarFollowsTheInkAndShowsNegativeInkEmpty)
{
    MakeScene(false);
    Do("SetInk", 50.0f);
    Call("DrawingChecks", "ShowMeter");
    StepFrames(60);
    EXPECT_EQ(2.0f, Float("BarScale")) << "half of 4, snapped once within 0.01";
    Do("SetInk", -30.0f);
    EXPECT_EQ(0.0f, Float("MeterRatio"));
    Do("SetInk", 100.0f);
    EXPECT_EQ(1.0f, Float("MeterRatio"));
}

// A one-second sweep: free ink, the needle at -360 x progress, a lamp a
// frame at most, one value tween a call, nothing logged, the hidden parts
// left transparent; then everything back.
TEST_F(InkWidgets, ASweepTurnsTheNeedleLightsTheLampsAndResets)
{
    MakeScene(true);
    StepFrame();
    LogCapture log;
    PlayDial(1.0f);
    EXPECT_EQ(1, Int("DialTweens")) << "the pulse's";
    int previousLit = 0;
    for (int frame = 1; frame <= 20; ++frame)
    {
        StepFrame();
        DialState dial = Dial();
        EXPECT_EQ("True", dial.busy);
        EXPECT_EQ("True", dial.special);
        EXPECT_EQ(dial.lit, dial.shown);
        EXPECT_LE(dial.lit, previousLit + 1) << "frame " << frame;
        previousLit = dial.lit;
        float behind = std::fmod(dial.angle + 12.0f * frame + 540.0f, 360.0f) - 180.0f;
        EXPECT_NEAR(0.0f, behind, 12.5f) << "frame " << frame << ": " << dial.angle;
    }
    StepFrames(10);
    EXPECT_GE(Dial().lit, 23);
    StepFrames(10);
    DialState done = Dial();
    EXPECT_EQ(0, done.lit);
    EXPECT_EQ(0, done.shown);
    EXPECT_EQ("False", done.busy);
    EXPECT_EQ("False", done.special);
    EXPECT_EQ(0.0f, done.angle);
    EXPECT_NE(std::string::npos, Text("Alphas").find("Flash=0")) << Text("Alphas");
    EXPECT_EQ(0u, log.Size()) << (log.Size() > 0 ? log.Entries()[0].message : "");
}

// A second request ends the sweep at once, pulses, and sweeps again for the
// full time: idle only after 0.1 + 0.25 + 1 + 0.1 seconds.
TEST_F(InkWidgets, PlayingMidSweepRestartsInFullAfterAPulse)
{
    MakeScene(true);
    StepFrame();
    PlayDial(1.0f);
    StepFrames(10);
    PlayDial(1.0f);
    StepFrame();
    DialState cut = Dial();
    EXPECT_EQ(0.0f, cut.angle) << "the needle jumps back";
    EXPECT_EQ("True", cut.busy);
    StepFrames(4);
    EXPECT_EQ(0, Dial().lit) << "the lamps went out";
    StepFrames(30);
    EXPECT_EQ("True", Dial().busy) << "the new sweep runs its full second";
    EXPECT_EQ("True", Dial().special);
    StepFrames(12);
    EXPECT_EQ("False", Dial().busy);
    EXPECT_EQ("False", Dial().special);
}

// With fewer lamps than a full turn asks for, the sweep stops lighting at
// the last one and still ends, leaving special mode.
TEST_F(InkWidgets, ADialWithFewLampsSweepsToItsEnd)
{
    MakeScene(true);
    Call("DrawingChecks", "DestroyMeter");
    MakeMeter(5);
    StepFrame();
    LogCapture log;
    PlayDial(1.0f);
    StepFrames(20);
    EXPECT_EQ(5, Dial().lit);
    StepFrames(20);
    EXPECT_EQ("False", Dial().busy);
    EXPECT_EQ("False", Dial().special);
    EXPECT_EQ(0u, log.Size()) << (log.Size() > 0 ? log.Entries()[0].message : "");
}

// The dial over the real audio kit on its loopback mixer: its source plays
// from the request through the sweep and stops when the dial goes idle.
class InkDialSound : public InkWidgets
{
protected:
    void SetUp() override
    {
        InkWidgets::SetUp();
        ASSERT_TRUE(m_Audio.Install());
    }

    void TearDown() override
    {
        InkWidgets::TearDown();
        m_Audio.Remove();
    }

    static std::string DialSound()
    {
        Transform* dial = FindActiveTransformWithPath("Dial");
        AudioSource* source = dial != nullptr ? dial->GetGameObject()->QueryComponent<AudioSource>() : nullptr;
        return source == nullptr ? "none" : source->IsPlaying() ? "playing" : "stopped";
    }

    GameAudioSupport m_Audio{m_Made};
};

TEST_F(InkDialSound, PlayingTheDialSoundsItUntilTheSweepEnds)
{
    MakeScene(true);
    void* arguments[] = {ObjectToMonoObject(m_Audio.Tone(440.0f, 5.0f))};
    Call("DrawingChecks", "GiveDialSound", arguments);
    StepFrame();
    EXPECT_EQ("stopped", DialSound());
    LogCapture log;
    PlayDial(1.0f);
    StepFrame();
    EXPECT_EQ("playing", DialSound());
    StepFrames(20);
    EXPECT_EQ("True", Dial().busy);
    EXPECT_EQ("playing", DialSound()) << "through the sweep";
    StepFrames(20);
    EXPECT_EQ("False", Dial().busy);
    EXPECT_EQ("stopped", DialSound());
    EXPECT_EQ(0u, log.Size()) << (log.Size() > 0 ? log.Entries()[0].message : "");
}

} // namespace
