// Drawn lines in the game host: the drawer under scripted touches, the
// line's crossing test and removal, its ribbon mesh, the burst along a
// closed line and the rail ride of the flying body over the real physics
// kit. The play camera is held at (0, 0, -20) with an orthographic size of
// 10 on the 960 x 640 screen: 32 pixels a unit, the origin at the centre.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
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

} // namespace
