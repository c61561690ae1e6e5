// A drawn line of 2,000 nodes: its ribbon's rebuild after a new point (the
// whole line resampled, three fresh arrays written and handed to the mesh)
// against a plain managed loop writing the same vertices, texture
// coordinates and indices into arrays made once, with the managed bytes a
// rebuild allocates as a counter; and the line's crossing test against the
// same arithmetic over a Vector3 array. One iteration is one rebuild, or
// one test over the whole line.

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/GameBenchSupport.h"
#include "Benchmarks/ManagedCalls.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kNodes = 2000;
const bool s_AllocationsProfiled = EnableManagedAllocationCount();
const char* const kScripts[] = {"PathDrawer", "PathStroke", "PathNode", "PathRibbon"};

MonoMethod* Method(const char* name)
{
    return ScriptingTestRuntime::Get().FindTestMethod("DrawingBenchCalls", name);
}

// The runtime with the game's scripts and the line; once for the program.
bool PrepareLine()
{
    static const bool s_Ready = []
    {
        if (!PrepareGameScripts(kScripts, sizeof kScripts / sizeof kScripts[0]))
            return false;
        MonoMethod* make = Method("MakeLine");
        int nodes = kNodes;
        void* arguments[] = {&nodes};
        MonoObject* exception = nullptr;
        if (make != nullptr)
            mono_runtime_invoke(make, nullptr, arguments, &exception);
        return make != nullptr && exception == nullptr;
    }();
    return s_Ready;
}

void RunCalls(benchmark::State& state, const char* method)
{
    if (!PrepareLine())
    {
        state.SkipWithError("The line could not be made");
        return;
    }
    int count = 1;
    void* arguments[] = {&count};
    TimeManagedCalls(state, Method(method), arguments, 1);
}

void BM_RibbonRebuild(benchmark::State& state)
{
    RunCalls(state, "Rebuilds");
    if (state.error_occurred() || !s_AllocationsProfiled)
        return;
    int one = 1;
    void* arguments[] = {&one};
    MonoMethod* rebuild = Method("Rebuilds");
    state.counters["managed_bytes_per_rebuild"] = ManagedBytesPerPass(10, [&] {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(rebuild, nullptr, arguments, &exception);
    });
}
BENCHMARK(BM_RibbonRebuild);

void BM_PlainRibbonWrite(benchmark::State& state)
{
    RunCalls(state, "PlainWrites");
}
BENCHMARK(BM_PlainRibbonWrite);

void BM_CrossingTest(benchmark::State& state)
{
    RunCalls(state, "Crossings");
}
BENCHMARK(BM_CrossingTest);

void BM_PlainCrossingLoop(benchmark::State& state)
{
    RunCalls(state, "PlainCrossings");
}
BENCHMARK(BM_PlainCrossingLoop);

} // namespace
