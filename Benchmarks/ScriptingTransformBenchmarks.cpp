// A script moving a transform: Transform.position read and written from one
// managed loop (two internal calls per step), against the same loop over a
// plain managed Vector3 field (the baseline).

#include <benchmark/benchmark.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ManagedCalls.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Times two script loops that read and write a position, one through a transform's wrapper and one
// through a managed object's own field. Each benchmark prepares its target and hands it to
// RunManagedLoop, which finds the script method and leaves the timing to TimeManagedCalls, passing
// kStepsPerLoop as the count.
const int32_t kStepsPerLoop = 1000;

void RunManagedLoop(benchmark::State& state, const char* method, MonoObject* target)
{
    // A null target gives a null method too, so the script method is not looked up with nothing to
    // work on.
    MonoMethod* loop = target != nullptr ? ScriptingTestRuntime::Get().FindTestMethod("ObjectModelCalls", method) : nullptr;
    int32_t count = kStepsPerLoop;
    void* arguments[] = {target, &count};
    TimeManagedCalls(state, loop, arguments, kStepsPerLoop);
}

void BM_TransformPositionGetAndSet(benchmark::State& state)
{
    ScriptingTestRuntime::Get().LoadedManager();
    InitializeEngineGraphics();
    GameObject* gameObject = CreateGameObject("Moving", "Transform", nullptr);
    RunManagedLoop(state, "MovePosition", ObjectToMonoObject(gameObject->QueryComponent(ClassID(Transform))));
    DestroyObjectHighLevel(gameObject);
}
BENCHMARK(BM_TransformPositionGetAndSet);

void BM_ManagedFieldGetAndSet(benchmark::State& state)
{
    MonoImage* scripts = ScriptingTestRuntime::Get().TestScriptsImage();
    MonoClass* holderClass = scripts != nullptr ? mono_class_from_name(scripts, "ScriptingTests", "PlainPosition") : nullptr;
    MonoObject* holder = holderClass != nullptr ? mono_object_new(mono_domain_get(), holderClass) : nullptr;
    // The pinned handle keeps the holder alive and in place while only native code refers to it; 0
    // stands for no handle.
    uint32_t pin = holder != nullptr ? mono_gchandle_new(holder, true) : 0;
    RunManagedLoop(state, "MoveField", holder);
    if (pin != 0)
        mono_gchandle_free(pin);
}
BENCHMARK(BM_ManagedFieldGetAndSet);

} // namespace
