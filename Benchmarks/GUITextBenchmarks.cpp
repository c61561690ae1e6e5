// Laying out a 1,000-character text: the GUI text generator (word wrap at
// 400 pixels, mesh filled; the cache is flushed every time so each
// iteration generates) and TextLayout into caller buffers, against a plain
// loop over the same glyph table that writes one quad per character into a
// flat array. Items are characters.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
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

} // namespace

BENCHMARK(BM_GUITextGenerateWrapped);
BENCHMARK(BM_TextLayoutGenerate);
BENCHMARK(BM_PlainQuadLoop);
