// The game's per-frame work allocates nothing: a single instance's
// accessor, the static field read it is measured against, the noise, the
// flight and the play camera, and the play's effects.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

class GameAllocation : public GameTest
{
};

TEST_F(GameAllocation, InstanceReadsAndNoiseSamplesLeaveTheHeapAsItWas)
{
    MonoObject* growth = Call("GameBenchCalls", "GrowthOfTheLoops");
    ASSERT_NE(nullptr, growth);
    EXPECT_EQ(0, *static_cast<long long*>(mono_object_unbox(growth)));
}

// The flying body's fixed step (with its state step) and the play camera's
// LateUpdate, frame after frame once warm.
TEST_F(GameAllocation, TheFlightAndTheCameraAllocateNothingPerFrame)
{
    GameObject* camera = MakeGameObject("Play Camera");
    std::string error;
    auto* component = static_cast<Camera*>(AddComponent(*camera, ClassID(Camera), nullptr, &error));
    ASSERT_NE(nullptr, component) << error;
    component->SetOrthographic(true);
    void* arguments[] = {ObjectToMonoObject(camera)};
    Call("DeterminismChecks", "MakeGlideWithCamera", arguments);
    StepFrames(30);
    Call("DeterminismChecks", "MarkHeap");
    StepFrames(60);
    MonoObject* growth = Call("DeterminismChecks", "HeapGrowth");
    ASSERT_NE(nullptr, growth);
    EXPECT_EQ(0, *static_cast<long long*>(mono_object_unbox(growth)));
}

// The play's effects once warm: bobbing drops and markers, idle auras, a
// held label, the speed trail, spinners and ten effect plays a frame.
TEST_F(GameAllocation, TheEffectsOfABusyFrameAllocateNothingOnceWarm)
{
    ASSERT_EQ("ready", Run("EffectBenchCalls", "MakeBusyScene"));
    StepFrames(40);
    Call("EffectBenchCalls", "MarkHeap");
    StepFrames(60);
    MonoObject* growth = Call("EffectBenchCalls", "HeapGrowth");
    ASSERT_NE(nullptr, growth);
    EXPECT_EQ(0, *static_cast<long long*>(mono_object_unbox(growth)));
}

} // namespace
