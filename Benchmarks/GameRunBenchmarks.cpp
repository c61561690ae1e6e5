// A flying frame of the run: a hundred live level pieces testing whether
// they have fallen behind the play camera, the lane measuring its reach and
// the run controller recording the body's statistics, all through the
// behaviour manager, against a plain managed loop doing the pieces' bound
// tests on fields; with the managed bytes a frame allocates once warm. And
// a pool's Acquire and Release against Instantiate and DestroyImmediate of
// the same prefab.

#include <benchmark/benchmark.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/GameBenchSupport.h"
#include "Benchmarks/GameFrameSupport.h"
#include "Benchmarks/ManagedCalls.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kPieces = 100;
const int kPoolRounds = 100;

// Enabled before the runtime starts, as Mono requires.
const bool s_RunAllocationsProfiled = EnableManagedAllocationCount();

const char* const kRunScripts[] = {"Actor",          "FlyingBody",      "BodyMotionStates", "IdleState",
                                   "ImpactState",    "BoostState",      "BounceState",      "FreeFlightState",
                                   "GroundRollState", "ImpulseState",   "PowerRelayState",  "RelaunchState",
                                   "RailRideState",  "PowerOneState",   "PowerThreeState",  "PowerTwoState",
                                   "HoldState",      "FollowCamera",    "LevelStart",       "RunController",
                                   "RunStats",       "DecorLane",       "DecorPiece",       "BoundsCache"};
double s_RunNow = 10.0;
const UInt32 kFirstUserTag = 20000;

MonoMethod* RunMethod(const char* name)
{
    return ScriptingTestRuntime::Get().FindTestMethod("RunBenchCalls", name);
}

bool InvokeRun(const char* method, void** arguments)
{
    MonoMethod* found = RunMethod(method);
    MonoObject* exception = nullptr;
    MonoObject* answer = found != nullptr ? mono_runtime_invoke(found, nullptr, arguments, &exception) : nullptr;
    if (found == nullptr || exception != nullptr)
        return false;
    return answer == nullptr || mono_object_get_class(answer) != mono_get_boolean_class() ||
           *static_cast<bool*>(mono_object_unbox(answer));
}

void StepRunFrame(TimeManager& time)
{
    s_RunNow += 1.0 / 30.0;
    time.Update();
    while (time.StepFixedTime())
    {
        GetFixedBehaviourManager().Update();
        GetDelayedCallManager().Update(DelayedCallManager::kRunFixedStep);
    }
    GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
    GetBehaviourManager().Update();
    GetLateBehaviourManager().Update();
}

// The runtime with the game's scripts, a time manager as the game clock,
// a physics world, the camera, the run and the pieces; once for the program.
bool PrepareRun()
{
    static const bool s_Ready = []
    {
        if (!PrepareGameScripts(kRunScripts, sizeof(kRunScripts) / sizeof(kRunScripts[0])))
            return false;
        TimeManager* time = InstallBenchmarkGameClock([] { return s_RunNow; });
        InstallBenchmarkPhysics();
        // The game's tags, numbered as the bundle's tag manager numbers them.
        RegisterTag(kFirstUserTag, "PlayCamera");
        RegisterTag(kFirstUserTag + 1, "Ground");
        GameObject* camera = CreateGameObject("Play Camera", "Transform", "Camera", nullptr);
        camera->QueryComponent<Camera>()->SetOrthographic(true);
        camera->QueryComponent<Camera>()->SetOrthographicSize(12.0f);
        void* arguments[] = {ObjectToMonoObject(camera)};
        if (!InvokeRun("MakeRun", arguments))
            return false;
        // The lane's pools take two physics steps; then the pieces go down.
        for (int frame = 0; frame < 10; ++frame)
            StepRunFrame(*time);
        int pieces = kPieces;
        void* count[] = {&pieces};
        if (!InvokeRun("PlacePieces", count))
            return false;
        // Warm: every piece has started and run its first frames.
        for (int frame = 0; frame < 5; ++frame)
            StepRunFrame(*time);
        return true;
    }();
    return s_Ready;
}

void BM_RunFlyingFrame(benchmark::State& state)
{
    if (!PrepareRun())
    {
        state.SkipWithError("The run could not be made");
        return;
    }
    for (auto _ : state)
        GetBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * kPieces);
    if (s_RunAllocationsProfiled)
        state.counters["managed_bytes_per_frame"] = ManagedBytesPerPass(100, [] { GetBehaviourManager().Update(); });
}
BENCHMARK(BM_RunFlyingFrame);

void BM_PlainPieceChecks(benchmark::State& state)
{
    if (!PrepareRun())
    {
        state.SkipWithError("The run could not be made");
        return;
    }
    int passes = 1;
    void* arguments[] = {&passes};
    TimeManagedCalls(state, RunMethod("PlainPieceChecks"), arguments, kPieces);
}
BENCHMARK(BM_PlainPieceChecks);

void BM_PoolAcquireRelease(benchmark::State& state)
{
    if (!PrepareRun())
    {
        state.SkipWithError("The run could not be made");
        return;
    }
    int rounds = kPoolRounds;
    void* arguments[] = {&rounds};
    TimeManagedCalls(state, RunMethod("PoolRounds"), arguments, kPoolRounds);
}
BENCHMARK(BM_PoolAcquireRelease);

void BM_InstantiateDestroy(benchmark::State& state)
{
    if (!PrepareRun())
    {
        state.SkipWithError("The run could not be made");
        return;
    }
    int rounds = kPoolRounds;
    void* arguments[] = {&rounds};
    TimeManagedCalls(state, RunMethod("InstantiateRounds"), arguments, kPoolRounds);
}
BENCHMARK(BM_InstantiateDestroy);

} // namespace
