// Coroutines and calls by name. Resuming 1,000 coroutines that yield null
// (one delayed-call pass of the next frame), against the baseline of a
// managed loop that steps the same kind of enumerators (MoveNext and
// Current); and SendMessage by name on one script, against calling the
// method the script's class has cached.
//
// Cancelling by name on one script that has many calls pending: k invokes of
// k names cancelled one name at a time, and k StopCoroutine calls on a script
// running k coroutines that name does not match, at k = 1,000 and 10,000. The
// cost per call should not grow with k. Their baselines, side by side, do the
// same calls on k scripts of their own, one invoke each, and on a script with
// no coroutines.

#include <benchmark/benchmark.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ManagedCalls.h"
#include "Benchmarks/ScriptBenchEngine.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoMessages.h"
#include "Tests/Runtime/Mono/ScriptFramePasses.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

#include <string>
#include <vector>

namespace
{

const int kCoroutineCount = 1000;

MonoBehaviour* AddTestScript(const char* className)
{
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    MonoClass* klass = mono_class_from_name(runtime.TestScriptsImage(), "ScriptingTests", className);
    if (klass == nullptr)
        return nullptr;
    GameObject* gameObject = CreateGameObject(className, "Transform", nullptr);
    std::string error;
    return static_cast<MonoBehaviour*>(
        AddComponent(*gameObject, ClassID(MonoBehaviour), CreateScriptForClass(klass), &error));
}

// The coroutine owner with its 1,000 loops, the message receiver and the
// baseline's enumerators, made once for the program.
class CoroutineScene
{
public:
    static CoroutineScene& Get()
    {
        static CoroutineScene s_Scene;
        return s_Scene;
    }

    bool IsReady() const { return m_Receiver != nullptr; }
    MonoBehaviour& Receiver() const { return *m_Receiver; }
    FrameClock& Clock() { return m_Clock; }

private:
    CoroutineScene()
    {
        ScriptingTestRuntime& runtime = StartScriptBenchEngine();
        SetGameClock(&m_Clock);
        MonoBehaviour* loops = AddTestScript("NullLoops");
        if (loops == nullptr)
            return;
        int count = kCoroutineCount;
        loops->InvokeMethodOrCoroutineChecked(loops->FindMethod("StartLoops"),
                                              mono_value_box(mono_domain_get(), mono_get_int32_class(), &count));
        void* arguments[] = {&count};
        runtime.InvokeTestMethod("NullLoops", "MakeEnumerators", arguments);
        m_Receiver = AddTestScript("Receiver");
    }

    FrameClock m_Clock;
    MonoBehaviour* m_Receiver = nullptr;
};

void BM_ResumeNullYieldingCoroutines(benchmark::State& state)
{
    CoroutineScene& scene = CoroutineScene::Get();
    if (!scene.IsReady())
    {
        state.SkipWithError("The test scripts did not load");
        return;
    }
    DelayedCallManager& calls = GetDelayedCallManager();
    for (auto _ : state)
    {
        ++scene.Clock().frame;
        calls.Update(DelayedCallManager::kRunAfterScripts);
    }
    state.SetItemsProcessed(state.iterations() * kCoroutineCount);
}
BENCHMARK(BM_ResumeNullYieldingCoroutines);

void BM_ManagedLoopOfMoveNext(benchmark::State& state)
{
    CoroutineScene& scene = CoroutineScene::Get();
    MonoMethod* step = scene.IsReady() ? ScriptingTestRuntime::Get().FindTestMethod("NullLoops", "StepEnumerators") : nullptr;
    TimeManagedCalls(state, step, nullptr, kCoroutineCount);
}
BENCHMARK(BM_ManagedLoopOfMoveNext);

void BM_SendMessageByName(benchmark::State& state)
{
    CoroutineScene& scene = CoroutineScene::Get();
    if (!scene.IsReady())
    {
        state.SkipWithError("The test scripts did not load");
        return;
    }
    GameObject& gameObject = *scene.Receiver().GetGameObject();
    for (auto _ : state)
        benchmark::DoNotOptimize(SendScriptMessage(gameObject, "Counted", nullptr));
}
BENCHMARK(BM_SendMessageByName);

void BM_CallCachedMethod(benchmark::State& state)
{
    CoroutineScene& scene = CoroutineScene::Get();
    if (!scene.IsReady())
    {
        state.SkipWithError("The test scripts did not load");
        return;
    }
    MonoBehaviour& receiver = scene.Receiver();
    MonoMethod* method = receiver.FindMethod("Counted");
    MonoObject* instance = receiver.GetInstance();
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, instance, nullptr, &exception);
    }
}
BENCHMARK(BM_CallCachedMethod);

// ---- Cancelling by name ------------------------------------------------------------------------

// Far enough ahead that no run of the other rows reaches them.
const float kInvokeDelay = 1.0e6f;

std::vector<std::string> MethodNames(int count)
{
    std::vector<std::string> names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.push_back("Pending" + std::to_string(i));
    return names;
}

// Each script invokes its share of the names, then each name is cancelled on
// the script that invoked it: every script the same one when there is one.
void CancelInvokesByName(benchmark::State& state, const std::vector<MonoBehaviour*>& scripts)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = MethodNames(count);
    DelayedCallManager& calls = GetDelayedCallManager();
    const size_t callsBefore = calls.GetScheduledCallCount();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < count; ++i)
            scripts[i % scripts.size()]->InvokeDelayed(names[i].c_str(), kInvokeDelay, 0.0f);
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            scripts[i % scripts.size()]->CancelInvoke(names[i].c_str());
    }
    if (calls.GetScheduledCallCount() != callsBefore)
        state.SkipWithError("invokes were left behind");
    state.SetItemsProcessed(state.iterations() * count);
}

void DestroyScripts(const std::vector<MonoBehaviour*>& scripts)
{
    for (MonoBehaviour* script : scripts)
        DestroyObjectHighLevel(script->GetGameObject());
}

void BM_CancelInvokeByNameOnOneScript(benchmark::State& state)
{
    CoroutineScene& scene = CoroutineScene::Get();
    if (!scene.IsReady())
    {
        state.SkipWithError("The test scripts did not load");
        return;
    }
    CancelInvokesByName(state, {&scene.Receiver()});
}
BENCHMARK(BM_CancelInvokeByNameOnOneScript)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Baseline: one invoke on each of k scripts.
void BM_CancelInvokeByNameOnScriptsOfTheirOwn(benchmark::State& state)
{
    if (!CoroutineScene::Get().IsReady())
    {
        state.SkipWithError("The test scripts did not load");
        return;
    }
    std::vector<MonoBehaviour*> scripts;
    for (int i = 0; i < state.range(0); ++i)
        scripts.push_back(AddTestScript("Receiver"));
    CancelInvokesByName(state, scripts);
    DestroyScripts(scripts);
}
BENCHMARK(BM_CancelInvokeByNameOnScriptsOfTheirOwn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// k StopCoroutine calls of a name that matches none of the script's
// coroutines, on a script running loopCount of them.
void StopCoroutineByName(benchmark::State& state, int loopCount)
{
    if (!CoroutineScene::Get().IsReady())
    {
        state.SkipWithError("The test scripts did not load");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    MonoBehaviour* loops = AddTestScript("NullLoops");
    loops->InvokeMethodOrCoroutineChecked(loops->FindMethod("StartLoops"),
                                          mono_value_box(mono_domain_get(), mono_get_int32_class(), &loopCount));
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
            loops->StopCoroutine("Elsewhere");
    }
    if (static_cast<int>(loops->GetActiveCoroutines().size()) != loopCount)
        state.SkipWithError("a coroutine was stopped");
    loops->StopAllCoroutines();
    DestroyScripts({loops});
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_StopCoroutineByNameAmongItsCoroutines(benchmark::State& state)
{
    StopCoroutineByName(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_StopCoroutineByNameAmongItsCoroutines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Baseline: the same calls on a script with no coroutines.
void BM_StopCoroutineByNameWithoutCoroutines(benchmark::State& state)
{
    StopCoroutineByName(state, 0);
}
BENCHMARK(BM_StopCoroutineByNameWithoutCoroutines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
