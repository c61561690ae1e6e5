// One run of 100 SetText calls on a score label (100 characters on two
// lines with two colour tags, alternating between two texts) with the font
// the data tool rasterises from DejaVu Sans, each a whole rebuild: missing
// characters stripped, tags parsed, lines split, glyphs placed with their
// kerning, the mesh uploaded and bounds recalculated. Against the baseline
// of the same quads (glyph lookups, kerning, vertices, UVs, colours) written
// into flat arrays by one managed loop. The "managed bytes" counter is what
// one rebuild allocates, counted by the runtime's allocation events, and
// "string bytes" the part of it that is strings: the two equal when a
// rebuild allocates only its new strings. Wrapping a long word without a
// space is measured apart, against a plain cutting loop, and so is putting
// colour-tag openers in text order, against a plain pass (below).

#include <benchmark/benchmark.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <mono/metadata/profiler.h>

#include "Benchmarks/ManagedCalls.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Managed bytes allocated on the counting thread while counting is on.
struct TextAllocationCount
{
    bool counting = false;
    std::thread::id thread;
    long long bytes = 0;
    long long stringBytes = 0;
};

TextAllocationCount& TextAllocations()
{
    static TextAllocationCount s_Count;
    return s_Count;
}

void CountTextAllocation(MonoProfiler*, MonoObject* object)
{
    TextAllocationCount& count = TextAllocations();
    if (!count.counting || std::this_thread::get_id() != count.thread)
        return;
    const long long size = mono_object_get_size(object);
    count.bytes += size;
    if (mono_object_get_class(object) == mono_get_string_class())
        count.stringBytes += size;
}

// Allocation events must be switched on before the runtime starts.
const bool s_TextAllocationsProfiled = []
{
    MonoProfilerHandle profiler = mono_profiler_create(nullptr);
    mono_profiler_set_gc_allocation_callback(profiler, &CountTextAllocation);
    return mono_profiler_enable_allocations() != 0;
}();

// The label, started, made once for the program from the kit tests' text fixture.
class ScoreLabel
{
public:
    static ScoreLabel& Get()
    {
        static ScoreLabel s_Label;
        return s_Label;
    }

    bool IsReady() const { return m_Ready; }

private:
    ScoreLabel()
    {
        RegisterRenderingClasses();
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        MonoManager& manager = runtime.LoadedManagerForFrames();
        // Shaders and materials load only into a started graphics layer, and
        // the page only within a texture size the device allows.
        InitializeEngineGraphics();
        g_GraphicsCaps.maxTextureSize = 4096;
        g_GraphicsCaps.maxTexUnits = 2;
        MonoImage* firstPass = manager.GetAssemblyImage(3);
        if (firstPass == nullptr)
            return;
        MonoClass* text = mono_class_from_name(firstPass, "", "SpriteText");
        if (text == nullptr || CreateScriptForClass(text) == nullptr)
            return;
        SetBasePath(KESTROM_UIKIT_FIXTURE_DIR);
        m_Persistent.reset(new PathNamePersistentManager(2));
        Object* definition = Load(2);
        Object* material = Load(4);
        if (definition == nullptr || material == nullptr)
        {
            std::fprintf(stderr, "The text fixture in %s did not load\n", KESTROM_UIKIT_FIXTURE_DIR);
            return;
        }
        void* arguments[] = {ObjectToMonoObject(definition), ObjectToMonoObject(material)};
        MonoObject* failures = runtime.InvokeTestMethod("SpriteTextBench", "SetUp", arguments);
        const std::string problems =
            failures != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(failures)) : "it threw";
        m_Ready = problems.empty();
        if (!m_Ready)
            std::fprintf(stderr, "The score label: %s\n", problems.c_str());
    }

    Object* Load(int fileID)
    {
        return PPtr<Object>::FromInstanceID(
                   m_Persistent->GetInstanceIDFromPathAndFileID("text.assets", fileID))
            .Resolve();
    }

    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    bool m_Ready = false;
};

const int kRebuildsPerRun = 100;

// The label first: its classes join the registry before the runtime's engine start.
void RunStatic(benchmark::State& state, const char* method)
{
    const bool ready = ScoreLabel::Get().IsReady();
    MonoMethod* run = ready ? ScriptingTestRuntime::Get().FindTestMethod("SpriteTextBench", method) : nullptr;
    TimeManagedCalls(state, run, nullptr, kRebuildsPerRun, "The score label could not be set up");
}

void BM_HundredSetTextRebuildsOfAColouredTwoLineLabel(benchmark::State& state)
{
    RunStatic(state, "Rebuilds");
    TextAllocationCount& count = TextAllocations();
    count = TextAllocationCount();
    count.thread = std::this_thread::get_id();
    count.counting = s_TextAllocationsProfiled;
    ScriptingTestRuntime::Get().InvokeTestMethod("SpriteTextBench", "Rebuilds", nullptr);
    count.counting = false;
    state.counters["managed bytes"] =
        s_TextAllocationsProfiled ? double(count.bytes) / kRebuildsPerRun : -1.0;
    state.counters["string bytes"] =
        s_TextAllocationsProfiled ? double(count.stringBytes) / kRebuildsPerRun : -1.0;
}
BENCHMARK(BM_HundredSetTextRebuildsOfAColouredTwoLineLabel);

void BM_HundredPlainLoopsWritingTheSameQuads(benchmark::State& state)
{
    RunStatic(state, "PlainRebuilds");
}
BENCHMARK(BM_HundredPlainLoopsWritingTheSameQuads);

// Wrapping a word without a space, 1,000 and 16,000 characters long, in a
// label one and thirty glyphs wide: the time per character stays the same
// as the word grows. Against the baseline of a plain loop that takes each
// character's advance once and appends a line feed where it overflows.
// The case made by prepare with its arguments, then method timed over
// length characters a call.
void RunPrepared(benchmark::State& state, const char* prepare, void** arguments, const char* method, int length)
{
    const bool ready = ScoreLabel::Get().IsReady();
    if (ready)
        ScriptingTestRuntime::Get().InvokeTestMethod("SpriteTextBench", prepare, arguments);
    MonoMethod* run = ready ? ScriptingTestRuntime::Get().FindTestMethod("SpriteTextBench", method) : nullptr;
    TimeManagedCalls(state, run, nullptr, length, "The score label could not be set up");
}

void RunWrap(benchmark::State& state, const char* method)
{
    int length = int(state.range(0)), glyphsWide = int(state.range(1));
    void* arguments[] = {&length, &glyphsWide};
    RunPrepared(state, "PrepareWrap", arguments, method, length);
}

void BM_WrappingAWordWithoutSpaces(benchmark::State& state)
{
    RunWrap(state, "Wrap");
}
BENCHMARK(BM_WrappingAWordWithoutSpaces)->ArgNames({"chars", "glyphs wide"})->ArgsProduct({{1000, 16000}, {1, 30}});

void BM_PlainLoopCuttingTheSameWord(benchmark::State& state)
{
    RunWrap(state, "PlainWrap");
}
BENCHMARK(BM_PlainLoopCuttingTheSameWord)->ArgNames({"chars", "glyphs wide"})->ArgsProduct({{1000, 16000}, {1, 30}});

// Colour-tag openers, 25,000 and 256,000 characters of the two kinds in
// turn: finding them and putting them in text order costs the same per
// character at both sizes. Against the baseline of one plain pass noting
// where either opener starts.
void RunTags(benchmark::State& state, const char* method)
{
    int length = int(state.range(0));
    void* arguments[] = {&length};
    RunPrepared(state, "PrepareTags", arguments, method, length);
}

void BM_ColourTagOpenersInTextOrder(benchmark::State& state)
{
    RunTags(state, "ReadTags");
}
BENCHMARK(BM_ColourTagOpenersInTextOrder)->ArgName("chars")->Arg(25000)->Arg(256000);

void BM_PlainPassNotingTheSameOpeners(benchmark::State& state)
{
    RunTags(state, "PlainReadTags");
}
BENCHMARK(BM_PlainPassNotingTheSameOpeners)->ArgName("chars")->Arg(25000)->Arg(256000);

} // namespace
