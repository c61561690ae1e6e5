// A script's call into the engine: an instance internal call that resolves
// its `self` wrapper to the engine object, against the runtime's own
// platform-invoke of an empty native function (the baseline), each made
// 1000 times from one managed loop. And the entry gate's own cost: a native
// function called through the trampoline every internal call passes,
// against the same function called plainly.

#include <benchmark/benchmark.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ManagedCalls.h"
#include "Runtime/Export/EngineEntryGate.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int32_t kCallsPerLoop = 1000;

void RunManagedLoop(benchmark::State& state, const char* method, void** arguments)
{
    TimeManagedCalls(state, ScriptingTestRuntime::Get().FindTestMethod("Calls", method), arguments, kCallsPerLoop);
}

void BM_InternalCallResolvingSelf(benchmark::State& state)
{
    ScriptingTestRuntime::Get().LoadedManager();
    Object* asset = Object::Produce(ClassID(TextAsset), 0, nullptr, CreateNormal);
    int32_t count = kCallsPerLoop;
    void* arguments[] = {ObjectToMonoObject(asset), &count};
    RunManagedLoop(state, "TouchMany", arguments);
    DestroySingleObject(asset);
}
BENCHMARK(BM_InternalCallResolvingSelf);

void BM_PlatformInvokeOfEmptyFunction(benchmark::State& state)
{
    int32_t count = kCallsPerLoop;
    void* arguments[] = {&count};
    RunManagedLoop(state, "CallEmptyNativeMany", arguments);
}
BENCHMARK(BM_PlatformInvokeOfEmptyFunction);

// Kept out of line, as an internal call's body is.
__attribute__((noinline)) int32_t NextOf(int32_t value)
{
    benchmark::ClobberMemory();
    return value + 1;
}

void CallManyTimes(benchmark::State& state, int32_t (*call)(int32_t))
{
    for (auto _ : state)
    {
        int32_t value = 0;
        for (int32_t i = 0; i < kCallsPerLoop; ++i)
            value = call(value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

// The common case: the main thread, no walk, an entry that changes the world.
void BM_EngineEntryThroughTheGate(benchmark::State& state)
{
    ScriptingTestRuntime::Get();
    EngineEntry<&NextOf>::s_Gate = {"KestromEngine.Benchmark::NextOf", EngineEntryKind::kChangesWorld};
    CallManyTimes(state, &EngineEntry<&NextOf>::Call);
}
BENCHMARK(BM_EngineEntryThroughTheGate);

void BM_EngineEntryCalledPlainly(benchmark::State& state)
{
    ScriptingTestRuntime::Get();
    CallManyTimes(state, &NextOf);
}
BENCHMARK(BM_EngineEntryCalledPlainly);

} // namespace
