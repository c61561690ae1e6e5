/*
 * Maps characters to glyph rectangles and advances, and loads and saves the data behind them. A
 * query turns the character into an index; a grid font computes the cell from it, while other
 * fonts look it up in m_GlyphTable or m_SizedGlyphs. Those two are derived from m_CharacterRects
 * by RebuildGlyphTables, and m_CharacterAdvanceFactors from the stored kerning pairs by
 * AwakeFromLoad, so after a read they are out of date until AwakeFromLoad has run. For dynamic
 * fonts the stored rectangles are dropped, and the texture is only sized and blanked.
 */
#include "Runtime/Filters/Misc/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

// An error of the font whose member function logs it, naming the font.
#define FontError(message) LogAssertMessageString((message), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID())

namespace
{

const int kMaxDynamicTextureSize = 4096;
const char* const kOverrideMessage = "Font size and style overrides are only supported for dynamic fonts.";

// Per-character advance factor as stored: (character code, factor).
struct PerCharacterKerning
{
    DECLARE_SERIALIZE(pair)
    int first = 0;
    float second = 0.0f;
};

// The order of m_SizedGlyphs: RebuildGlyphTables sorts by it and FindGlyph searches by it, so a
// change here affects both.
bool GlyphKeyLess(const CharacterInfo& a, int index, int size, int style)
{
    if (a.index != index)
        return a.index < index;
    if (a.size != size)
        return a.size < size;
    return a.style < style;
}

// Sorts the entries by key, keeping the first stored entry of each key: a
// table built by one insertion per entry moved the rest of it each time, and
// entries stored in descending order cost their count squared (300,000 took
// 72 s).
template <class Entry, class Less> void SortKeepingFirstOfEachKey(std::vector<Entry>& entries, Less less)
{
    // Stability keeps the first stored entry at the front of its run, and unique then removes the
    // others.
    std::stable_sort(entries.begin(), entries.end(), less);
    auto sameKey = [&less](const Entry& a, const Entry& b) { return !less(a, b) && !less(b, a); };
    entries.erase(std::unique(entries.begin(), entries.end(), sameKey), entries.end());
}

// One NaN or infinity among the nine numbers is enough to reject a glyph.
bool HasFiniteGeometry(const CharacterInfo& glyph)
{
    const float values[9] = {glyph.uv.x,     glyph.uv.y,   glyph.uv.width, glyph.uv.height, glyph.vert.x,
                             glyph.vert.y,   glyph.vert.width, glyph.vert.height, glyph.width};
    return std::all_of(values, values + 9, [](float value) { return IsFinite(value); });
}

// Drops the high byte and reads the rest as signed: 0x0141 becomes 0x41, and 0x00E9 becomes -23.
SInt8 LowByte(UInt16 character) { return SInt8(character & 0xFF); }

// Any mode other than kUpperCase lowers the byte, so ConvertToIndex checks the mode before it
// calls.
SInt8 ConvertByteCase(SInt8 byte, int mode)
{
    const char c = char(byte);
    return SInt8(mode == Font::kUpperCase ? ToUpper(c) : ToLower(c));
}

} // namespace

template<class TransferFunction>
void PerCharacterKerning::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeName(first, "first", kIntTypeName);
    TRANSFER(second);
}

template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Only these four fields are transferred. The size, style and flipped members are not, so a
    // read leaves them as they were.
    transfer.TransferWithTypeName(index, "index", kIntTypeName);
    TRANSFER(uv);
    TRANSFER(vert);
    TRANSFER(width);
}

INSTANTIATE_TEMPLATE_TRANSFER(CharacterInfo)

Font::Font(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_GlyphTable(kGlyphTableSize)
{
}

Font::~Font() = default;

void Font::Reset()
{
    Super::Reset();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_FontCountX = 16;
    m_FontCountY = 16;
    m_ConvertCase = 0;
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.TransferWithTypeName(m_AsciiStartOffset, "m_AsciiStartOffset", kIntTypeName);
    transfer.TransferWithTypeName(m_FontCountX, "m_FontCountX", kIntTypeName);
    transfer.TransferWithTypeName(m_FontCountY, "m_FontCountY", kIntTypeName);
    TRANSFER(m_Kerning);
    TRANSFER(m_LineSpacing);

    // Stored as pairs of (int, float); kept in memory as plain pairs.
    std::vector<PerCharacterKerning> perCharacter(m_PerCharacterKerning.size());
    for (size_t i = 0; i < perCharacter.size(); ++i)
        perCharacter[i].first = m_PerCharacterKerning[i].first, perCharacter[i].second = m_PerCharacterKerning[i].second;
    transfer.Transfer(perCharacter, "m_PerCharacterKerning", 0x40000);
    // Lookups do not use this list directly but the sorted copy that AwakeFromLoad makes of it.
    if (transfer.IsReading())
    {
        m_PerCharacterKerning.resize(perCharacter.size());
        for (size_t i = 0; i < perCharacter.size(); ++i)
            m_PerCharacterKerning[i] = std::make_pair(perCharacter[i].first, perCharacter[i].second);
    }

    transfer.TransferWithTypeName(m_ConvertCase, "m_ConvertCase", kIntTypeName);
    TRANSFER(m_DefaultMaterial);
    transfer.Transfer(m_CharacterRects, "m_CharacterRects", kHiddenMask);
    transfer.Transfer(m_Texture, "m_Texture", kHiddenMask);
    transfer.TransferWithTypeName(m_KerningValues, "m_KerningValues", "map", kHiddenMask);
    transfer.Transfer(m_GridFont, "m_GridFont", kHiddenMask);
    transfer.Align();
    // Decided at compile time, so the other transfer types need not offer this function.
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
        transfer.SetActiveResourceImage(kResourceImage);
    transfer.Transfer(m_FontData, "m_FontData", kHiddenMask);
    transfer.Align();

    // Stored as a float, used as a whole number of pixels.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kHiddenMask);
    if (transfer.IsReading())
    {
        // Converting NaN or a float outside the int range to int is undefined, so such values are
        // caught first. The upper bound is 2^31, one past the largest int, and is compared with >=
        // because a float can hold it exactly but not 2147483647.
        if (std::isnan(fontSize) || fontSize >= 2147483648.0f || fontSize < -2147483648.0f)
        {
            FontError(FormatString("Font '%s' has an unusable font size; it counts as 0.", GetName()));
            m_FontSize = 0;
        }
        else
        {
            m_FontSize = int(fontSize);
        }
    }
    transfer.Transfer(m_Ascent, "m_Ascent", kHiddenMask);
    transfer.TransferWithTypeName(m_DefaultStyle, "m_DefaultStyle", kUnsignedIntTypeName, kHiddenMask);
    transfer.Transfer(m_FontNames, "m_FontNames", kHiddenMask);
    // A dynamic font's stored glyphs belong to a texture that is not kept.
    if (transfer.IsReading() && IsDynamic())
        m_CharacterRects.clear();
}

IMPLEMENT_OBJECT_SERIALIZE(Font)

// ---- Loading ---------------------------------------------------------------------------------

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_CharacterAdvanceFactors.clear();
    m_CharacterAdvanceFactors.reserve(m_PerCharacterKerning.size());
    for (const std::pair<int, float>& entry : m_PerCharacterKerning)
    {
        // Changes the key from a character code to the index that ConvertToIndex returns: code 65
        // with a start offset of 32 is filed under 33. The subtraction is done in 64 bits so that
        // it cannot overflow, and results that do not fit an int are dropped.
        const int64_t index = int64_t(entry.first) - m_AsciiStartOffset;
        if (index >= INT32_MIN && index <= INT32_MAX)
            m_CharacterAdvanceFactors.push_back(std::make_pair(int(index), entry.second));
    }
    SortKeepingFirstOfEachKey(m_CharacterAdvanceFactors,
                              [](const std::pair<int, float>& a, const std::pair<int, float>& b)
                              { return a.first < b.first; });
    // Done before the text meshes are refreshed, because glyph queries read these tables.
    RebuildGlyphTables();

    // This is only reported. The font stays loaded, and GridGlyph answers with default rectangles.
    if (m_GridFont && !HasUsableGrid())
    {
        FontError(FormatString("Font '%s' has a grid of %d x %d cells; it draws no glyphs.", GetName(),
                                       m_FontCountX, m_FontCountY));
    }

    if ((mode & kAwakeFromMainThreadLoad) == 0)
        TextMesh::RefreshAllTextMeshes();

    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            FontError("Font does not contain font names!");
            m_FontNames.push_back("Arial");
        }
        FontError("Dynamic Font Rendering is not supported on this platform!");
        // The result can be ignored: the glyph tables are emptied either way, and PrepareText
        // tries again as long as there is no texture.
        ResetDynamicTexture();
    }
}

void Font::RebuildGlyphTables()
{
    // Fills the table with blank entries, so each index in its range has something to point at
    // even if the font stores no such glyph.
    m_GlyphTable.assign(kGlyphTableSize, CharacterInfo());
    m_SizedGlyphs.clear();
    bool reportedBadGlyph = false;
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo glyph = m_CharacterRects[i];
        // An index of -1 means the entry's own position in the list, so the tenth entry gets index
        // 9. Only the local copy changes; m_CharacterRects keeps the -1.
        if (glyph.index == -1)
            glyph.index = int(i);
        if (!HasFiniteGeometry(glyph))
        {
            if (!reportedBadGlyph)
                FontError(FormatString("Font '%s' has glyphs with invalid rectangles; they are left out.", GetName()));
            reportedBadGlyph = true;
            continue;
        }
        // Plain glyphs go into the direct table, where a later entry replaces an earlier one with
        // the same index. Glyphs with a size, a style or an index outside the table go into the
        // sorted list, where the earliest entry stays.
        if (glyph.index >= 0 && glyph.index < kGlyphTableSize && glyph.size == 0 && glyph.style == 0)
        {
            m_GlyphTable[glyph.index] = glyph;
            continue;
        }
        m_SizedGlyphs.push_back(glyph);
    }
    SortKeepingFirstOfEachKey(m_SizedGlyphs, [](const CharacterInfo& a, const CharacterInfo& b)
                              { return GlyphKeyLess(a, b.index, b.size, b.style); });
}

// ---- Glyph queries -----------------------------------------------------------------------------

int Font::ConvertToIndex(UInt16 character) const
{
    int64_t code = character;
    // Case conversion keeps only the low byte of the character, so 0x0161 is then looked up like
    // 0x61.
    if (m_ConvertCase == kUpperCase || m_ConvertCase == kLowerCase)
        code = ConvertByteCase(LowByte(character), m_ConvertCase);
    // Computed in 64 bits, since a large offset could overflow an int before the range check below
    // sees it.
    const int64_t index = code - m_AsciiStartOffset;
    // An offset that pushes the index out of range finds no glyph.
    if (index < INT32_MIN || index > INT32_MAX)
        return INT32_MIN;
    return int(index);
}

// Brings a request into the form the tables use, where size 0 means the font's own size: with
// m_FontSize 16, a request for 16 becomes 0. A font that is not dynamic falls back to size 0 and
// style 0 and logs the message once per query. SearchGlyphAndAdvance passes 2, as it stands for a
// glyph query and an advance query.
void Font::NormalizeSizeAndStyle(int& size, int& style, int queries) const
{
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        for (int i = 0; i < queries; ++i)
            FontError(kOverrideMessage);
        size = 0;
        style = 0;
    }
}

const CharacterInfo* Font::FindGlyph(int index, int size, int style) const
{
    // The unsigned comparison also turns away negative indexes, including the INT32_MIN from
    // ConvertToIndex. Within the table the result is never null: a character without a glyph gives
    // a blank entry, and null can come only from the search below.
    if (unsigned(index) < unsigned(kGlyphTableSize) && size == 0 && style == 0)
        return &m_GlyphTable[index];
    auto at = std::lower_bound(m_SizedGlyphs.begin(), m_SizedGlyphs.end(), index,
                               [size, style](const CharacterInfo& a, int key) { return GlyphKeyLess(a, key, size, style); });
    if (at != m_SizedGlyphs.end() && at->index == index && at->size == size && at->style == style)
        return &*at;
    return nullptr;
}

void Font::GridGlyph(int index, Rectf& outVert, Rectf& outUV) const
{
    // Keeps an unusable grid away from the divisions by the cell counts below.
    if (!HasUsableGrid())
    {
        outVert = Rectf();
        outUV = Rectf();
        return;
    }
    const float countX = float(m_FontCountX);
    const float countY = float(m_FontCountY);
    const SInt16 column = SInt16(index % m_FontCountX);
    const SInt16 row = SInt16(index / m_FontCountX);
    outVert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
    // Rows count from the top, while v grows upwards, so the row and one cell height are taken
    // from 1. Index 65 in a 16 x 16 grid is column 1, row 4, which gives u = 0.0625 and v = 1 -
    // 0.25 - 0.0625 = 0.6875.
    outUV = Rectf(column / countX, 1.0f - row / countY - 1.0f / countY, 1.0f / countX, 1.0f / countY);
}

// The stored factor scales m_Kerning, which is itself the advance of a character without an entry:
// a factor of 0.5 and a kerning of 1.2 give 0.6.
float Font::GridAdvance(int index) const
{
    auto at = std::lower_bound(m_CharacterAdvanceFactors.begin(), m_CharacterAdvanceFactors.end(), index,
                               [](const std::pair<int, float>& a, int key) { return a.first < key; });
    if (at != m_CharacterAdvanceFactors.end() && at->first == index)
        return at->second * m_Kerning;
    return m_Kerning;
}

void Font::LookupGlyph(UInt16 character, int size, int style, Rectf& outVert, Rectf& outUV, bool& outFlipped) const
{
    const int index = ConvertToIndex(character);
    outFlipped = false;
    // A grid font returns before size and style are looked at, so overrides are ignored for it
    // without a message.
    if (m_GridFont)
    {
        GridGlyph(index, outVert, outUV);
        return;
    }
    NormalizeSizeAndStyle(size, style);
    if (const CharacterInfo* glyph = FindGlyph(index, size, style))
    {
        outVert = glyph->vert;
        outUV = glyph->uv;
        outFlipped = glyph->flipped != 0;
        return;
    }
    outVert = Rectf();
    outUV = Rectf();
}

float Font::SearchAdvance(UInt16 character, int size, int style) const
{
    const int index = ConvertToIndex(character);
    if (m_GridFont)
        return GridAdvance(index);
    NormalizeSizeAndStyle(size, style);
    const CharacterInfo* glyph = FindGlyph(index, size, style);
    // A missing glyph takes up no width.
    return glyph != nullptr ? glyph->width * m_Kerning : 0.0f;
}

// Gives the results of LookupGlyph and SearchAdvance together with a single conversion and a
// single search. It repeats their logic, so a change to either belongs here too.
void Font::SearchGlyphAndAdvance(UInt16 character, int size, int style, GlyphMetrics& out) const
{
    const int index = ConvertToIndex(character);
    out.flipped = false;
    if (m_GridFont)
    {
        GridGlyph(index, out.vert, out.uv);
        out.advance = GridAdvance(index);
        return;
    }
    NormalizeSizeAndStyle(size, style, 2);
    const CharacterInfo* glyph = FindGlyph(index, size, style);
    if (glyph == nullptr)
    {
        out.vert = Rectf();
        out.uv = Rectf();
        out.advance = 0.0f;
        return;
    }
    out.vert = glyph->vert;
    out.uv = glyph->uv;
    out.flipped = glyph->flipped != 0;
    out.advance = glyph->width * m_Kerning;
}

float Font::GetTabUnit() const
{
    return GetAdvance(m_GridFont ? '\t' : ' ', 0, 0);
}

float Font::GetLineSpacingForSize(int size) const
{
    // m_LineSpacing applies to m_FontSize and scales in proportion: a spacing of 20 at size 16
    // becomes 30 at size 24. A zero on either side returns it unscaled, which also avoids a
    // division by zero.
    if (size != 0 && m_FontSize != 0)
        return float(size) * m_LineSpacing / float(m_FontSize);
    return m_LineSpacing;
}

Texture* Font::GetTexture() const
{
    // Also null when the reference resolves to a texture of another type; ResetDynamicTexture
    // relies on this for its static_cast.
    return dynamic_cast<Texture2D*>(m_Texture.Resolve());
}

Texture* Font::FindAtlasTexture() const
{
    if (Texture* texture = GetTexture())
        return texture;
    // The static name is initialised on first use and kept for later calls; an index of -1 marks
    // it as not yet set.
    static FastPropertyName s_MainTex;
    if (s_MainTex.index == -1)
        s_MainTex.Init("_MainTex");
    if (Material* material = m_DefaultMaterial.Resolve())
        return material->GetTexture(s_MainTex);
    return nullptr;
}

float Font::GetCellTexelScale() const
{
    if (!m_GridFont)
        return 1.0f;
    Texture* texture = FindAtlasTexture();
    if (texture == nullptr)
    {
        FontError("Unable to find texture for font");
        return 1.0f;
    }
    // A cell under one texel (or no usable grid) has no texel scale of its own.
    const int cellWidth = HasUsableGrid() ? texture->GetDataWidth() / m_FontCountX : 0;
    // Uses the cell width in whole texels: a texture 256 wide with 16 columns has cells of 16 and
    // gives 0.0625.
    return cellWidth > 0 ? 1.0f / float(cellWidth) : 1.0f;
}

// Compares only the low bytes, as signed values, so 0x0141 and 0x0041 count as the same character.
// The binary search in FindKerningPair needs m_KerningValues sorted in this order.
bool Font::KerningKeyLess(const KerningEntry& a, const KerningEntry& b)
{
    const SInt8 aFirst = LowByte(a.first.first);
    const SInt8 bFirst = LowByte(b.first.first);
    if (aFirst != bFirst)
        return aFirst < bFirst;
    return LowByte(a.first.second) < LowByte(b.first.second);
}

const Font::KerningEntry* Font::FindKerningPair(UInt16 previous, UInt16 current) const
{
    const KerningEntry key(std::make_pair(previous, current), 0.0f);
    auto at = std::lower_bound(m_KerningValues.begin(), m_KerningValues.end(), key, &Font::KerningKeyLess);
    // The search stops at the first entry not below the key; if the key is not below that entry
    // either, the two are equal.
    if (at == m_KerningValues.end() || KerningKeyLess(key, *at))
        return nullptr;
    return &*at;
}

// ---- Dynamic fonts -----------------------------------------------------------------------------

bool Font::PrepareText(const UInt16*, int, int, int)
{
    if (!IsDynamic())
        return true;
    // An existing texture is enough. The reset is tried only when there is none, and its failure
    // is the one case that answers false.
    if (GetTexture() == nullptr && !ResetDynamicTexture())
        return false;
    // No glyph is rendered into the texture on this platform.
    return true;
}

bool Font::ResetDynamicTexture()
{
    m_CharacterRects.clear();
    RebuildGlyphTables();
    // The glyphs are already cleared here, so they are gone even if this fails. Setting both sizes
    // to the limit lets the next call pass the check.
    if (m_DynamicTextureWidth > kMaxDynamicTextureSize || m_DynamicTextureHeight > kMaxDynamicTextureSize)
    {
        FontError("Failed to generate dynamic font texture, because all the needed characters do not fit onto "
                          "a single texture. Try using less text or a smaller font size.");
        m_DynamicTextureWidth = kMaxDynamicTextureSize;
        m_DynamicTextureHeight = kMaxDynamicTextureSize;
        return false;
    }
    Texture2D* texture = static_cast<Texture2D*>(GetTexture());
    if (texture == nullptr)
        return false;
    texture->SetIsReadable(false);
    if (texture->GetDataWidth() != m_DynamicTextureWidth || texture->GetDataHeight() != m_DynamicTextureHeight)
    {
        // Alpha8 takes one byte per texel, which is why the fill below covers width times height
        // bytes.
        if (!texture->InitTexture(m_DynamicTextureWidth, m_DynamicTextureHeight, kTexFormatAlpha8, 0, 1))
            return false;
    }
    // A blank atlas: the glyphs that would fill it are never rendered here.
    if (UInt8* pixels = texture->GetRawImageData())
        std::fill(pixels, pixels + size_t(m_DynamicTextureWidth) * size_t(m_DynamicTextureHeight), UInt8(0));
    texture->UpdateImageData();
    TextMeshGenerator2::Flush();
    return true;
}
