// How the sprite kit's per-item work grows with what it looks through, at
// two sizes side by side (the second ten times the first): a state sprite
// asked for each of its states' indices by name, against the same names in
// a plain dictionary that ignores case; and a transition of one sprite
// colour element over many sprites started again (the last run's
// animations stopped, one started per sprite), against the same colour
// written to the sprites in a plain loop.

#include <benchmark/benchmark.h>
#include <mono/metadata/object.h>

#include "Benchmarks/KitBenchSetUp.h"
#include "Benchmarks/ManagedCalls.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

constexpr int kSmallCount = 300;
constexpr int kLargeCount = 3000;

// The sprites and transitions of both sizes, made once for the program.
class KitSubjects
{
public:
    static KitSubjects& Get()
    {
        static KitSubjects s_Subjects;
        return s_Subjects;
    }

    bool IsReady() const { return m_Ready; }

private:
    KitSubjects()
    {
        RegisterRenderingClasses();
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        MonoManager& manager = runtime.LoadedManagerForFrames();
        if (!MakeFirstPassScripts(manager, {"StateSprite", "ZarnAnimManager"}))
            return;
        for (const char* bench : {"StateLookupBench", "TransitionScaleBench"})
        {
            for (int count : {kSmallCount, kLargeCount})
            {
                void* arguments[] = {&count};
                if (!KitChecksPassed(runtime.InvokeTestMethod(bench, "SetUp", arguments)))
                    return;
            }
        }
        m_Ready = true;
    }

    bool m_Ready = false;
};

// One item per state or sprite.
void RunPerItem(benchmark::State& state, const char* bench, const char* method)
{
    const bool ready = KitSubjects::Get().IsReady();
    int count = static_cast<int>(state.range(0));
    void* arguments[] = {&count};
    MonoMethod* run = ready ? ScriptingTestRuntime::Get().FindTestMethod(bench, method) : nullptr;
    TimeManagedCalls(state, run, arguments, count, "The kit's sprites and transitions could not be set up");
}

void BM_StateIndexOfEveryStateByName(benchmark::State& state)
{
    RunPerItem(state, "StateLookupBench", "Lookups");
}
BENCHMARK(BM_StateIndexOfEveryStateByName)->Arg(kSmallCount)->Arg(kLargeCount);

void BM_EveryStateNameInAPlainDictionary(benchmark::State& state)
{
    RunPerItem(state, "StateLookupBench", "PlainLookups");
}
BENCHMARK(BM_EveryStateNameInAPlainDictionary)->Arg(kSmallCount)->Arg(kLargeCount);

void BM_TransitionOfOneColourElementStartedOverEverySprite(benchmark::State& state)
{
    RunPerItem(state, "TransitionScaleBench", "Starts");
}
BENCHMARK(BM_TransitionOfOneColourElementStartedOverEverySprite)->Arg(kSmallCount)->Arg(kLargeCount);

void BM_TheColourWrittenToEverySpriteInAPlainLoop(benchmark::State& state)
{
    RunPerItem(state, "TransitionScaleBench", "PlainWrites");
}
BENCHMARK(BM_TheColourWrittenToEverySpriteInAPlainLoop)->Arg(kSmallCount)->Arg(kLargeCount);

} // namespace
