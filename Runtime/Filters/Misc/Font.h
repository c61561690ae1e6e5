#pragma once
// Font: the bitmap-font asset every text renderer reads. A texture atlas
// plus glyph rectangles, a spacing factor, a line spacing and kerning pairs.
//
// A grid font cuts its texture into m_FontCountX x m_FontCountY equal cells,
// one character per cell; a rect font lists a rectangle per character. A
// dynamic font (m_ConvertCase -2) would render glyphs from m_FontData at run
// time; no rasteriser is linked, so it loads, logs and draws nothing.
//
// Glyph quads are relative to the pen, in font units with y up; atlas
// rectangles are normalised with y up. Size and style arguments of 0 mean
// the font's own; a size equal to m_FontSize counts as 0.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace Kestrom { class Material; }
using Kestrom::Material;
class Texture;

struct CharacterInfo
{
    DECLARE_SERIALIZE(CharacterInfo)

    int index = -1;
    Rectf uv;
    Rectf vert;
    float width = 0.0f;
    // Not stored: what the glyph was made for, and whether its atlas
    // rectangle lies transposed.
    int size = 0;
    int style = 0;
    UInt8 flipped = 0;
};

// A rect font's units are pixels: text in world or scaled screen units
// shrinks them to a tenth (a grid font's units are cells).
constexpr float kRectFontCharacterScale = 0.1f;

class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Kerning entry: (first, second) character, extra pen offset.
    typedef std::pair<std::pair<UInt16, UInt16>, float> KerningEntry;
    typedef std::vector<KerningEntry> KerningValues;

    enum { kDynamicFontConvertCase = -2, kUpperCase = 1, kLowerCase = 2 };

    Font(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // ---- Glyph queries -------------------------------------------------------

    int ConvertToIndex(UInt16 character) const;
    // The glyph's quad and atlas rectangle; zero rectangles for a missing glyph.
    void LookupGlyph(UInt16 character, int size, int style, Rectf& outVert, Rectf& outUV, bool& outFlipped) const;
    float GetAdvance(UInt16 character, int size, int style) const
    {
        if (const CharacterInfo* glyph = TableGlyph(character, size, style))
            return glyph->width * m_Kerning;
        return SearchAdvance(character, size, style);
    }
    // LookupGlyph and GetAdvance of one character with one search (text
    // layouts ask both for every glyph); logs what the two would.
    struct GlyphMetrics
    {
        Rectf vert;
        Rectf uv;
        bool flipped;
        float advance;
    };
    void LookupGlyphAndAdvance(UInt16 character, int size, int style, GlyphMetrics& out) const
    {
        if (const CharacterInfo* glyph = TableGlyph(character, size, style))
        {
            out.vert = glyph->vert;
            out.uv = glyph->uv;
            out.flipped = glyph->flipped != 0;
            out.advance = glyph->width * m_Kerning;
            return;
        }
        SearchGlyphAndAdvance(character, size, style, out);
    }
    // The advance of a tab (grid font) or space (rect font) at the font's own size.
    float GetTabUnit() const;
    float GetLineSpacingForSize(int size) const;
    // Texels per glyph unit inverted: 1 for a rect font, 1 / cell width for a grid font.
    float GetCellTexelScale() const;
    // The kerning entry of a character pair, or null.
    const KerningEntry* FindKerningPair(UInt16 previous, UInt16 current) const;
    bool HasKerningPairs() const { return !m_KerningValues.empty(); }
    // Called by every layout before it asks for glyphs; false when the
    // glyphs cannot be had.
    bool PrepareText(const UInt16* text, int length, int size, int style);

    bool ResetDynamicTexture();
    void RebuildGlyphTables();

    // ---- Fields ----------------------------------------------------------------

    bool IsGridFont() const { return m_GridFont; }
    bool IsDynamic() const { return m_ConvertCase == kDynamicFontConvertCase; }
    // The atlas: m_Texture when it is a 2D texture, else none.
    Texture* GetTexture() const;
    // m_Texture, else the default material's "_MainTex".
    Texture* FindAtlasTexture() const;
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    int GetFontSize() const { return m_FontSize; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetKerning() const { return m_Kerning; }

    std::vector<CharacterInfo>& GetCharacterRects() { return m_CharacterRects; }
    KerningValues& GetKerningValues() { return m_KerningValues; }
    std::vector<std::pair<int, float>>& GetPerCharacterKerning() { return m_PerCharacterKerning; }
    void SetGridFont(bool grid) { m_GridFont = grid; }
    void SetGridCounts(int x, int y) { m_FontCountX = x; m_FontCountY = y; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    void SetConvertCase(int mode) { m_ConvertCase = mode; }

    // The order kerning entries are kept in: low bytes of first, then
    // second, each as a signed byte.
    static bool KerningKeyLess(const KerningEntry& a, const KerningEntry& b);

protected:
    ~Font() override;

private:
    static constexpr int kGlyphTableSize = 256;

    // What most glyphs of a text are: a rect font's glyph at the font's own
    // size and style, without case conversion, in the 256-entry table. Null
    // sends the query to the general search (grids, case, overrides, the
    // sized list).
    const CharacterInfo* TableGlyph(UInt16 character, int size, int style) const
    {
        if (m_GridFont || size != 0 || style != 0 || m_ConvertCase == kUpperCase ||
            m_ConvertCase == kLowerCase)
            return nullptr;
        const int64_t index = int64_t(character) - m_AsciiStartOffset;
        return uint64_t(index) < uint64_t(kGlyphTableSize) ? &m_GlyphTable[size_t(index)] : nullptr;
    }
    float SearchAdvance(UInt16 character, int size, int style) const;
    void SearchGlyphAndAdvance(UInt16 character, int size, int style, GlyphMetrics& out) const;
    bool HasUsableGrid() const { return m_FontCountX >= 1 && m_FontCountY >= 1; }
    // Size and style reduced to what the font can answer (see LookupGlyph);
    // an override it drops is reported once per query it stands for.
    void NormalizeSizeAndStyle(int& size, int& style, int queries = 1) const;
    const CharacterInfo* FindGlyph(int index, int size, int style) const;
    // A grid font's cell of a glyph index, and its advance.
    void GridGlyph(int index, Rectf& outVert, Rectf& outUV) const;
    float GridAdvance(int index) const;

    int m_AsciiStartOffset = 0;
    int m_FontCountX = 16;
    int m_FontCountY = 16;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    std::vector<std::pair<int, float>> m_PerCharacterKerning;
    int m_ConvertCase = 0;
    PPtr<Material> m_DefaultMaterial;
    std::vector<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    bool m_GridFont = true;
    std::vector<char> m_FontData;
    int m_FontSize = 0;
    float m_Ascent = 0.0f;
    unsigned int m_DefaultStyle = 0;
    std::vector<std::string> m_FontNames;

    // Run-time tables, rebuilt by AwakeFromLoad.
    std::vector<CharacterInfo> m_GlyphTable;    // 256 slots: glyphs 0..255 at the font's own size
    std::vector<CharacterInfo> m_SizedGlyphs;   // the rest, sorted by (index, size, style)
    std::vector<std::pair<int, float>> m_CharacterAdvanceFactors;  // grid fonts, sorted by glyph index
    int m_DynamicTextureWidth = 256;
    int m_DynamicTextureHeight = 256;
};
