// One run of sixty 1/60 s passes of the sprite animation pump over 1,000
// batched state sprites at 15 fps (each pass: the real-time step, the
// frame choice and, a quarter of the time, the frame's UVs written into the
// batch's shared arrays), against the baseline of the same accumulation,
// frame choice and four-UV write over 1,000 plain structs in one managed
// loop. The "managed bytes" counter is what sixty passes allocate.

#include <benchmark/benchmark.h>
#include <mono/metadata/object.h>

#include "Benchmarks/KitBenchSetUp.h"
#include "Benchmarks/ManagedCalls.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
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
        if (!MakeFirstPassScripts(manager, {"SpriteBatchManager", "StateSprite", "SpriteAnimPump"}))
            return;
        void* count[] = {&g_SpriteCount};
        if (!KitChecksPassed(runtime.InvokeTestMethod("SpriteAnimBench", "SetUp", count)))
            return;
        // The sprites' Start writes their quads into the batch.
        StartMadeObjects();
        m_Ready = KitChecksPassed(runtime.InvokeTestMethod("SpriteAnimBench", "BatchedAndPlaying", count));
    }

    bool m_Ready = false;
};

void BM_SixtyPumpPassesOverBatchedStateSprites(benchmark::State& state)
{
    // The sprites first: their classes join the registry before the runtime's engine start.
    const bool ready = AnimatedSprites::Get().IsReady();
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    MonoMethod* passes = ready ? runtime.FindTestMethod("SpriteAnimBench", "Passes") : nullptr;
    TimeManagedCalls(state, passes, nullptr, int64_t(g_SpriteCount) * 60, "The animated sprites could not be set up");
    if (passes == nullptr)
        return;
    MonoObject* allocated = runtime.InvokeTestMethod("SpriteAnimBench", "AllocatedOverPasses", nullptr);
    state.counters["managed bytes"] = allocated != nullptr ? double(*static_cast<int64_t*>(mono_object_unbox(allocated))) : -1.0;
}
BENCHMARK(BM_SixtyPumpPassesOverBatchedStateSprites);

void BM_SixtyPassesOfThePlainStructLoop(benchmark::State& state)
{
    MonoMethod* passes =
        AnimatedSprites::Get().IsReady() ? ScriptingTestRuntime::Get().FindTestMethod("SpriteAnimBench", "PlainPasses") : nullptr;
    TimeManagedCalls(state, passes, nullptr, int64_t(g_SpriteCount) * 60);
}
BENCHMARK(BM_SixtyPassesOfThePlainStructLoop);

} // namespace
