// A frame of 1,000 value tweens stepped by the behaviour manager (each
// component's Update: ease, box the value for its callback, advance time),
// against the baseline of the same curve evaluated 1,000 times in one
// managed loop; then, with those stopped, a frame of 1,000 move/to tweens
// against a managed loop doing the same easing and position writes.
// Last, n relative moves and n value tweens on one object, from their launch
// through their begin frame and their end frame, at n = 400 and 4,000,
// against the baseline of the same tweens each pair on an object of its own:
// the cost per tween must not grow with the tweens its object holds.

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const int kTweenCount = 1000;

// The 1,000 running tweens, launched once for the program.
class TweenScene
{
public:
    static TweenScene& Get()
    {
        static TweenScene s_Scene;
        return s_Scene;
    }

    bool IsReady() const { return m_Ready; }

private:
    TweenScene()
    {
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        MonoManager& manager = runtime.LoadedManagerForFrames();
        MonoImage* firstPass = manager.GetAssemblyImage(3);
        MonoClass* tweenClass = firstPass != nullptr ? mono_class_from_name(firstPass, "", "Tween") : nullptr;
        MonoMethod* launch = runtime.FindTestMethod("TweenCalls", "SteadyValue");
        if (tweenClass == nullptr || launch == nullptr || CreateScriptForClass(tweenClass) == nullptr)
            return;
        for (int i = 0; i < kTweenCount; ++i)
        {
            GameObject* gameObject = CreateGameObject("Tweened", "Transform", nullptr);
            void* arguments[] = {ObjectToMonoObject(gameObject)};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(launch, nullptr, arguments, &exception);
            if (exception != nullptr)
                return;
        }
        // Start begins every pass once, before the first Update: out of the measured frames.
        GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
        GetBehaviourManager().Update();
        m_Ready = true;
    }

    bool m_Ready = false;
};

// The value tweens stopped, 1,000 move/to tweens on objects of their own.
class MoveScene
{
public:
    static MoveScene& Get()
    {
        static MoveScene s_Scene;
        return s_Scene;
    }

    bool IsReady() const { return m_Ready; }

private:
    MoveScene()
    {
        if (!TweenScene::Get().IsReady())
            return;
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        MonoMethod* stop = runtime.FindTestMethod("TweenCalls", "StopAll");
        MonoMethod* launch = runtime.FindTestMethod("TweenTransformCalls", "SteadyMove");
        if (stop == nullptr || launch == nullptr)
            return;
        MonoObject* exception = nullptr;
        mono_runtime_invoke(stop, nullptr, nullptr, &exception);
        // Stopped tweens go at the end of the frame.
        GetDelayedCallManager().Update(DelayedCallManager::kRunEndOfFrame);
        for (int i = 0; i < kTweenCount && exception == nullptr; ++i)
        {
            GameObject* gameObject = CreateGameObject("Moved", "Transform", nullptr);
            void* arguments[] = {ObjectToMonoObject(gameObject)};
            mono_runtime_invoke(launch, nullptr, arguments, &exception);
        }
        if (exception != nullptr)
            return;
        GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
        GetBehaviourManager().Update();
        m_Ready = true;
    }

    bool m_Ready = false;
};

// Frames of the behaviour manager's Update pass over a ready scene's tweens.
void MeasureFrames(benchmark::State& state, bool sceneReady)
{
    if (!sceneReady)
    {
        state.SkipWithError("The tweens could not be launched");
        return;
    }
    for (auto _ : state)
        GetBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * kTweenCount);
}

// Calls of a test script's loop over as many items as a scene has tweens.
void MeasureManagedLoop(benchmark::State& state, bool sceneReady, const char* className, const char* method,
                        void* argument)
{
    MonoMethod* loop = ScriptingTestRuntime::Get().FindTestMethod(className, method);
    if (!sceneReady || loop == nullptr)
    {
        state.SkipWithError("The test scripts did not load");
        return;
    }
    void* arguments[] = {argument};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(loop, nullptr, arguments, &exception);
    }
    state.SetItemsProcessed(state.iterations() * kTweenCount);
}

void BM_FrameOfValueTweens(benchmark::State& state)
{
    MeasureFrames(state, TweenScene::Get().IsReady());
}
BENCHMARK(BM_FrameOfValueTweens);

void BM_ManagedLoopOfTheSameCurve(benchmark::State& state)
{
    int count = kTweenCount;
    MeasureManagedLoop(state, TweenScene::Get().IsReady(), "TweenCalls", "EaseLoop", &count);
}
BENCHMARK(BM_ManagedLoopOfTheSameCurve);

void BM_FrameOfMoveTweens(benchmark::State& state)
{
    MeasureFrames(state, MoveScene::Get().IsReady());
}
BENCHMARK(BM_FrameOfMoveTweens);

void BM_ManagedLoopOfTheSameMoves(benchmark::State& state)
{
    float percentage = 0.5f;
    MeasureManagedLoop(state, MoveScene::Get().IsReady(), "TweenTransformCalls", "MoveLoop", &percentage);
}
BENCHMARK(BM_ManagedLoopOfTheSameMoves);

// Launch, begin frame and end frame of n moves and n value tweens; the
// objects are destroyed outside the measured time.
void MeasureCrowd(benchmark::State& state, bool oneObject)
{
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    MonoMethod* stop = runtime.FindTestMethod("TweenCalls", "StopAll");
    MonoMethod* launch = runtime.FindTestMethod("TweenCalls", "LaunchCrowd");
    MonoMethod* destroy = runtime.FindTestMethod("TweenCalls", "DestroyCrowd");
    if (!TweenScene::Get().IsReady() || stop == nullptr || launch == nullptr || destroy == nullptr)
    {
        state.SkipWithError("The test scripts did not load");
        return;
    }
    // The earlier cases' tweens stop, so a frame runs only these.
    MonoObject* exception = nullptr;
    mono_runtime_invoke(stop, nullptr, nullptr, &exception);
    GetDelayedCallManager().Update(DelayedCallManager::kRunEndOfFrame);
    int count = int(state.range(0));
    MonoBoolean one = oneObject ? 1 : 0;
    void* arguments[] = {&count, &one};
    for (auto _ : state)
    {
        mono_runtime_invoke(launch, nullptr, arguments, &exception);
        for (int frame = 0; frame < 2; ++frame)
        {
            GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
            GetBehaviourManager().Update();
            GetDelayedCallManager().Update(DelayedCallManager::kRunEndOfFrame);
        }
        state.PauseTiming();
        mono_runtime_invoke(destroy, nullptr, nullptr, &exception);
        state.ResumeTiming();
    }
    if (exception != nullptr)
        state.SkipWithError("A crowd's script threw");
    state.SetItemsProcessed(state.iterations() * count * 2);
}

void BM_TweensOnOneObject(benchmark::State& state)
{
    MeasureCrowd(state, true);
}
BENCHMARK(BM_TweensOnOneObject)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_TweensOnObjectsOfTheirOwn(benchmark::State& state)
{
    MeasureCrowd(state, false);
}
BENCHMARK(BM_TweensOnObjectsOfTheirOwn)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
