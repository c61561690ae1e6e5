/*
 * Exercises fonts built by the fixture: glyph quads and advances, kerning pairs, fallbacks for
 * damaged fields, and the stored layout. Where a test edits a stored table through a getter, it
 * calls AwakeFromLoad again before it looks anything up, because the lookups answer from the
 * loaded state. Each log capture is created before the calls whose messages it has to catch. The
 * last test stands apart and covers the conversion from UTF-8 to UTF-16.
 */
#include "Tests/Runtime/GUI/GUITestSupport.h"

#include <cmath>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Common/LogCapture.h"

namespace
{

class FontTest : public FontFixtureTest
{
};

// Uses EXPECT rather than ASSERT, so one run reports each component that differs.
void ExpectRect(const Rectf& actual, const Rectf& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// Walks the tree parent first, indenting two spaces per level. The version is written only when it
// is not 1 and the flags only when some remain after masking, so a plain field stays short: an int
// at depth 1 gives "  m_FontCountX:int".
void DumpTypeTree(const TypeTree& node, int depth, std::string& out)
{
    out += std::string(size_t(depth) * 2, ' ') + node.fieldName + ":" + node.typeName;
    if (node.version != 1)
        out += FormatString(" v%d", node.version);
    if (node.metaFlags & ~kAnyChildUsesAlignBytesFlag)
        out += FormatString(" 0x%x", unsigned(node.metaFlags & ~kAnyChildUsesAlignBytesFlag));
    out += "\n";
    for (const TypeTree& child : node.children)
        DumpTypeTree(child, depth + 1, out);
}

} // namespace

TEST_F(FontTest, GridFontCutsCellsAndScalesAdvancesPerCharacter)
{
    Font* font = GridFont();
    ASSERT_NE(font, nullptr);
    Rectf vert, uv;
    // Starts as true so that the later check proves LookupGlyph wrote to it.
    bool flipped = true;
    font->LookupGlyph('A', 0, 0, vert, uv, flipped);
    ExpectRect(vert, Rectf(0, 0, 1, -1));
    // 'A' is 65, which is 4 * 16 + 1: column 1 of row 4 in a grid of 16 x 16. That gives u = 1/16
    // = 0.0625, and with v counted from the bottom, 1 - 5/16 = 0.6875.
    ExpectRect(uv, Rectf(0.0625f, 0.6875f, 0.0625f, 0.0625f));
    EXPECT_FALSE(flipped);
    EXPECT_FLOAT_EQ(font->GetAdvance('B', 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(font->GetAdvance('C', 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(font->GetTabUnit(), 1.0f);
}

TEST_F(FontTest, RectFontFindsGlyphsInBothTablesAndRejectsSizeOverrides)
{
    Font* font = RectFont();
    ASSERT_NE(font, nullptr);
    Rectf vert, uv;
    bool flipped;
    font->LookupGlyph(300, 0, 0, vert, uv, flipped);
    ExpectRect(vert, Rectf(1, -2, 8, -10));
    EXPECT_FLOAT_EQ(font->GetAdvance(300, 0, 0), 7.0f);
    // vert and uv still hold the values of glyph 300, so this also shows that a missing glyph
    // overwrites them with empty rectangles instead of leaving old ones.
    font->LookupGlyph('z', 0, 0, vert, uv, flipped);
    ExpectRect(vert, Rectf());
    ExpectRect(uv, Rectf());
    EXPECT_FLOAT_EQ(font->GetAdvance('z', 0, 0), 0.0f);

    LogCapture log;
    // Passing the font's own size does not count as an override, so nothing is logged.
    EXPECT_FLOAT_EQ(font->GetAdvance('a', font->GetFontSize(), 0), 10.0f);
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_FLOAT_EQ(font->GetAdvance('a', 12, 0), 10.0f);
    font->LookupGlyph('a', 0, 1, vert, uv, flipped);
    // One message comes from the size in GetAdvance and one from the style in LookupGlyph. Both
    // calls still answer with the unscaled glyph.
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 2);
    ExpectRect(vert, Rectf(1, -2, 8, -10));
}

// Advance factors and glyphs beyond the direct table, stored in any order
// with a key repeated: the first stored entry of each key answers.
TEST_F(FontTest, TablesStoredInAnyOrderAnswerWithTheFirstEntryOfEachKey)
{
    Font* grid = GridFont();
    ASSERT_NE(grid, nullptr);
    // 'C' appears twice and the keys are unsorted. An answer of 3.0 for 'C' would mean that the
    // later duplicate had won.
    grid->GetPerCharacterKerning() = {{'C', 2.0f}, {'B', 0.25f}, {'C', 3.0f}, {'A', 1.5f}};
    grid->AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_FLOAT_EQ(grid->GetAdvance('A', 0, 0), 1.5f);
    EXPECT_FLOAT_EQ(grid->GetAdvance('B', 0, 0), 0.25f);
    EXPECT_FLOAT_EQ(grid->GetAdvance('C', 0, 0), 2.0f);
    // 'D' has no entry, so its factor falls back to 1.
    EXPECT_FLOAT_EQ(grid->GetAdvance('D', 0, 0), 1.0f);

    Font* font = RectFont();
    ASSERT_NE(font, nullptr);
    // Copying an existing glyph supplies usable rectangles, so the new entries differ only in
    // index and width.
    CharacterInfo glyph = font->GetCharacterRects()[0];
    std::vector<CharacterInfo> glyphs;
    // Each width is the index minus 300, which lets the loop below compute what to expect. The
    // exception is the second 301, whose 9 would show up if it replaced the first.
    for (const std::pair<int, float>& entry :
         std::vector<std::pair<int, float>>{{303, 3}, {301, 1}, {302, 2}, {301, 9}})
    {
        glyph.index = entry.first;
        glyph.width = entry.second;
        glyphs.push_back(glyph);
    }
    font->GetCharacterRects() = glyphs;
    font->AwakeFromLoad(kAwakeFromMainThreadLoad);
    for (int index : {301, 302, 303})
        EXPECT_FLOAT_EQ(font->GetAdvance(index, 0, 0), float(index - 300)) << index;
}

TEST_F(FontTest, KerningPairsCompareLowBytesOnly)
{
    Font* font = RectFont();
    ASSERT_NE(font, nullptr);
    const Font::KerningEntry* pair = font->FindKerningPair('A', 'V');
    ASSERT_NE(pair, nullptr);
    EXPECT_FLOAT_EQ(pair->second, -2.0f);
    // 'A' + 0x100 is 0x141 and 'V' + 0x4200 is 0x4256. Their low bytes are 0x41 and 0x56 again, so
    // the very same entry must come back.
    EXPECT_EQ(font->FindKerningPair('A' + 0x100, 'V' + 0x4200), pair);
    // A pair is ordered: the entry for 'A' then 'V' does not answer for the reverse.
    EXPECT_EQ(font->FindKerningPair('V', 'A'), nullptr);
}

TEST_F(FontTest, DefaultsAndResetLeaveTheGridFlag)
{
    Font* font = BuildFont("\"m_GridFont\": false");
    ASSERT_NE(font, nullptr);
    // The flag was built as false, so a Reset that switched it on would be noticed, while kerning
    // and line spacing return to their defaults.
    font->Reset();
    EXPECT_FALSE(font->IsGridFont());
    EXPECT_FLOAT_EQ(font->GetKerning(), 1.0f);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 0.1f);
}

TEST_F(FontTest, DamagedFontsLogAndDrawNothing)
{
    // Each case damages one grid count and leaves the other at 16, as the expected messages show.
    struct Case
    {
        const char* name;
        std::string fields;
        const char* message;
    } cases[] = {
        {"no columns", "\"m_FontCountX\": 0", "has a grid of 0 x 16 cells"},
        {"negative rows", "\"m_FontCountY\": -3", "has a grid of 16 x -3 cells"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Must exist before BuildFont, which is where the grid message is logged. A fresh capture
        // per case keeps one case from passing on another's message.
        LogCapture log;
        Font* font = BuildFont(c.fields);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(log.Contains(c.message));
        // The message has to name the font, so that a log line can be traced to its asset.
        EXPECT_TRUE(log.Contains("Fixture"));
        Rectf vert, uv;
        bool flipped;
        font->LookupGlyph('A', 0, 0, vert, uv, flipped);
        ExpectRect(vert, Rectf());
        ExpectRect(uv, Rectf());
    }
}

TEST_F(FontTest, GlyphsWithNaNRectanglesAreLeftOut)
{
    Font* font = RectFont();
    ASSERT_NE(font, nullptr);
    // Entry 1 is the glyph for 'A'. One NaN component is enough to drop that glyph, while 'B'
    // keeps its advance of 10.
    font->GetCharacterRects()[1].vert.width = std::nanf("");
    LogCapture log;
    font->AwakeFromLoad(kAwakeFromMainThreadLoad);
    EXPECT_TRUE(log.Contains("has glyphs with invalid rectangles"));
    EXPECT_FLOAT_EQ(font->GetAdvance('A', 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(font->GetAdvance('B', 0, 0), 10.0f);
}

TEST_F(FontTest, CellTexelScaleFallsBackToOneWithoutATextureOrAWholeCell)
{
    LogCapture log;
    Font* font = BuildFont("\"m_FontCountX\": 0");
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->GetCellTexelScale(), 1.0f);
    EXPECT_TRUE(log.Contains("Unable to find texture for font"));

    // The test owns this texture and destroys it after the last query, because the font refers to
    // it until then.
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, nullptr, CreateNormal));
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatAlpha8, 0));
    font->SetTexture(texture);
    EXPECT_FLOAT_EQ(font->GetCellTexelScale(), 1.0f);  // no usable grid
    font->SetGridCounts(16, 16);
    EXPECT_FLOAT_EQ(font->GetCellTexelScale(), 1.0f);  // cells under a texel
    font->SetGridCounts(4, 4);
    // 8 texels over 4 cells make 2 texels per cell, and the scale is the inverse, 0.5. With 16
    // cells a cell is only half a texel wide, so the result above stays at 1.
    EXPECT_FLOAT_EQ(font->GetCellTexelScale(), 0.5f);
    DestroySingleObject(texture);
}

TEST_F(FontTest, HostileFieldsReadAsSafeValues)
{
    LogCapture log;
    // 1e30 is a valid float but far beyond the range of int, where a C++ conversion has no defined
    // result. The size must read as 0 instead.
    Font* huge = BuildFont("\"m_FontSize\": 1e30");
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->GetFontSize(), 0);
    EXPECT_TRUE(log.Contains("unusable font size"));

    // A glyph index beyond the table and a start offset that would overflow.
    Font* far = BuildFont("\"m_GridFont\": false, \"m_AsciiStartOffset\": -2147483647, \"m_CharacterRects\": [" +
                          RectGlyphJSON(70000, 4) + "]");
    ASSERT_NE(far, nullptr);
    // 65 minus the offset would be 2147483712, just past the largest int, so the lookup has to
    // find no glyph without relying on that difference.
    EXPECT_FLOAT_EQ(far->GetAdvance('A', 0, 0), 0.0f);
    far->SetAsciiStartOffset(0);
    far->AwakeFromLoad(kAwakeFromMainThreadLoad);
    // 70000 & 0xFFFF is 4464. An index cut to 16 bits would put the glyph there and return its
    // advance of 4.
    EXPECT_FLOAT_EQ(far->GetAdvance(70000 & 0xFFFF, 0, 0), 0.0f);

    // A texture reference to a material is no atlas.
    Font* wrong = BuildFont("\"m_Texture\": null");
    ASSERT_NE(wrong, nullptr);
    Object* material = Object::Produce(ClassID(Material), 0, nullptr, CreateNormal);
    // FromInstanceID takes a bare ID, so the compiler cannot reject a material here. The type has
    // to be checked when the reference is resolved, giving null on a mismatch.
    wrong->SetTexture(PPtr<Texture>::FromInstanceID(material->GetInstanceID()));
    EXPECT_EQ(wrong->GetTexture(), nullptr);
    DestroySingleObject(material);
}

TEST_F(FontTest, DynamicFontsLoadBlank)
{
    LogCapture log;
    // The -2 in m_ConvertCase makes the font dynamic. A stored glyph for 'a' with a width of 10 is
    // supplied so that the zero advance below proves stored glyphs are ignored.
    Font* font = BuildFont("\"m_ConvertCase\": -2, \"m_GridFont\": false, \"m_CharacterRects\": [" + RectGlyphJSON('a', 10) + "]");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(log.Contains("Font does not contain font names!"));
    EXPECT_TRUE(log.Contains("Dynamic Font Rendering is not supported on this platform!"));
    EXPECT_FLOAT_EQ(font->GetAdvance('a', 0, 0), 0.0f);
    EXPECT_FALSE(font->PrepareText(nullptr, 0, 0, 0));  // no atlas to reset
}

TEST_F(FontTest, StoredFormIsPinnedAndRoundTrips)
{
    Font* font = RectFont();
    ASSERT_NE(font, nullptr);
    TypeTree tree;
    GenerateTypeTree(*font, tree);
    std::string dump;
    DumpTypeTree(tree, 0, dump);
    // Field order, type names, versions and flags are all part of this text, so a change to how
    // Font is serialized fails here and has to be made knowingly.
    const char* const expected =
        "Base:Font v3\n"
        "  m_Name:string 0x1\n"
        "    Array:Array 0x4001\n"
        "      size:SInt32 0x1\n"
        "      data:char 0x1\n"
        "  m_AsciiStartOffset:int\n"
        "  m_FontCountX:int\n"
        "  m_FontCountY:int\n"
        "  m_Kerning:float\n"
        "  m_LineSpacing:float\n"
        "  m_PerCharacterKerning:vector 0x40000\n"
        "    Array:Array 0x40000\n"
        "      size:SInt32 0x40000\n"
        "      data:pair 0x40000\n"
        "        first:int 0x40000\n"
        "        second:float 0x40000\n"
        "  m_ConvertCase:int\n"
        "  m_DefaultMaterial:PPtr<Material>\n"
        "    m_FileID:SInt32 0x1\n"
        "    m_PathID:SInt32 0x1\n"
        "  m_CharacterRects:vector 0x1\n"
        "    Array:Array 0x1\n"
        "      size:SInt32 0x1\n"
        "      data:CharacterInfo v2 0x1\n"
        "        index:int 0x1\n"
        "        uv:Rectf v2 0x1\n"
        "          x:float 0x1\n"
        "          y:float 0x1\n"
        "          width:float 0x1\n"
        "          height:float 0x1\n"
        "        vert:Rectf v2 0x1\n"
        "          x:float 0x1\n"
        "          y:float 0x1\n"
        "          width:float 0x1\n"
        "          height:float 0x1\n"
        "        width:float 0x1\n"
        "  m_Texture:PPtr<Texture> 0x1\n"
        "    m_FileID:SInt32 0x1\n"
        "    m_PathID:SInt32 0x1\n"
        "  m_KerningValues:map 0x1\n"
        "    Array:Array 0x1\n"
        "      size:SInt32 0x1\n"
        "      data:pair 0x1\n"
        "        first:pair 0x1\n"
        "          first:UInt16 0x1\n"
        "          second:UInt16 0x1\n"
        "        second:float 0x1\n"
        "  m_GridFont:bool 0x4001\n"
        "  m_FontData:vector 0x4001\n"
        "    Array:Array 0x1\n"
        "      size:SInt32 0x1\n"
        "      data:char 0x1\n"
        "  m_FontSize:float 0x1\n"
        "  m_Ascent:float 0x1\n"
        "  m_DefaultStyle:unsigned int 0x1\n"
        "  m_FontNames:vector 0x1\n"
        "    Array:Array 0x1\n"
        "      size:SInt32 0x1\n"
        "      data:string 0x1\n"
        "        Array:Array 0x4001\n"
        "          size:SInt32 0x1\n"
        "          data:char 0x1\n";
    EXPECT_EQ(dump, expected);

    std::vector<UInt8> bytes;
    // Writing, reading into a fresh object and writing again compares the whole stored form at
    // once. The lookups afterwards check that the copy also works as a font once AwakeFromLoad has
    // run.
    WriteObjectToVector(*font, bytes);
    Font* copy = static_cast<Font*>(Object::Produce(ClassID(Font), 0, nullptr, CreateNormal));
    ReadObjectFromVector(*copy, bytes);
    copy->AwakeFromLoad(kAwakeFromMainThreadLoad);
    std::vector<UInt8> again;
    WriteObjectToVector(*copy, again);
    EXPECT_EQ(bytes, again);
    EXPECT_FLOAT_EQ(copy->GetAdvance(300, 0, 0), 7.0f);
    EXPECT_NE(copy->FindKerningPair('A', 'V'), nullptr);
    DestroySingleObject(copy);
}

TEST(UTF8Conversion, ConvertsToUTF16OrRefusesInvalidText)
{
    std::vector<uint16_t> units;
    EXPECT_TRUE(ConvertUTF8toUTF16(std::string("A\xC3\xA9\xF0\x9F\x98\x80"), units));
    // C3 A9 is U+00E9, one unit. F0 9F 98 80 is U+1F600, which needs a pair: less 0x10000 it is
    // 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
    EXPECT_EQ(units, (std::vector<uint16_t>{'A', 0xE9, 0xD83D, 0xDE00}));
    // C3 opens a two-byte sequence that never ends. The valid "ok" before it is not kept either:
    // the output, still filled by the first call, must come back empty.
    EXPECT_FALSE(ConvertUTF8toUTF16(std::string("ok\xC3"), units));
    EXPECT_TRUE(units.empty());
    EXPECT_FALSE(ConvertUTF8toUTF16(std::string("\xED\xA0\x80"), units));  // a lone surrogate half
}
