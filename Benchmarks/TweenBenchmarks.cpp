// A frame of 1,000 value tweens stepped by the behaviour manager (each
// component's Update: ease, box the value for its callback, advance time),
// against the baseline of the same curve evaluated 1,000 times in one
// managed loop; then, with those stopped, a frame of 1,000 move/to tweens
// against a managed loop doing the same easing and position writes.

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

} // namespace
