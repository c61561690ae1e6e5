// A frame of the run's readouts (best distance, distance, coins, speed
// counter, speedometer, corner badge) with the distance changing every
// frame, through the behaviour manager, against a plain managed loop
// setting the distance text from preformatted strings: what the readouts'
// checks cost over the one text change a frame needs. Both sides make one
// managed call a frame (the readouts' side moves the run's distance). The
// readouts' managed bytes per frame, once warm, are a counter, and so are
// those of a frame with nothing changed (0 expected: a readout formats its
// text only when its number changed).

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <stdlib.h>

#include <string>

#include "Benchmarks/GameBenchSupport.h"
#include "Benchmarks/GameFrameSupport.h"
#include "Benchmarks/ManagedCalls.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kReadoutWarmFrames = 10;
const int kReadoutCountedFrames = 300;

// Enabled before the runtime starts, as Mono requires.
const bool s_ReadoutAllocationsProfiled = EnableManagedAllocationCount();

const char* const kReadoutScripts[] = {
    "Actor",           "FlyingBody",      "BodyMotionStates", "IdleState",        "ImpactState",
    "BoostState",      "BounceState",     "FreeFlightState",  "GroundRollState",  "ImpulseState",
    "PowerRelayState", "RelaunchState",   "RailRideState",    "PowerOneState",    "PowerThreeState",
    "PowerTwoState",   "HoldState",       "RunController",    "RunStats",         "PlayerProgress",
    "MenuCamera",      "MenuCameraLocator", "BestDistanceText", "DistanceText",    "CoinsText",
    "SpeedCounterText", "Speedometer",    "CornerBadge"};
double s_ReadoutNow = 10.0;
TimeManager* s_ReadoutTime = nullptr;

MonoMethod* ReadoutMethod(const char* name)
{
    return ScriptingTestRuntime::Get().FindTestMethod("ReadoutBenchCalls", name);
}

void StepReadoutFrame()
{
    s_ReadoutNow += 1.0 / 30.0;
    s_ReadoutTime->Update();
    while (s_ReadoutTime->StepFixedTime())
    {
        GetFixedBehaviourManager().Update();
        GetDelayedCallManager().Update(DelayedCallManager::kRunFixedStep);
    }
    GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
    GetBehaviourManager().Update();
    GetLateBehaviourManager().Update();
}

// The sprite text is the kit's (first-pass assembly), the rest the game's.
bool PrepareSpriteText()
{
    MonoImage* firstPass = ScriptingTestRuntime::Get().LoadedManagerForFrames().GetAssemblyImage(3);
    MonoClass* text = firstPass != nullptr ? mono_class_from_name(firstPass, "", "SpriteText") : nullptr;
    return text != nullptr && CreateScriptForClass(text) != nullptr;
}

// The runtime with the game's scripts, fresh user defaults, a game clock,
// a physics world and the readouts, started and warm; once for the program.
bool PrepareReadouts()
{
    static const bool s_Ready = []
    {
        if (!PrepareGameScripts(kReadoutScripts, sizeof(kReadoutScripts) / sizeof(kReadoutScripts[0])) ||
            !PrepareSpriteText())
            return false;
        char folder[] = "/tmp/kestrom-readout-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return false;
        SetUserDefaultsFolder(folder);
        s_ReadoutTime = InstallBenchmarkGameClock([] { return s_ReadoutNow; });
        InstallBenchmarkPhysics();
        MonoObject* made = ScriptingTestRuntime::Get().CallTestMethod("ReadoutBenchCalls", "MakeReadouts", nullptr);
        if (made == nullptr || MonoStringToCpp(reinterpret_cast<MonoString*>(made)) != "ready")
            return false;
        for (int frame = 0; frame < kReadoutWarmFrames; ++frame)
            StepReadoutFrame();
        return true;
    }();
    return s_Ready;
}

void ReadoutFrame(MonoMethod* nextDistance)
{
    MonoObject* exception = nullptr;
    mono_runtime_invoke(nextDistance, nullptr, nullptr, &exception);
    GetBehaviourManager().Update();
}

void BM_ReadoutsFrame(benchmark::State& state)
{
    MonoMethod* next = PrepareReadouts() ? ReadoutMethod("NextDistance") : nullptr;
    if (next == nullptr)
    {
        state.SkipWithError("The readouts could not be made");
        return;
    }
    for (auto _ : state)
        ReadoutFrame(next);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(ScriptingTestRuntime::Get().TestMethodText("ReadoutBenchCalls", "DistanceShown", nullptr));
    if (!s_ReadoutAllocationsProfiled)
        return;
    state.counters["managed_bytes_per_frame"] =
        ManagedBytesPerPass(kReadoutCountedFrames, [next] { ReadoutFrame(next); });
    state.counters["unchanged_bytes_per_frame"] =
        ManagedBytesPerPass(kReadoutCountedFrames, [] { GetBehaviourManager().Update(); });
}
BENCHMARK(BM_ReadoutsFrame);

void BM_PlainPreformattedSetText(benchmark::State& state)
{
    bool ready = PrepareReadouts();
    int frames = 1;
    void* arguments[] = {&frames};
    TimeManagedCalls(state, ready ? ReadoutMethod("PlainFrames") : nullptr, arguments, 1,
                     "The readouts could not be made");
}
BENCHMARK(BM_PlainPreformattedSetText);

} // namespace
