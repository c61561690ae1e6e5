// The flight's and the play camera's per-frame scripts through the
// behaviour managers, against plain managed loops doing the same
// arithmetic on fields: 100 flying bodies gliding in free flight
// (FlyingBody.FixedUpdate with its state step, the physics simulation left
// out), and 20 follow cameras framing a character each (LateUpdate). One
// iteration is one manager pass over all of them, or one plain loop over
// as many records.

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/GameBenchSupport.h"
#include "Benchmarks/GameFrameSupport.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kBodies = 100;
const int kCameras = 20;

const char* const kScripts[] = {"Actor",           "FlyingBody",    "BodyMotionStates", "IdleState",
                                "ImpactState",     "BoostState",    "BounceState",      "FreeFlightState",
                                "GroundRollState", "ImpulseState",  "PowerRelayState",  "RelaunchState",
                                "RailRideState",   "PowerOneState", "PowerThreeState",  "PowerTwoState",
                                "HoldState",       "FollowCamera",  "LevelStart",       "RunController"};

const UInt32 kFirstUserTag = 20000;
double s_Now = 10.0;

bool Invoke(const char* method, void** arguments)
{
    MonoMethod* found = ScriptingTestRuntime::Get().FindTestMethod("FlightBenchCalls", method);
    MonoObject* exception = nullptr;
    if (found != nullptr)
        mono_runtime_invoke(found, nullptr, arguments, &exception);
    return found != nullptr && exception == nullptr;
}

// The runtime with the game's scripts, a time manager as the game clock, a
// physics world, the bodies and the cameras; once for the program.
bool PrepareFlights()
{
    static const bool s_Ready = []
    {
        if (!PrepareGameScripts(kScripts, sizeof(kScripts) / sizeof(kScripts[0])))
            return false;
        // The frames' time manager, on a clock of our own.
        TimeManager* time = InstallBenchmarkGameClock([] { return s_Now; });
        InstallBenchmarkPhysics();
        // The ground's tag, numbered as the bundle's tag manager numbers it.
        RegisterTag(kFirstUserTag + 1, "Ground");
        int bodies = kBodies;
        void* count[] = {&bodies};
        if (!Invoke("MakeFlights", count))
            return false;
        for (int i = 0; i < kCameras; ++i)
        {
            GameObject* owner = CreateGameObject("Play Camera", "Transform", "Camera", nullptr);
            owner->QueryComponent<Camera>()->SetOrthographic(true);
            void* camera[] = {ObjectToMonoObject(owner)};
            if (!Invoke("AddCamera", camera))
                return false;
        }
        // The first frames run the components' Start.
        for (int frame = 0; frame < 3; ++frame)
        {
            s_Now += 1.0 / 30.0;
            time->Update();
            GetBehaviourManager().Update();
            GetLateBehaviourManager().Update();
        }
        return true;
    }();
    return s_Ready;
}

void RunPlainLoop(benchmark::State& state, const char* method, int records)
{
    if (!PrepareFlights())
    {
        state.SkipWithError("The flights could not be made");
        return;
    }
    int passes = 1;
    void* arguments[] = {&passes};
    MonoMethod* loop = ScriptingTestRuntime::Get().FindTestMethod("FlightBenchCalls", method);
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * records);
}

void BM_FlyingBodyFixedUpdate(benchmark::State& state)
{
    if (!PrepareFlights())
    {
        state.SkipWithError("The flights could not be made");
        return;
    }
    for (auto _ : state)
        GetFixedBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_FlyingBodyFixedUpdate);

void BM_PlainFlightStep(benchmark::State& state)
{
    RunPlainLoop(state, "PlainFlightSteps", kBodies);
}
BENCHMARK(BM_PlainFlightStep);

void BM_FollowCameraLateUpdate(benchmark::State& state)
{
    if (!PrepareFlights())
    {
        state.SkipWithError("The flights could not be made");
        return;
    }
    for (auto _ : state)
        GetLateBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * kCameras);
}
BENCHMARK(BM_FollowCameraLateUpdate);

void BM_PlainCameraFrame(benchmark::State& state)
{
    RunPlainLoop(state, "PlainCameraFrames", kCameras);
}
BENCHMARK(BM_PlainCameraFrame);

} // namespace
