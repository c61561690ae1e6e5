// Fuzzing of reading a font, waking it and laying text out with it. Each
// input is a font's stored form followed by nothing else: it is read into a
// fresh font, woken as a load, and a fixed set of texts (every byte value,
// newlines, tabs, surrogates) is laid out by the text layout and by the GUI
// text generator, so every glyph, kerning and grid path the wake-up lets
// through is used.
//
// Built like the other fuzz targets: FontFuzzer (libFuzzer, clang only) and
// FontFuzzReplay (KESTROM_FUZZ_REPLAY_MAIN); see FuzzReplay.h.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/GUI/RegisterGUIClasses.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

void StartFontClasses()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    SetConsoleMuted(true);
    RegisterMeshClasses();
    RegisterGUIClasses();
    RegisterAllClasses();
    BuildClassRegistry();
}

std::vector<UInt16> FuzzText()
{
    std::vector<UInt16> text;
    for (int c = 0; c < 300; ++c)
        text.push_back(UInt16(c));
    for (UInt16 c : {UInt16('\n'), UInt16('\t'), UInt16(' '), UInt16(0xD800), UInt16(0xDC00), UInt16(0xFFFF), UInt16('A'), UInt16('V')})
        text.push_back(c);
    return text;
}

void LayOut(Font& font)
{
    static const std::vector<UInt16> text = FuzzText();
    TextLayout layout;
    layout.SetFont(&font);
    layout.SetText(text.data(), text.size());
    layout.lineSpacing = 1.0f;
    layout.tabSize = 4.0f;
    std::vector<TextVertex> vertices(text.size() * 4);
    std::vector<UInt16> indices(text.size() * 6);
    int vertexCount, indexCount;
    AABB bounds;
    for (SInt16 anchor : {0, 4, 8})
    {
        layout.anchor = anchor;
        layout.alignment = anchor % 3;
        layout.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);
    }
    TextMeshGenerator2* entry = TextMeshGenerator2::Get(UTF16String(text.data(), int(text.size())), &font, 4, 120.0f,
                                                        16.0f, 0, 0);
    if (entry != nullptr)
    {
        entry->GetCursorIndex(Rectf(0, 0, 100, 100), Vector2f(50, 50));
        entry->GetCursorPosition(Rectf(0, 0, 100, 100), 100000);
    }
    TextMeshGenerator2::Flush();
    font.GetCellTexelScale();
}

Font* NewFont()
{
    return static_cast<Font*>(Object::Produce(ClassID(Font), 0, nullptr, CreateNormal));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFontClasses();
    Font* font = NewFont();
    ReadObjectFromVector(*font, std::vector<UInt8>(data, data + size));
    font->AwakeFromLoad(kAwakeFromMainThreadLoad);
    LayOut(*font);
    DestroySingleObject(font);
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzReplay.h"

namespace
{

// A rect font with glyphs in both tables and kerning, and a grid font with
// per-character advances.
std::vector<FuzzInput> MakeSeeds()
{
    StartFontClasses();
    std::vector<FuzzInput> seeds;
    Font* rect = NewFont();
    rect->Reset();
    rect->SetGridFont(false);
    rect->SetLineSpacing(16.0f);
    for (int index : {32, 65, 86, 97, 300})
    {
        CharacterInfo glyph;
        glyph.index = index;
        glyph.uv = Rectf(0.25f, 0.5f, 0.125f, 0.25f);
        glyph.vert = Rectf(1, -2, 8, -10);
        glyph.width = 10;
        rect->GetCharacterRects().push_back(glyph);
    }
    rect->GetKerningValues().push_back(Font::KerningEntry(std::make_pair(UInt16('A'), UInt16('V')), -2.0f));
    std::vector<UInt8> bytes;
    WriteObjectToVector(*rect, bytes);
    seeds.push_back(bytes);

    Font* grid = NewFont();
    grid->Reset();
    grid->GetPerCharacterKerning().push_back(std::make_pair(66, 0.5f));
    bytes.clear();
    WriteObjectToVector(*grid, bytes);
    seeds.push_back(bytes);
    DestroySingleObject(rect);
    DestroySingleObject(grid);
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 400, 20261214};
    return RunFuzzReplay(target, argc, argv);
}

#endif
