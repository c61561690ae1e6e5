// The play camera frame by frame at 1/30 s: the zoom of the worked example,
// the left ratchet, the shake, the aspect fit; and the scene pieces that
// live in its frame (backdrop, depth follower) and the bounds cache.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <sstream>
#include <string>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

class PlayCamera : public GameTest
{
protected:
    // The camera at the origin, orthographic at the size; its Start runs in the next frame.
    void MakeCamera(float size)
    {
        GameObject* owner = MakeGameObject("Play Camera");
        std::string error;
        auto* camera = static_cast<Camera*>(AddComponent(*owner, ClassID(Camera), nullptr, &error));
        ASSERT_NE(nullptr, camera) << error;
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(size);
        void* arguments[] = {ObjectToMonoObject(owner)};
        Call("CameraChecks", "MakeCamera", arguments);
    }

    static void Do(const char* method, Vector3f value)
    {
        void* arguments[] = {&value};
        Call("CameraChecks", method, arguments);
    }

    static float Float(const char* method)
    {
        MonoObject* value = Call("CameraChecks", method);
        return value == nullptr ? NAN : *static_cast<float*>(mono_object_unbox(value));
    }

    static Vector3f Vector(const char* method)
    {
        MonoObject* value = Call("CameraChecks", method);
        return value == nullptr ? Vector3f(NAN, NAN, NAN) : *static_cast<Vector3f*>(mono_object_unbox(value));
    }

    static std::string Text(const char* method)
    {
        MonoObject* text = Call("CameraChecks", method);
        return text == nullptr ? "<threw>" : MonoStringToCpp(reinterpret_cast<MonoString*>(text));
    }
};

// Aspect 1.5 (k = 1), the camera started at y = 0: standing still at y = 0
// gives 12, at y = 10 gives 18, moving at 60 units a second gives 24; once
// launched the least is 16.
TEST_F(PlayCamera, TheWorkedExampleOfTheZoom)
{
    MakeCamera(10.0f);
    StepFrame();
    Do("FollowActor", Vector3f(0, 0, 0));
    StepFrames(120);
    EXPECT_NEAR(12.0f, Float("Size"), 1e-3f) << "still at y = 0";
    EXPECT_NEAR(-4.5f + 12.0f, Vector("Position").y, 1e-2f) << "the bottom edge on the ground line";

    Do("MoveTarget", Vector3f(0, 10, 0));
    StepFrames(120);
    EXPECT_NEAR(18.0f, Float("Size"), 1e-3f) << "still at y = 10";

    Do("MoveTarget", Vector3f(0, 0, 0));
    for (int frame = 1; frame <= 120; ++frame)
    {
        Do("MoveTarget", Vector3f(2.0f * frame, 0, 0));
        StepFrame();
    }
    EXPECT_NEAR(24.0f, Float("Size"), 1e-3f) << "moving at 60 units a second";

    Call("CameraChecks", "Launch");
    StepFrames(120);
    EXPECT_NEAR(16.0f, Float("Size"), 1e-3f) << "launched, still";
}

// The view never goes back more than 20 units behind the furthest point it
// reached: a target that jumps back is left behind and past the left edge.
TEST_F(PlayCamera, TheLeftRatchet)
{
    MakeCamera(10.0f);
    StepFrame();
    Do("FollowActor", Vector3f(0, 0, 0));
    Do("MoveTarget", Vector3f(50, 0, 0));
    StepFrames(120);
    float furthest = Vector("Position").x;
    EXPECT_NEAR(50.0f, furthest, 0.05f) << "the lead has all but died down";
    Do("MoveTarget", Vector3f(0, 0, 0));
    StepFrames(60);
    EXPECT_NEAR(furthest - 20.0f, Vector("Position").x, 1e-3f);
    Vector3f behind(0, 0, 0);
    void* arguments[] = {&behind};
    MonoObject* past = Call("CameraChecks", "IsPastLeft", arguments);
    ASSERT_NE(nullptr, past);
    EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(past)));
}

// Shaken in the frame's Update: the first offset is the amplitude after one
// frame's decay, 2 x (1 - 8/30), on x and y alike.
TEST_F(PlayCamera, AShakeOfTenStartsAtTwoUnitsLessOneFramesDecay)
{
    MakeCamera(10.0f);
    StepFrame();
    Do("FollowActor", Vector3f(0, 0, 0));
    StepFrames(120);
    Vector3f still = Vector("Position");
    float amount = 10.0f;
    void* arguments[] = {&amount};
    Call("CameraChecks", "ShakeNextFrame", arguments);
    StepFrame();
    const float first = 2.0f * (1.0f - 8.0f / 30.0f);
    EXPECT_NEAR(10.0f * (1.0f - 8.0f / 30.0f), Float("ShakeAmount"), 1e-4f);
    EXPECT_NEAR(still.x + first, Vector("Position").x, 1e-3f);
    EXPECT_NEAR(still.y + first, Vector("Position").y, 1e-3f);
}

TEST_F(PlayCamera, A4To3ScreenWidensTheBaseSizeAndReferenceWidthByAnEighth)
{
    GetScreenManager().SetScreenSize(1024, 768);
    MakeCamera(10.0f);
    StepFrame();
    // Fitted to 11.25 in Start, then the frame's zoom moves it a sixth of
    // the way to the least size, 12.
    EXPECT_FLOAT_EQ(11.25f + (12.0f - 11.25f) * 5.0f / 30.0f, Float("Size"));
    EXPECT_FLOAT_EQ(18.0f, Float("ReferenceWidth"));
}

TEST_F(PlayCamera, TheDepthFollowerKeepsItsOffsetFromTheCameraAtDepth40)
{
    MakeCamera(10.0f);
    StepFrame();
    Do("FollowActor", Vector3f(0, 0, 0));
    Do("MakeDepthFollower", Vector3f(3, 1, 0));
    StepFrame();
    Do("MoveTarget", Vector3f(50, 0, 0));
    StepFrames(120);
    Vector3f follower = Vector("FollowerPosition");
    EXPECT_NEAR(Vector("Position").x + 3.0f, follower.x, 1e-3f);
    EXPECT_FLOAT_EQ(1.0f, follower.y);
    EXPECT_FLOAT_EQ(40.0f, follower.z);
}

// "scale x y z" of the backdrop's placement in the camera's frame.
struct Placement
{
    float scale = 0, x = 0, y = 0, z = 0;
};

Placement ParsePlacement(const std::string& text)
{
    std::istringstream row(text);
    Placement placement;
    row >> placement.scale >> placement.x >> placement.y >> placement.z;
    return placement;
}

// With the seeded generator the first placement is anywhere across the
// view, inside the band above a quarter of the half height; a piece at
// scale 0.3 drifts 0.3 units a second; once past the left edge it comes
// back beyond the right one.
TEST_F(PlayCamera, TheBackdropIsPlacedInTheBandAndDriftsByItsScale)
{
    MakeCamera(12.0f);
    StepFrame();
    Call("CameraChecks", "MakeBackdrop");
    StepFrame();
    float halfWidth = Float("HalfWidth");
    float halfHeight = Float("HalfHeight");
    Placement first = ParsePlacement(Text("Backdrop"));
    EXPECT_GE(first.scale, 0.3f);
    EXPECT_LE(first.scale, 1.0f);
    EXPECT_GE(first.x, -halfWidth);
    EXPECT_LE(first.x, halfWidth);
    EXPECT_GE(first.y, 0.25f * halfHeight + 0.5f * first.scale);
    EXPECT_LE(first.y, halfHeight - 0.5f * first.scale);
    EXPECT_FLOAT_EQ(39.0f, first.z);

    float scale = 0.3f;
    void* arguments[] = {&scale};
    Call("CameraChecks", "SetBackdropScale", arguments);
    float before = ParsePlacement(Text("Backdrop")).x;
    StepFrames(30);
    EXPECT_NEAR(before - 0.3f, ParsePlacement(Text("Backdrop")).x, 1e-3f);

    int frames = 0;
    while (ParsePlacement(Text("Backdrop")).x <= before && frames < 30 * 400)
    {
        StepFrame();
        ++frames;
    }
    Placement again = ParsePlacement(Text("Backdrop"));
    EXPECT_GT(again.x, halfWidth + 1.0f) << "beyond the right edge";
    EXPECT_LE(again.x, halfWidth + 0.5f + 15.0f);
}

class BoundsOfAHierarchy : public GameTest
{
protected:
    static std::string Bounds(const char* method) { return TextOf(Call("BoundsChecks", method)); }

    static std::string TextOf(MonoObject* text)
    {
        return text == nullptr ? "<threw>" : MonoStringToCpp(reinterpret_cast<MonoString*>(text));
    }

    static void Make(bool withSprite)
    {
        void* arguments[] = {&withSprite};
        Call("BoundsChecks", "Make", arguments);
    }
};

// The object at (1, 2, 0), its sprite child (a unit triangle) at x + 3 and
// its own 2-unit box: the render bounds stretch to the object's position.
TEST_F(BoundsOfAHierarchy, TheCachedBoundsTable)
{
    Make(true);
    EXPECT_EQ("1 1.5 0 / 4.5 2.5 0", Bounds("RenderBounds")) << "the sprite and the object's position";
    EXPECT_EQ("0 1 -1 / 2 3 1", Bounds("ColliderBounds"));

    Vector3f moved(11, 2, 0);
    void* move[] = {&moved};
    Call("BoundsChecks", "Move", move);
    EXPECT_EQ("11 1.5 0 / 14.5 2.5 0", Bounds("RenderBounds")) << "moving refreshes the cache";

    float degrees = 90.0f;
    void* turn[] = {&degrees};
    Call("BoundsChecks", "Turn", turn);
    EXPECT_EQ("11 1.5 0 / 14.5 2.5 0", Bounds("RenderBounds")) << "turning leaves it stale";
}

TEST_F(BoundsOfAHierarchy, WithoutMeshRenderersTheRenderBoundsAreAPointAtThePosition)
{
    Make(false);
    EXPECT_EQ("1 2 0 / 1 2 0", Bounds("RenderBounds"));
}

} // namespace
