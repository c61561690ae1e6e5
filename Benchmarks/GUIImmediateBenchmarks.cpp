// One frame of immediate-mode GUI work on the native side, on the no-op GL
// table: a layout pass and a repaint pass over 50 controls in 5 clip groups,
// each control taking its ID from the script's list, measuring (layout) or
// drawing (repaint) a nine-sliced background and a cached label through its
// style; against the same two passes with no controls (clip stack opened and
// closed, list reset). Items are frames; "allocations" counts the operator
// new calls of a frame after the first.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Benchmarks/NoopGLDevice.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Common/CountingAllocator.h"
#include "Tests/Runtime/Camera/RenderLayers/GUILayerTestSupport.h"

namespace
{

const int kGroups = 5;
const int kControlsPerGroup = 10;
const int kLayout = 8;
const int kRepaint = 7;
const int kHint = 1234;

struct ImmediateBench
{
    NoopGLDevice device;
    GUIStyle style;
    GUIState script;
    std::vector<UInt16> label;
    Vector2f mouse = Vector2f(0.0f, 0.0f);
    Vector2f delta = Vector2f(0.0f, 0.0f);
    GUIClipEvent event = {&mouse, &delta};
    bool ready = false;
    std::string error;

    ImmediateBench()
    {
        SetConsoleMuted(true);
        if (!OpenGUIBuiltinResources(error))
            return;
        CreateScreenManager();
        GetScreenManager().SetScreenSize(480, 320);
        Texture2D* background =
            static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal));
        background->Reset();
        background->InitTexture(32, 32, kTexFormatRGBA32, 0);
        style.states[GUIStyle::kNormal].background = background;
        style.border = GUIRectOffset{8, 8, 8, 8};
        style.padding = GUIRectOffset{4, 4, 4, 4};
        const std::string text = "Button 42";
        label.assign(text.begin(), text.end());
        device.Silence();
        ready = GetGUIClipMaterial() != nullptr && GetGUIClipTextMaterial() != nullptr;
        if (!ready)
            error = "no GUI materials";
    }

    void Pass(int type, bool controls)
    {
        GUIClipState& clip = GetGUIClipState();
        clip.Begin(event, type);
        script.idList.ResetIdx();
        if (controls)
        {
            const UTF16String text(label.data(), int(label.size()));
            for (int group = 0; group < kGroups; ++group)
            {
                clip.Push(event, type, Rectf(10.0f + group * 90.0f, 10.0f, 85.0f, 300.0f), Vector2f(0.0f, 0.0f),
                          Vector2f(0.0f, 0.0f), false);
                for (int i = 0; i < kControlsPerGroup; ++i)
                {
                    const int id = script.idList.CalculateNextFromHintList(kHint);
                    benchmark::DoNotOptimize(id);
                    const Rectf rect(0.0f, i * 28.0f, 80.0f, 24.0f);
                    if (type == kRepaint)
                        style.Draw(rect, text, nullptr, false, false, false, false);
                    else
                        benchmark::DoNotOptimize(style.CalcSize(text, nullptr));
                }
                clip.Pop(event, type);
            }
        }
        clip.End(type);
    }

    void Frame(bool controls)
    {
        Pass(kLayout, controls);
        Pass(kRepaint, controls);
        TextMeshGenerator2::GarbageCollect();
    }
};

ImmediateBench& Bench()
{
    static ImmediateBench* s_Bench = new ImmediateBench();
    return *s_Bench;
}

void RunFrames(benchmark::State& state, bool controls)
{
    ImmediateBench& bench = Bench();
    if (!bench.ready)
    {
        state.SkipWithError(bench.error.c_str());
        return;
    }
    bench.Frame(controls); // frame 1: generators, materials, list entries
    const long before = GetCountedAllocations();
    long frames = 0;
    for (auto _ : state)
    {
        bench.Frame(controls);
        ++frames;
    }
    state.counters["allocations"] = frames > 0 ? double(GetCountedAllocations() - before) / double(frames) : 0.0;
    state.SetItemsProcessed(state.iterations());
}

void BM_GUIFrameOf50Controls(benchmark::State& state)
{
    RunFrames(state, true);
}
BENCHMARK(BM_GUIFrameOf50Controls);

void BM_GUIFrameBaseline_Empty(benchmark::State& state)
{
    RunFrames(state, false);
}
BENCHMARK(BM_GUIFrameBaseline_Empty);

} // namespace

