// One run of sixty 1/60 s passes of the sprite animation pump over 1,000
// batched state sprites at 15 fps (each pass: the real-time step, the
// frame choice and, a quarter of the time, the frame's UVs written into the
// batch's shared arrays), against the baseline of the same accumulation,
// frame choice and four-UV write over 1,000 plain structs in one managed
// loop. The "managed bytes" counter is what sixty passes allocate.

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

int g_SpriteCount = 1000;

// The 1,000 sprites, batched and playing, made once for the program.
class AnimatedSprites
{
public:
    static AnimatedSprites& Get()
    {
        static AnimatedSprites s_Sprites;
        return s_Sprites;
    }

    bool IsReady() const { return m_Ready; }

private:
    AnimatedSprites()
    {
        RegisterRenderingClasses();
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        MonoManager& manager = runtime.LoadedManagerForFrames();
        SetGameClock(static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager)));
        MonoImage* firstPass = manager.GetAssemblyImage(3);
        if (firstPass == nullptr)
            return;
        for (const char* className : {"SpriteBatchManager", "StateSprite", "SpriteAnimPump"})
        {
            MonoClass* klass = mono_class_from_name(firstPass, "", className);
            if (klass == nullptr || CreateScriptForClass(klass) == nullptr)
                return;
        }
        void* count[] = {&g_SpriteCount};
        if (!Succeeded(runtime.InvokeTestMethod("SpriteAnimBench", "SetUp", count)))
            return;
        // The sprites' Start writes their quads into the batch.
        GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
        GetBehaviourManager().Update();
        m_Ready = Succeeded(runtime.InvokeTestMethod("SpriteAnimBench", "BatchedAndPlaying", count));
    }

    static bool Succeeded(MonoObject* failures)
    {
        return failures != nullptr && MonoStringToCpp(reinterpret_cast<MonoString*>(failures)).empty();
    }

    bool m_Ready = false;
};

void BM_SixtyPumpPassesOverBatchedStateSprites(benchmark::State& state)
{
    // The sprites first: they register the drawn classes before the runtime starts.
    bool ready = AnimatedSprites::Get().IsReady();
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    MonoMethod* passes = runtime.FindTestMethod("SpriteAnimBench", "Passes");
    if (!ready || passes == nullptr)
    {
        state.SkipWithError("The animated sprites could not be set up");
        return;
    }
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(passes, nullptr, nullptr, &exception);
    }
    MonoObject* allocated = runtime.InvokeTestMethod("SpriteAnimBench", "AllocatedOverPasses", nullptr);
    state.counters["managed bytes"] = allocated != nullptr ? double(*static_cast<int64_t*>(mono_object_unbox(allocated))) : -1.0;
    state.SetItemsProcessed(state.iterations() * g_SpriteCount * 60);
}
BENCHMARK(BM_SixtyPumpPassesOverBatchedStateSprites);

void BM_SixtyPassesOfThePlainStructLoop(benchmark::State& state)
{
    MonoMethod* passes = ScriptingTestRuntime::Get().FindTestMethod("SpriteAnimBench", "PlainPasses");
    if (!AnimatedSprites::Get().IsReady() || passes == nullptr)
    {
        state.SkipWithError("The test scripts did not load");
        return;
    }
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(passes, nullptr, nullptr, &exception);
    }
    state.SetItemsProcessed(state.iterations() * g_SpriteCount * 60);
}
BENCHMARK(BM_SixtyPassesOfThePlainStructLoop);

} // namespace
