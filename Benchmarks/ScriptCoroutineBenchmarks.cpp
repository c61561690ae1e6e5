// Coroutines and calls by name. Resuming 1,000 coroutines that yield null
// (one delayed-call pass of the next frame), against the baseline of a
// managed loop that steps the same kind of enumerators (MoveNext and
// Current); and SendMessage by name on one script, against calling the
// method the script's class has cached.

#include <benchmark/benchmark.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ManagedCalls.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoMessages.h"
#include "Tests/Runtime/Mono/ScriptFramePasses.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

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
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        InitializeEngineGraphics();
        runtime.LoadedManager();
        if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) == nullptr)
            SetManagerPtrInContext(ManagerContext::kDelayedCallManager,
                                   Object::Produce(ClassID(DelayedCallManager), 0, nullptr, CreateNormal));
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

} // namespace
