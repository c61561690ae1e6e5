// A managed GUI frame: a layout and a repaint pass opened from C# with
// reused events, fifty GUI.Button controls each (IDs, event filtering, the
// skin's button style drawn on repaint), against the baseline of fifty plain
// GUIStyle.Draw calls in one repaint pass; the same fifty buttons placed by
// GUILayout in ten rows, against the fifty with rectangles; and twenty
// sliders, ten scrollbars and a toolbar against as many GUI.Box. GL is the no-op table. The
// "managed allocations" counter counts the objects Mono allocates per frame
// after the first; it checks itself by seeing one known allocation.

#include <benchmark/benchmark.h>
#include <mono/metadata/object.h>

#include <string>

#include "Benchmarks/NoopGLDevice.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/Camera/RegisterCameraClasses.h"
#include "Runtime/GUI/RegisterGUIClasses.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"
#include "Runtime/Shaders/RegisterShaderClasses.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Camera/RenderLayers/GUILayerTestSupport.h"
#include "Tests/Runtime/Mono/ManagedAllocationCount.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Enabled before the runtime starts, as Mono requires.
const bool s_AllocationsProfiled = EnableManagedAllocationCount();

struct ManagedGUIBench
{
    NoopGLDevice device;
    MonoMethod* buttonFrame = nullptr;
    MonoMethod* styleDrawFrame = nullptr;
    MonoMethod* valueControlFrame = nullptr;
    MonoMethod* boxFrame = nullptr;
    MonoMethod* layoutButtonFrame = nullptr;
    bool ready = false;
    std::string error;

    ManagedGUIBench()
    {
        SetConsoleMuted(true);
        // The GUI's classes join the registry before the runtime's engine start.
        RegisterGfxClasses();
        RegisterShaderClasses();
        RegisterCameraClasses();
        RegisterGUIClasses();
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        runtime.LoadedManager();
        if (!OpenGUIBuiltinResources(error))
            return;
        CreateScreenManager();
        GetScreenManager().SetScreenSize(480, 320);
        device.Silence();
        MonoObject* prepared = runtime.InvokeTestMethod("GUIFrameBench", "Prepare", nullptr);
        buttonFrame = runtime.FindTestMethod("GUIFrameBench", "ButtonFrame");
        styleDrawFrame = runtime.FindTestMethod("GUIFrameBench", "StyleDrawFrame");
        valueControlFrame = runtime.FindTestMethod("GUIFrameBench", "ValueControlFrame");
        boxFrame = runtime.FindTestMethod("GUIFrameBench", "BoxFrame");
        layoutButtonFrame = runtime.FindTestMethod("GUIFrameBench", "LayoutButtonFrame");
        ready = prepared != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(prepared)) != 0 &&
                buttonFrame != nullptr && styleDrawFrame != nullptr && valueControlFrame != nullptr &&
                boxFrame != nullptr && layoutButtonFrame != nullptr;
        if (!ready)
            error = "the benchmark's scripts did not prepare";
        else if (!SeesAnAllocation())
        {
            ready = false;
            error = "managed allocations are not counted";
        }
    }

    bool SeesAnAllocation()
    {
        StartManagedAllocationCount();
        ScriptingTestRuntime::Get().InvokeTestMethod("GUIFrameBench", "AllocateOne", nullptr);
        return s_AllocationsProfiled && CountedManagedAllocations() > 0;
    }

    void Frame(MonoMethod* method)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, nullptr, &exception);
        if (exception != nullptr)
            error = "the frame threw";
        TextMeshGenerator2::GarbageCollect();
    }
};

ManagedGUIBench& Bench()
{
    static ManagedGUIBench* s_Bench = new ManagedGUIBench();
    return *s_Bench;
}

void RunFrames(benchmark::State& state, MonoMethod* ManagedGUIBench::*method)
{
    ManagedGUIBench& bench = Bench();
    if (!bench.ready)
    {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    bench.Frame(bench.*method); // frame 1: generators, materials, list entries, skin
    StartManagedAllocationCount();
    long frames = 0;
    for (auto _ : state)
    {
        bench.Frame(bench.*method);
        ++frames;
    }
    if (!bench.error.empty())
        state.SkipWithError(bench.error.c_str());
    state.counters["managed allocations"] = frames > 0 ? double(CountedManagedAllocations()) / double(frames) : 0.0;
    state.SetItemsProcessed(state.iterations());
}

void BM_ManagedGUIFrameOf50Buttons(benchmark::State& state)
{
    RunFrames(state, &ManagedGUIBench::buttonFrame);
}
BENCHMARK(BM_ManagedGUIFrameOf50Buttons);

void BM_ManagedGUIBaseline_50StyleDraws(benchmark::State& state)
{
    RunFrames(state, &ManagedGUIBench::styleDrawFrame);
}
BENCHMARK(BM_ManagedGUIBaseline_50StyleDraws);

void BM_ManagedGUILayoutFrameOf50Buttons(benchmark::State& state)
{
    RunFrames(state, &ManagedGUIBench::layoutButtonFrame);
}
BENCHMARK(BM_ManagedGUILayoutFrameOf50Buttons);

void BM_ManagedGUIFrameOf20Sliders10ScrollbarsAToolbar(benchmark::State& state)
{
    RunFrames(state, &ManagedGUIBench::valueControlFrame);
}
BENCHMARK(BM_ManagedGUIFrameOf20Sliders10ScrollbarsAToolbar);

void BM_ManagedGUIBaseline_31Boxes(benchmark::State& state)
{
    RunFrames(state, &ManagedGUIBench::boxFrame);
}
BENCHMARK(BM_ManagedGUIBaseline_31Boxes);

} // namespace
