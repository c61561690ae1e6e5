// The game's per-frame work allocates nothing: a single instance's
// accessor, the static field read it is measured against, the noise, and
// the flight and the play camera.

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

} // namespace
