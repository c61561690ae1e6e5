// Laying out a 1,000-character text: the GUI text generator (word wrap at
// 400 pixels, mesh filled; the cache is flushed every time so each
// iteration generates) and TextLayout into caller buffers, against a plain
// loop over the same glyph table that writes one quad per character into a
// flat array. Items are characters.
//
// Frames of many changed labels: each frame asks the cache for 200 or 2,000
// labels whose texts are new that frame (a miss each, laid out and kept),
// and collects the entries idle for six frames (the cache holds six frames
// of labels), against the same labels laid out plainly each frame by
// TextLayout into caller buffers with no cache. Items are labels; the cost
// per label stays the same from 200 to 2,000.
//
// A font waking with its stored tables (advance factors and glyphs beyond
// the direct table) in descending order, 10,000 and 100,000 entries of
// each: items are entries, and the cost per entry stays the same.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GUI/RegisterGUIClasses.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

const int kTextLength = 1000;

struct TextBench
{
    Font* font = nullptr;
    std::vector<UInt16> text;
    std::vector<CharacterInfo> glyphs;  // the plain loop's table: the font's own entries

    TextBench()
    {
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
        SetConsoleMuted(true);
        RegisterMeshClasses();
        RegisterGUIClasses();
        RegisterAllClasses();
        BuildClassRegistry();
        font = static_cast<Font*>(Object::Produce(ClassID(Font), 0, nullptr, CreateNormal));
        font->Reset();
        font->SetGridFont(false);
        font->SetLineSpacing(16.0f);
        glyphs.resize(256);
        for (int c = 32; c < 127; ++c)
        {
            CharacterInfo& glyph = glyphs[c];
            glyph.index = c;
            glyph.uv = Rectf((c % 16) / 16.0f, (c / 16) / 16.0f, 1 / 16.0f, 1 / 16.0f);
            glyph.vert = Rectf(1, -2, 7, -11);
            glyph.width = c == ' ' ? 4.0f : 9.0f;
            font->GetCharacterRects().push_back(glyph);
        }
        font->AwakeFromLoad(kAwakeFromMainThreadLoad);
        // Words of three to nine letters.
        for (int i = 0; static_cast<int>(text.size()) < kTextLength; ++i)
        {
            for (int letter = 0; letter < 3 + i % 7 && static_cast<int>(text.size()) < kTextLength; ++letter)
                text.push_back(UInt16('a' + (i * 7 + letter) % 26));
            if (static_cast<int>(text.size()) < kTextLength)
                text.push_back(' ');
        }
    }
};

TextBench& Bench()
{
    static TextBench s_Bench;
    return s_Bench;
}

void BM_GUITextGenerateWrapped(benchmark::State& state)
{
    TextBench& bench = Bench();
    const UTF16String text(bench.text.data(), int(bench.text.size()));
    for (auto _ : state)
    {
        TextMeshGenerator2* entry = TextMeshGenerator2::Get(text, bench.font, 0, 400.0f, 16.0f, 0, 0);
        benchmark::DoNotOptimize(entry);
        TextMeshGenerator2::Flush();
    }
    state.SetItemsProcessed(state.iterations() * kTextLength);
}

void BM_TextLayoutGenerate(benchmark::State& state)
{
    TextBench& bench = Bench();
    TextLayout layout;
    layout.SetFont(bench.font);
    layout.SetText(bench.text.data(), bench.text.size());
    layout.lineSpacing = 1.0f;
    std::vector<TextVertex> vertices(bench.text.size() * 4);
    std::vector<UInt16> indices(bench.text.size() * 6);
    int vertexCount, indexCount;
    AABB bounds;
    for (auto _ : state)
    {
        layout.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kTextLength);
}

// The baseline: one table read and one quad per character, no lines.
void BM_PlainQuadLoop(benchmark::State& state)
{
    TextBench& bench = Bench();
    std::vector<TextVertex> vertices(bench.text.size() * 4);
    for (auto _ : state)
    {
        float x = 0.0f;
        TextVertex* out = vertices.data();
        for (UInt16 c : bench.text)
        {
            const CharacterInfo& glyph = bench.glyphs[c & 0xFF];
            const Rectf& v = glyph.vert;
            const Rectf& uv = glyph.uv;
            out[0] = {Vector3f(x + v.x, v.y, 0), Vector2f(uv.x, uv.y + uv.height)};
            out[1] = {Vector3f(x + v.x + v.width, v.y, 0), Vector2f(uv.x + uv.width, uv.y + uv.height)};
            out[2] = {Vector3f(x + v.x + v.width, v.y + v.height, 0), Vector2f(uv.x + uv.width, uv.y)};
            out[3] = {Vector3f(x + v.x, v.y + v.height, 0), Vector2f(uv.x, uv.y)};
            out += 4;
            x += glyph.width;
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kTextLength);
}

class FrameClock : public GameClock
{
public:
    double GetCurTime() const override { return frame / 60.0; }
    int GetFrameCount() const override { return frame; }
    int frame = 0;
};

// The labels of one frame: "Score 123456 / frame 7", new every frame.
std::vector<std::vector<UInt16>> FrameLabels(int count, int frame)
{
    std::vector<std::vector<UInt16>> labels(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const std::string text = "Score " + std::to_string(i * 7919 % 1000000) + " / frame " + std::to_string(frame);
        labels[size_t(i)].assign(text.begin(), text.end());
    }
    return labels;
}

void BM_GUITextCacheChangedLabels(benchmark::State& state)
{
    TextBench& bench = Bench();
    const int count = int(state.range(0));
    FrameClock clock;
    SetGameClock(&clock);
    // The texts of a few frames made ahead, cycled (a frame's texts differ
    // from the six frames before it, so every request misses).
    const int kDistinctFrames = 8;
    std::vector<std::vector<std::vector<UInt16>>> frames;
    for (int f = 0; f < kDistinctFrames; ++f)
        frames.push_back(FrameLabels(count, f));
    for (auto _ : state)
    {
        ++clock.frame;
        for (const std::vector<UInt16>& label : frames[size_t(clock.frame % kDistinctFrames)])
            benchmark::DoNotOptimize(
                TextMeshGenerator2::Get(UTF16String(label.data(), int(label.size())), bench.font, 0, 0.0f, 16.0f, 0, 0));
        TextMeshGenerator2::GarbageCollect();
    }
    state.counters["cached"] = double(TextMeshGenerator2::GetCacheSize());
    TextMeshGenerator2::Flush();
    SetGameClock(nullptr);
    state.SetItemsProcessed(state.iterations() * count);
}

// The baseline: the same labels laid out each frame, no cache.
void BM_PlainLabelLayout(benchmark::State& state)
{
    TextBench& bench = Bench();
    const int count = int(state.range(0));
    const std::vector<std::vector<UInt16>> labels = FrameLabels(count, 0);
    TextLayout layout;
    layout.SetFont(bench.font);
    layout.lineSpacing = 1.0f;
    std::vector<TextVertex> vertices(64 * 4);
    std::vector<UInt16> indices(64 * 6);
    int vertexCount, indexCount;
    AABB bounds;
    for (auto _ : state)
    {
        for (const std::vector<UInt16>& label : labels)
        {
            layout.SetText(label.data(), label.size());
            layout.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
            benchmark::DoNotOptimize(vertices.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_FontWakesDescendingTables(benchmark::State& state)
{
    TextBench& bench = Bench();
    const int count = int(state.range(0));
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font), 0, nullptr, CreateNormal));
    font->Reset();
    font->SetGridFont(false);
    std::vector<std::pair<int, float>> advances;
    std::vector<CharacterInfo> glyphs;
    CharacterInfo glyph = bench.glyphs['a'];
    // Indices past the 256 of the direct table: the glyphs go to the sorted one.
    for (int i = count; i > 0; --i)
    {
        advances.push_back({256 + i, 0.5f});
        glyph.index = 256 + i;
        glyphs.push_back(glyph);
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        font->GetPerCharacterKerning() = advances;
        font->GetCharacterRects() = glyphs;
        state.ResumeTiming();
        font->AwakeFromLoad(kAwakeFromMainThreadLoad);
    }
    state.SetItemsProcessed(state.iterations() * count);
    DestroySingleObject(font);
}

} // namespace

BENCHMARK(BM_FontWakesDescendingTables)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GUITextCacheChangedLabels)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLabelLayout)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GUITextGenerateWrapped);
BENCHMARK(BM_TextLayoutGenerate);
BENCHMARK(BM_PlainQuadLoop);
