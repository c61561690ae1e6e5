// Destroying every script component of one game object, in the order they
// were added (as tweens that end together do), 4,000 of them on the object
// against the baseline of 400: the cost per component should not grow with
// their number. Adding them is set-up, outside the measure (thread CPU
// time of the destruction alone).

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>

#include <string>
#include <vector>

#include "Benchmarks/CPUTime.h"
#include "Benchmarks/ScriptBenchEngine.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

MonoScript* CounterScript()
{
    static MonoScript* s_Script = [] () -> MonoScript* {
        ScriptingTestRuntime& runtime = StartScriptBenchEngine();
        MonoClass* counterClass = mono_class_from_name(runtime.TestScriptsImage(), "ScriptingTests", "Counter");
        return counterClass != nullptr ? CreateScriptForClass(counterClass) : nullptr;
    }();
    return s_Script;
}

// The object's script components by instance ID, in the order added.
bool AddCounters(GameObject& gameObject, MonoScript& script, int count, std::vector<int>& ids)
{
    ids.clear();
    for (int i = 0; i < count; ++i)
    {
        std::string error;
        Component* counter = AddComponent(gameObject, ClassID(MonoBehaviour), &script, &error);
        if (counter == nullptr)
            return false;
        ids.push_back(counter->GetInstanceID());
    }
    return true;
}

void BM_ScriptComponentsOfOneObjectDestroyed(benchmark::State& state)
{
    MonoScript* script = CounterScript();
    if (script == nullptr)
    {
        state.SkipWithError("The test scripts did not load");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<int> ids;
    bool allWent = true;
    for (auto _ : state)
    {
        GameObject* gameObject = CreateGameObject("Tweened", "Transform", nullptr);
        if (!AddCounters(*gameObject, *script, count, ids))
        {
            state.SkipWithError("a script component could not be added");
            return;
        }
        state.SetIterationTime(CPUTimeOf([&] {
            for (int id : ids)
                DestroyObjectHighLevel(Object::IDToPointer(id), false);
        }));
        allWent &= gameObject->GetComponentCount() == 1;
        DestroyObjectHighLevel(gameObject, false);
    }
    if (!allWent)
        state.SkipWithError("script components were left behind");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ScriptComponentsOfOneObjectDestroyed)->Arg(400)->Arg(4000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
