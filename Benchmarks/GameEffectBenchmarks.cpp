// A busy frame of the play's effects through the player loop's script
// steps (the fixed steps' coroutines, Update, the frame's coroutines,
// LateUpdate): 75 bobbing ink drops and 75 floating markers, the six auras
// idling on a target, a label popped and held, the speed trail behind a
// fast body, 20 spinners and ten effect plays a frame; against a plain
// managed loop doing the same arithmetic on arrays. One iteration is one
// frame of 1/30 s. The busy frame's managed bytes per frame, once warm,
// are a counter (0 expected: only starting a pop, an aura or a pick-up
// allocates).

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/GameFrameSupport.h"
#include "Benchmarks/ManagedCalls.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Filters/Particles/RegisterParticleClasses.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kWarmFrames = 40;
const int kCountedFrames = 300;

// Enabled before the runtime starts, as Mono requires.
const bool s_AllocationsProfiled = EnableManagedAllocationCount();

const char* const kGameScripts[] = {
    "Actor", "FlyingBody", "BodyMotionStates", "IdleState", "ImpactState", "BoostState", "BounceState",
    "FreeFlightState", "GroundRollState", "ImpulseState", "PowerRelayState", "RelaunchState", "RailRideState",
    "PowerOneState", "PowerThreeState", "PowerTwoState", "HoldState", "RunController", "EffectSpawner",
    "FollowHalo", "PulseGlow", "AttachedHalo", "FollowGlow", "AttachedGlow", "EmitterGlow", "InkDrop",
    "FloatingMarker", "FloatingLabels", "SpeedTrail", "Spinner"};

double s_Now = 10.0;
TimeManager* s_Time = nullptr;

// One frame of the player loop's script steps.
void StepBusyFrame()
{
    s_Now += 1.0 / 30.0;
    s_Time->Update();
    while (s_Time->StepFixedTime())
    {
        GetFixedBehaviourManager().Update();
        GetDelayedCallManager().Update(DelayedCallManager::kRunFixedStep);
    }
    GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
    GetBehaviourManager().Update();
    GetDelayedCallManager().Update(DelayedCallManager::kRunAfterScripts);
    GetLateBehaviourManager().Update();
    GetDelayedCallManager().Update(DelayedCallManager::kRunEndOfFrame);
}

// The runtime with the game's scripts, a time manager as the game clock, a
// physics world for the body's rigid body, and the busy scene, warmed up;
// once for the program.
bool PrepareEffects()
{
    static const bool s_Ready = [] {
        RegisterRenderingClasses();
        RegisterPhysicsClasses();
        RegisterParticleClasses();
        MonoManager& manager = ScriptingTestRuntime::Get().LoadedManagerForFrames();
        MonoImage* game = manager.GetAssemblyImage(4);
        for (const char* name : kGameScripts)
        {
            MonoClass* klass = game != nullptr ? mono_class_from_name(game, "", name) : nullptr;
            if (klass == nullptr || CreateScriptForClass(klass) == nullptr)
                return false;
        }
        // The test scripts' assembly follows the engine's.
        MonoClass* player = nullptr;
        for (int index = 1; index < 3 && player == nullptr; ++index)
        {
            MonoImage* tests = manager.GetAssemblyImage(index);
            player = tests != nullptr ? mono_class_from_name(tests, "GameTests", "EffectPlayer") : nullptr;
        }
        if (player == nullptr || CreateScriptForClass(player) == nullptr)
            return false;
        s_Time = InstallBenchmarkGameClock([] { return s_Now; });
        InstallBenchmarkPhysics();
        MonoObject* made = ScriptingTestRuntime::Get().CallTestMethod("EffectBenchCalls", "MakeBusyScene", nullptr);
        if (made == nullptr || MonoStringToCpp(reinterpret_cast<MonoString*>(made)) != "ready")
            return false;
        // Past the auras' grow and the label's pop: every routine idles or bobs.
        for (int frame = 0; frame < kWarmFrames; ++frame)
            StepBusyFrame();
        return true;
    }();
    return s_Ready;
}

void BM_EffectsBusyFrame(benchmark::State& state)
{
    if (!PrepareEffects())
    {
        state.SkipWithError("The busy scene could not be made");
        return;
    }
    for (auto _ : state)
        StepBusyFrame();
    state.SetItemsProcessed(state.iterations());
    if (!s_AllocationsProfiled)
        return;
    StartManagedAllocationCount();
    for (int frame = 0; frame < kCountedFrames; ++frame)
        StepBusyFrame();
    StopManagedAllocationCount();
    state.counters["managed_bytes_per_frame"] = double(CountedManagedAllocationBytes()) / kCountedFrames;
}
BENCHMARK(BM_EffectsBusyFrame);

void BM_PlainBusyFrame(benchmark::State& state)
{
    bool ready = PrepareEffects();
    int frames = 1;
    void* arguments[] = {&frames};
    MonoMethod* loop = ready ? ScriptingTestRuntime::Get().FindTestMethod("EffectBenchCalls", "PlainBusyFrames") : nullptr;
    TimeManagedCalls(state, loop, arguments, 1, "The busy scene could not be made");
}
BENCHMARK(BM_PlainBusyFrame);

} // namespace
