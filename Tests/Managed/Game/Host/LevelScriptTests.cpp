// The small level scripts and the speed-dependent followers, frame by frame
// on the 1/30 s clock; the followers over the real physics kit.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

class SmallLevelScripts : public GameTest
{
protected:
    static float Float(const char* method)
    {
        return *static_cast<float*>(mono_object_unbox(Call("LevelScriptChecks", method)));
    }

    static Vector3f Vector(const char* method)
    {
        return *static_cast<Vector3f*>(mono_object_unbox(Call("LevelScriptChecks", method)));
    }

    static std::string Text(const char* method)
    {
        MonoObject* text = Call("LevelScriptChecks", method);
        return text == nullptr ? "<threw>" : MonoStringToCpp(reinterpret_cast<MonoString*>(text));
    }

    static void PlaceBody(Vector3f position)
    {
        void* arguments[] = {&position};
        Call("LevelScriptChecks", "PlaceBody", arguments);
    }

    static void SetBodySpeed(float speed)
    {
        void* arguments[] = {&speed};
        Call("LevelScriptChecks", "SetBodySpeed", arguments);
    }
};

TEST_F(SmallLevelScripts, ASpinnerTurns20DegreesAFrameTheNegativeWay)
{
    Call("LevelScriptChecks", "MakeSpinner");
    StepFrame();
    EXPECT_NEAR(340.0f, Float("SpinnerAngle"), 1e-3f);
    StepFrame();
    EXPECT_NEAR(320.0f, Float("SpinnerAngle"), 1e-3f);
}

TEST_F(SmallLevelScripts, OneChildOfThreeIsActivatedWithItsChildren)
{
    EXPECT_EQ("", Run("LevelScriptChecks", "OneChildOfThree"));
    StepFrame();
    EXPECT_EQ("", Run("LevelScriptChecks", "OneChildIsActive"));
}

// The first pass hides frame 0 and shows frame 1; 0.07 s later frame 2.
TEST_F(SmallLevelScripts, ABlinkGroupMovesUnderItsParentAndCyclesItsFrames)
{
    Call("LevelScriptChecks", "MakeBlinkGroup");
    EXPECT_EQ("1 1 1 in place", Text("BlinkFrames"));
    StepFrame();
    EXPECT_EQ("0 1 1 reparented", Text("BlinkFrames"));
    StepFrames(3);
    EXPECT_EQ("0 0 1 reparented", Text("BlinkFrames"));
}

// The shadow keeps its y and z and takes the body's x only above y 2.
TEST_F(SmallLevelScripts, TheShadowFollowsTheBodysXOnlyAboveHeightTwo)
{
    bool started = true;
    void* arguments[] = {&started};
    Call("LevelScriptChecks", "MakeShadow", arguments);
    PlaceBody(Vector3f(5.0f, 2.0f, 0.0f));
    StepFixed(2);
    EXPECT_EQ(Vector3f(0.0f, 5.0f, 3.0f), Vector("ShadowPosition")) << "at height 2";
    PlaceBody(Vector3f(5.0f, 2.1f, 0.0f));
    StepFixed(2);
    EXPECT_EQ(Vector3f(5.0f, 5.0f, 3.0f), Vector("ShadowPosition"));
}

TEST_F(SmallLevelScripts, TheShadowWaitsForTheLevelToStart)
{
    bool started = false;
    void* arguments[] = {&started};
    Call("LevelScriptChecks", "MakeShadow", arguments);
    PlaceBody(Vector3f(5.0f, 8.0f, 0.0f));
    StepFixed(2);
    EXPECT_EQ(Vector3f(0.0f, 5.0f, 3.0f), Vector("ShadowPosition"));
}

// Made before the run has a body, the trail waits for one; then it emits
// 5 behind the body only above speed 50.
TEST_F(SmallLevelScripts, TheSpeedTrailWaitsForTheBodyAndEmitsOnlyAboveSpeed50)
{
    auto* trail = dynamic_cast<GameObject*>(MonoObjectToObject(Call("LevelScriptChecks", "MakeTrail")));
    ASSERT_NE(nullptr, trail);
    ParticleEmitter* emitter = trail->QueryComponent<ParticleEmitter>();
    StepFrames(3);
    EXPECT_FALSE(emitter->IsEmitting());
    Call("LevelScriptChecks", "GiveTheRunABody");
    SetBodySpeed(50.0f);
    StepFixed();
    EXPECT_FALSE(emitter->IsEmitting()) << "exactly 50";
    SetBodySpeed(50.1f);
    StepFixed();
    EXPECT_TRUE(emitter->IsEmitting());
    Vector3f body = Vector("BodyPosition");
    EXPECT_EQ(body + Vector3f(0.0f, 0.0f, 5.0f), Vector("TrailPosition"));
}

// One spawn at start, then one a second, at the periodic spawner's place.
TEST_F(SmallLevelScripts, APeriodicSpawnerSpawnsAtStartThenEverySecond)
{
    bool withSpawner = true;
    void* arguments[] = {&withSpawner};
    Call("LevelScriptChecks", "MakeSpawners", arguments);
    StepFrame();
    EXPECT_EQ(1, *static_cast<int*>(mono_object_unbox(Call("LevelScriptChecks", "Spawned"))));
    StepFrames(31);
    EXPECT_EQ(2, *static_cast<int*>(mono_object_unbox(Call("LevelScriptChecks", "Spawned"))));
}

// Without a prefab spawner the accessor logs and the routine ends on none.
TEST_F(SmallLevelScripts, APeriodicSpawnerWithoutAPrefabSpawnerEndsInTheNullError)
{
    Call("LevelScriptChecks", "ForgetPrefabSpawner");
    bool withSpawner = false;
    void* arguments[] = {&withSpawner};
    Call("LevelScriptChecks", "MakeSpawners", arguments);
    LogCapture log;
    StepFrames(40);
    EXPECT_EQ(1, log.Count("There is no prefab spawner in the scene."));
    EXPECT_EQ(1, log.Count("NullReferenceException"));
}

// A missing prefab, no prefabs, a blink group without frames: one error
// each (the group's at its start), nothing made, nothing thrown.
TEST_F(SmallLevelScripts, MissingPrefabsAndFramesAreLoggedOnce)
{
    EXPECT_EQ("", Run("LevelScriptChecks", "MissingPartsLogOnce"));
    StepFrames(5);
    EXPECT_EQ(4, *static_cast<int*>(mono_object_unbox(Call("LevelScriptChecks", "ErrorCount"))));
}

} // namespace
