// A script's call into the engine: an instance internal call that resolves
// its `self` wrapper to the engine object, against the runtime's own
// platform-invoke of an empty native function (the baseline), each made
// 1000 times from one managed loop.

#include <benchmark/benchmark.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ManagedCalls.h"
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

} // namespace
