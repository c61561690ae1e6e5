// A single instance's accessor (SlowMotion.Instance, with its test for a
// destroyed instance) read 1,000 times in one managed loop, against the
// baseline of the same loop over a plain static field; and 1,000 noise
// samples. One invoke per 1,000 reads keeps the call's own cost out.

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ManagedCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kReads = 1000;

// The runtime with the game's scripts, the managers that adding a script
// component needs, and SlowMotion known as a script; once for the program.
bool PrepareRuntime()
{
    static const bool s_Ready = [] {
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        MonoManager& manager = runtime.LoadedManagerForFrames();
        MonoImage* game = manager.GetAssemblyImage(4);
        MonoClass* slowMotion = game != nullptr ? mono_class_from_name(game, "", "SlowMotion") : nullptr;
        return slowMotion != nullptr && CreateScriptForClass(slowMotion) != nullptr;
    }();
    return s_Ready;
}

void RunLoop(benchmark::State& state, const char* method)
{
    MonoMethod* loop = PrepareRuntime() ? ScriptingTestRuntime::Get().FindTestMethod("GameBenchCalls", method) : nullptr;
    int count = kReads;
    void* arguments[] = {&count};
    TimeManagedCalls(state, loop, arguments, kReads, "The game's test scripts did not load");
}

void BM_StaticFieldRead(benchmark::State& state)
{
    RunLoop(state, "StaticFieldReads");
}
BENCHMARK(BM_StaticFieldRead);

void BM_SingleInstanceRead(benchmark::State& state)
{
    RunLoop(state, "InstanceReads");
}
BENCHMARK(BM_SingleInstanceRead);

void BM_NoiseSample(benchmark::State& state)
{
    RunLoop(state, "NoiseSamples");
}
BENCHMARK(BM_NoiseSample);

} // namespace
