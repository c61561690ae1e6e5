// One Tween.UpdatePosition call (clean the table, read the goal, three
// smooth-damp steps, write the position) against the baseline of the three
// Mathf.SmoothDamp calls alone on the same values, each 100 times per
// iteration from one managed loop. The update functions allocate by design
// (the cleaned copies of the table, boxed values): the "allocations/call"
// counter reports the managed objects each call makes, counted through the
// runtime's allocation events (so this program has its own process).

#include <benchmark/benchmark.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ManagedCalls.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kCallsPerIteration = 100;

// Enabled before the runtime starts, as Mono requires.
const bool s_AllocationsProfiled = EnableManagedAllocationCount();

// The follower and its table, made once for the program.
bool FollowerReady()
{
    static const bool s_Ready = [] {
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        runtime.LoadedManagerForFrames();
        GameObject* follower = CreateGameObject("Follower", "Transform", nullptr);
        void* arguments[] = {ObjectToMonoObject(follower)};
        MonoObject* exception = nullptr;
        MonoMethod* prepare = runtime.FindTestMethod("TweenUpdateCalls", "PrepareFollower");
        if (prepare == nullptr)
            return false;
        mono_runtime_invoke(prepare, nullptr, arguments, &exception);
        return exception == nullptr && s_AllocationsProfiled;
    }();
    return s_Ready;
}

void MeasureLoop(benchmark::State& state, const char* method)
{
    MonoMethod* loop = FollowerReady() ? ScriptingTestRuntime::Get().FindTestMethod("TweenUpdateCalls", method) : nullptr;
    int count = kCallsPerIteration;
    void* arguments[] = {&count};
    StartManagedAllocationCount();
    TimeManagedCalls(state, loop, arguments, kCallsPerIteration, "The test scripts or the allocation count did not load");
    StopManagedAllocationCount();
    state.counters["allocations/call"] = double(CountedManagedAllocations()) / (double(state.iterations()) * kCallsPerIteration);
}

void BM_UpdatePosition(benchmark::State& state)
{
    MeasureLoop(state, "UpdatePositionLoop");
}
BENCHMARK(BM_UpdatePosition);

void BM_ThreeSmoothDampCalls(benchmark::State& state)
{
    MeasureLoop(state, "SmoothDampLoop");
}
BENCHMARK(BM_ThreeSmoothDampCalls);

} // namespace
