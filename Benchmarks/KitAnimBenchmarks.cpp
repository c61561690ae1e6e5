// One run of sixty 1/60 s passes of the kit's animation manager
// (StepRunning) over 1,000 sprite colour animations (QuadInOut, ping-ponging
// for ever) on batched sprites: each pass eases four channels per sprite and
// writes the colour through the batch entry into the shared colour array.
// Against the baseline of the same easing and four-colour write over 1,000
// plain structs in one managed loop. The "managed bytes" counter is what
// sixty passes allocate. The batch sits on a headless Mesa device, as its
// skinned renderer needs one.

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

int g_TintCount = 1000;

// Switched on before the runtime starts, as Mono requires.
const bool s_TintAllocationsProfiled = EnableManagedAllocationCount();

// The 1,000 tinted sprites, batched and animating, made once for the program.
class TintedSprites
{
public:
    static TintedSprites& Get()
    {
        static TintedSprites s_Sprites;
        return s_Sprites;
    }

    bool IsReady() const { return m_Ready; }
    const std::string& Error() const { return m_Error; }

private:
    TintedSprites()
    {
        RegisterRenderingClasses();
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        MonoManager& manager = runtime.LoadedManagerForFrames();
        // The batch's skinned renderer makes its buffer with the device: it comes first.
        if (!m_Mesa.Create(64, m_Error))
            return;
        MonoImage* firstPass = manager.GetAssemblyImage(3);
        if (firstPass == nullptr)
            return;
        for (const char* className : {"SpriteBatchManager", "StaticSprite", "ZarnAnimManager"})
        {
            MonoClass* klass = mono_class_from_name(firstPass, "", className);
            if (klass == nullptr || CreateScriptForClass(klass) == nullptr)
                return;
        }
        void* count[] = {&g_TintCount};
        if (!Succeeded(runtime.InvokeTestMethod("ZarnAnimBench", "SetUp", count)))
            return;
        // The sprites' Start writes their quads into the batch.
        GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
        GetBehaviourManager().Update();
        m_Ready = Succeeded(runtime.InvokeTestMethod("ZarnAnimBench", "BatchedAndTinting", count));
    }

    bool Succeeded(MonoObject* failures)
    {
        std::string text = failures != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(failures)) : m_Error;
        if (!text.empty())
            m_Error = text;
        return text.empty();
    }

    MesaDevice m_Mesa;
    bool m_Ready = false;
    std::string m_Error = "the tinted sprites could not be set up";
};

void RunPasses(benchmark::State& state, const char* method)
{
    // The scene first: it registers the drawn classes before the runtime starts.
    TintedSprites& sprites = TintedSprites::Get();
    MonoMethod* passes = ScriptingTestRuntime::Get().FindTestMethod("ZarnAnimBench", method);
    if (!sprites.IsReady() || passes == nullptr)
    {
        state.SkipWithError(sprites.Error().c_str());
        return;
    }
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(passes, nullptr, nullptr, &exception);
    }
    state.SetItemsProcessed(state.iterations() * g_TintCount * 60);
}

void BM_SixtyStepRunningPassesOverBatchedSpriteColors(benchmark::State& state)
{
    RunPasses(state, "Passes");
    MonoObject* allocated =
        ScriptingTestRuntime::Get().InvokeTestMethod("ZarnAnimBench", "AllocatedOverPasses", nullptr);
    state.counters["managed bytes"] =
        allocated != nullptr ? double(*static_cast<int64_t*>(mono_object_unbox(allocated))) : -1.0;
}
BENCHMARK(BM_SixtyStepRunningPassesOverBatchedSpriteColors);

void BM_SixtyPassesOfThePlainEasingLoop(benchmark::State& state)
{
    RunPasses(state, "PlainPasses");
}
BENCHMARK(BM_SixtyPassesOfThePlainEasingLoop);

} // namespace
