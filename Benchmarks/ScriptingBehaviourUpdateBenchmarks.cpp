// Update of 1,000 script components by the behaviour manager (their bucket
// runs as one managed loop), against the baseline of the same instances
// updated from one managed loop of virtual calls.

#include <benchmark/benchmark.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ManagedCalls.h"
#include "Benchmarks/ScriptBenchEngine.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kScriptCount = 1000;

// The 1,000 Counter components, made once for the program, and their
// instances in a managed array.
class CounterScene
{
public:
    static CounterScene& Get()
    {
        static CounterScene s_Scene;
        return s_Scene;
    }

    bool IsReady() const { return m_Instances != 0; }
    MonoArray* Instances() const { return reinterpret_cast<MonoArray*>(mono_gchandle_get_target(m_Instances)); }

private:
    CounterScene()
    {
        ScriptingTestRuntime& runtime = StartScriptBenchEngine();
        MonoClass* counterClass = mono_class_from_name(runtime.TestScriptsImage(), "ScriptingTests", "Counter");
        if (counterClass == nullptr)
            return;
        MonoScript* script = CreateScriptForClass(counterClass);
        MonoArray* instances = mono_array_new(mono_domain_get(), counterClass, kScriptCount);
        for (int i = 0; i < kScriptCount; ++i)
        {
            GameObject* gameObject = CreateGameObject("Counter", "Transform", nullptr);
            std::string error;
            auto* counter =
                static_cast<MonoBehaviour*>(AddComponent(*gameObject, ClassID(MonoBehaviour), script, &error));
            if (counter == nullptr)
                return;
            mono_array_setref(instances, i, counter->GetInstance());
        }
        // Start runs once, before the first Update: out of the measured passes.
        GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
        GetBehaviourManager().Update();
        m_Instances = mono_gchandle_new(reinterpret_cast<MonoObject*>(instances), false);
    }

    uint32_t m_Instances = 0;
};

void BM_BehaviourManagerUpdateOfScripts(benchmark::State& state)
{
    CounterScene& scene = CounterScene::Get();
    if (!scene.IsReady())
    {
        state.SkipWithError("The test scripts did not load");
        return;
    }
    for (auto _ : state)
        GetBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * kScriptCount);
}
BENCHMARK(BM_BehaviourManagerUpdateOfScripts);

void BM_ManagedLoopOfVirtualCalls(benchmark::State& state)
{
    CounterScene& scene = CounterScene::Get();
    MonoMethod* tickAll = scene.IsReady() ? ScriptingTestRuntime::Get().FindTestMethod("Counter", "TickAll") : nullptr;
    void* arguments[] = {scene.IsReady() ? scene.Instances() : nullptr};
    TimeManagedCalls(state, tickAll, arguments, kScriptCount);
}
BENCHMARK(BM_ManagedLoopOfVirtualCalls);

} // namespace
