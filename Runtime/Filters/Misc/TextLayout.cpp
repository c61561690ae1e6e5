/*
 * Lays text out as one quad per glyph and measures it for alignment, anchoring and bounds. The
 * text is either copied or borrowed, and GetCharacter reads it through the case mode. MeasureBlock
 * runs MeasureLine over every line and turns the widest line and total height into the block's
 * top-left corner. Generate prepares the font, measures, then walks the characters with a pen,
 * writing vertices and indices into the caller's buffers. Those buffers need room for four
 * vertices and six indices per laid-out code unit.
 */
#include "Runtime/Filters/Misc/TextLayout.h"

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{

// Anchors outside the nine act as the first.
int ValidAnchor(int anchor) { return anchor >= 0 && anchor <= 8 ? anchor : 0; }

// Rounds to the nearest whole unit with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
float Snap(float value, bool snap) { return snap ? std::floor(value + 0.5f) : value; }

// Spaces, tabs and newlines take four vertices at the pen position, but no indices refer to them,
// so nothing is drawn. Their texture coordinates are left unwritten.
void WritePenVertices(TextVertex* vertices, int& vertexCount, float x, float y, float z)
{
    for (int k = 0; k < 4; ++k)
        vertices[vertexCount + k].position = Vector3f(x, y, z);
    vertexCount += 4;
}

} // namespace

Font* GetBuiltinFont()
{
    static PPtr<Font> s_Builtin;
    // If the cached reference does not resolve, the resource is requested again. The result may be
    // null, which is why the layout functions test the font.
    if (Font* font = s_Builtin.Resolve())
        return font;
    Font* font = GetBuiltinResource<Font>("Arial.ttf");
    s_Builtin = font;
    return font;
}

Font* TextLayout::GetFont() const
{
    return m_Font != nullptr ? m_Font : GetBuiltinFont();
}

void TextLayout::SetText(const std::string& utf8, const Object* owner)
{
    m_LentText = nullptr;
    if (!ConvertUTF8toUTF16(utf8, m_OwnedText))
        ErrorStringObject("The text is not valid UTF-8; it is left empty.", owner);
}

void TextLayout::SetText(const UInt16* units, size_t count)
{
    m_LentText = nullptr;
    m_OwnedText.assign(units, units + count);
}

void TextLayout::UseText(const UInt16* units, size_t count)
{
    m_OwnedText.clear();
    // Only the pointer is kept, so the caller's units must stay alive and unchanged for as long as
    // this layout reads them.
    m_LentText = units;
    m_LentLength = count;
}

UInt16 TextLayout::GetCharacter(size_t i) const
{
    const UInt16 unit = Units()[i];
    if (caseMode != 1 && caseMode != 2)
        return unit;
    // In these two modes only the low byte takes part, so a character above 0xFF loses its high
    // byte.
    const char byte = char(unit & 0xFF);
    // The converted byte is sign-extended, as the font's own case conversion does.
    return UInt16(SInt16(SInt8(caseMode == 1 ? ToUpper(byte) : ToLower(byte))));
}

float NextTabStopAfter(float x, float tabSize)
{
    // Without a tab size there are no stops: the pen stays put.
    if (tabSize == 0.0f)
        return x;
    float quotient = x / tabSize;
    // Truncation floors negative quotients once they are pushed down.
    if (quotient < 0.0f)
        quotient -= 0.99999994f;
    // The stop lies beyond x even when x is on one: with tabSize 4, x = 5 gives 8 and x = 4 also
    // gives 8. For x = -1 the quotient -0.25 is pushed to about -1.25, truncates to -1 and gives
    // 0.
    return (std::trunc(quotient) + 1.0f) * tabSize;
}

void WriteGlyphUVs(Vector2f* uvs, const Rectf& uv, bool flipped)
{
    Vector2f corner0(uv.x, uv.y + uv.height);
    Vector2f corner2(uv.x + uv.width, uv.y);
    // A transposed glyph is mirrored across the diagonal through corners 1 and 3, so swapping the
    // other two corners is enough. The corner order matches the quad positions written in
    // Generate.
    if (flipped)
        std::swap(corner0, corner2);
    uvs[0] = corner0;
    uvs[1] = Vector2f(uv.x + uv.width, uv.y + uv.height);
    uvs[2] = corner2;
    uvs[3] = Vector2f(uv.x, uv.y);
}

void WriteGlyphIndices(UInt16* out, UInt16 base)
{
    // The two triangles share the diagonal from corner 0 to corner 2 and wind the same way; base 4
    // gives 5, 6, 4 and 6, 7, 4.
    out[0] = UInt16(base + 1);
    out[1] = UInt16(base + 2);
    out[2] = base;
    out[3] = UInt16(base + 2);
    out[4] = UInt16(base + 3);
    out[5] = base;
}

float TextLayout::NextTabStop(float x) const
{
    return NextTabStopAfter(x, tabSize);
}

// Measures from start up to the next newline or the end of the text and reports that position in
// outEnd. The font is dereferenced unchecked, so callers must have made sure there is one.
float TextLayout::MeasureLine(size_t start, size_t& outEnd) const
{
    const Font& font = *GetFont();
    float committed = 0.0f;
    float pending = 0.0f;
    const size_t length = GetTextLength();
    size_t i = start;
    for (; i < length; ++i)
    {
        const UInt16 c = GetCharacter(i);
        if (c == '\n')
            break;
        if (c == '\t')
            pending += NextTabStop(committed + pending);
        else if (c == ' ')
            pending += font.GetAdvance(c, fontSize, fontStyle);
        else
        {
            // Space widths wait in pending and count only once a visible character follows, so
            // trailing spaces do not widen a line or shift its alignment. With advances of 0.5 and
            // characterSize 1, "a b " measures 1.5.
            committed += (font.GetAdvance(c, fontSize, fontStyle) + pending) * characterSize;
            pending = 0.0f;
        }
    }
    outEnd = i;
    return committed;
}

float TextLayout::GetLineHeight() const
{
    const Font* font = GetFont();
    return font != nullptr ? lineSpacing * font->GetLineSpacingForSize(fontSize) * characterSize : 0.0f;
}

TextLayout::Block TextLayout::MeasureBlock(float* lineWidths) const
{
    float widest = 0.0f;
    int lines = 0;
    const size_t length = GetTextLength();
    for (size_t start = 0; start < length;)
    {
        size_t end;
        const float width = MeasureLine(start, end);
        // The first widths are kept so that Generate need not measure those lines again; further
        // lines still count towards the block.
        if (lineWidths != nullptr && size_t(lines) < kKeptLineWidths)
            lineWidths[lines] = width;
        widest = std::max(widest, width);
        ++lines;
        // Steps over the newline. A newline at the very end adds no line, an empty line in the
        // middle does, and empty text has no lines and no height.
        start = end + 1;
    }
    const float height = GetLineHeight() * float(lines);
    const int anchor = ValidAnchor(this->anchor);
    // The anchor is a cell of a 3 x 3 grid counted row by row. Anchor 5 is column 2, row 1, so a
    // block 4 wide and 2 high starts at x0 = -4, y0 = 1.
    const int column = anchor % 3;
    const int row = anchor / 3;
    Block block;
    block.widest = widest;
    block.height = height;
    block.x0 = column == 0 ? 0.0f : column == 1 ? -widest * 0.5f : -widest;
    block.y0 = row == 0 ? 0.0f : row == 1 ? height * 0.5f : height;
    return block;
}

AABB TextLayout::ComputeBounds() const
{
    const Font* font = GetFont();
    if (font == nullptr)
        return AABB(Vector3f(0.0f, 0.0f, offsetZ), Vector3f(0.0f, 0.0f, 0.0f));
    const Block block = MeasureBlock(nullptr);
    // Lines run downwards from y0, so the lower edge is y0 minus the height.
    MinMaxAABB box(Vector3f(block.x0, block.y0 - block.height, offsetZ), Vector3f(block.x0 + block.widest, block.y0, offsetZ));
    return AABB(box);
}

void TextLayout::Generate(TextVertex* vertices, UInt16* indices, int& outVertexCount, int& outIndexCount,
                          AABB& outBounds) const
{
    outVertexCount = 0;
    outIndexCount = 0;
    Font* font = GetFont();
    if (font == nullptr)
    {
        outBounds = AABB(Vector3f(0.0f, 0.0f, offsetZ), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    const UInt16* text = Units();
    const size_t length = GetTextLength();
    // Must come before MeasureBlock, which already asks the font for advances.
    font->PrepareText(text, int(length), fontSize, fontStyle);
    float lineWidths[kKeptLineWidths];
    const Block block = MeasureBlock(lineWidths);
    size_t line = 0;
    outBounds = AABB(MinMaxAABB(Vector3f(block.x0, block.y0 - block.height, offsetZ),
                                Vector3f(block.x0 + block.widest, block.y0, offsetZ)));

    const bool snap = pixelCorrect && !font->IsGridFont();
    const float infinity = std::numeric_limits<float>::infinity();
    // Clipping leaves one unit of slack; without it the limits are infinite and the comparisons
    // below never succeed.
    const float rightLimit = clipMode == kClipAtSize ? block.x0 + clipWidth + 1.0f : infinity;
    const float bottomLimit = clipMode == kClipAtSize ? block.y0 + clipHeight + 1.0f : infinity;
    const float lineHeight = GetLineHeight();
    const bool kerning = font->HasKerningPairs();

    float x = block.x0;
    float y = block.y0;
    const float z = offsetZ;
    bool lineStart = true;
    int vertexCount = 0;
    int indexCount = 0;
    // Quads past the 16-bit index range are not laid out.
    const size_t count = std::min(length, kMaxLaidOutCodeUnits);
    for (size_t i = 0; i < count; ++i)
    {
        const UInt16 c = GetCharacter(i);
        if (lineStart)
        {
            size_t lineEnd;
            // The line counter runs in step with MeasureBlock, empty lines included, since a
            // newline met at a line start also passes through here. Lines beyond the kept widths
            // are measured again from their first character.
            const float width = line < kKeptLineWidths ? lineWidths[line] : MeasureLine(i, lineEnd);
            ++line;
            // Moves the pen by the space the line leaves free: with a widest line of 10 and a
            // width of 6, centring adds 2 and right alignment adds 4.
            if (alignment == 1)
                x += (block.widest - width) * 0.5f;
            else if (alignment == 2)
                x += block.widest - width;
            lineStart = false;
        }
        if (c == ' ')
        {
            WritePenVertices(vertices, vertexCount, Snap(x, snap), Snap(y, snap), z);
            x += font->GetAdvance(c, fontSize, fontStyle) * characterSize;
            continue;
        }
        if (c == '\t')
        {
            // Tab stops are counted from the block's left edge, so the anchor does not change the
            // columns.
            x = block.x0 + NextTabStop(x - block.x0);
            WritePenVertices(vertices, vertexCount, Snap(x, snap), Snap(y, snap), z);
            continue;
        }
        if (c == '\n')
        {
            y -= lineHeight;
            x = block.x0;
            WritePenVertices(vertices, vertexCount, Snap(x, snap), Snap(y, snap), z);
            // The pen's y falls with each line. With y0 = 0, clipHeight 50 and lineHeight 10 the
            // limit is -41, so the line at -40 is still laid out and the one at -50 ends the loop.
            if (y < lineHeight - bottomLimit)
                break;
            lineStart = true;
            continue;
        }

        Font::GlyphMetrics glyph;
        font->LookupGlyphAndAdvance(c, fontSize, fontStyle, glyph);
        Rectf& vert = glyph.vert;
        vert.x *= characterSize;
        vert.y *= characterSize;
        vert.width *= characterSize;
        vert.height *= characterSize;
        if (kerning && i > 0)
        {
            // The offset moves the pen itself, so it shifts this glyph and the rest of the line.
            if (const Font::KerningEntry* pair = font->FindKerningPair(text[i - 1], text[i]))
                x += characterSize * pair->second;
        }
        // A glyph starting past the limit gets no vertices and does not advance the pen. The loop
        // continues because a later newline brings the pen back to the left.
        if (x > rightLimit)
            continue;

        TextVertex* quad = vertices + vertexCount;
        const float left = x + vert.x;
        const float right = left + vert.width;
        const float top = y + vert.y;
        const float bottom = top + vert.height;
        quad[0].position = Vector3f(Snap(left, snap), Snap(top, snap), z);
        quad[1].position = Vector3f(Snap(right, snap), Snap(top, snap), z);
        quad[2].position = Vector3f(Snap(right, snap), Snap(bottom, snap), z);
        quad[3].position = Vector3f(Snap(left, snap), Snap(bottom, snap), z);
        Vector2f corners[4];
        WriteGlyphUVs(corners, glyph.uv, glyph.flipped);
        for (int k = 0; k < 4; ++k)
            quad[k].uv = corners[k];
        WriteGlyphIndices(indices + indexCount, UInt16(vertexCount));
        vertexCount += 4;
        indexCount += 6;

        x += characterSize * extraSpacing + glyph.advance * characterSize;
        // Rounding the pen after each glyph keeps fractions from building up along the line.
        if (snap)
            x = std::floor(x + 0.5f);
    }
    // Clipping and the early exit can leave the buffers partly filled; only the elements below
    // these counts were produced here.
    outVertexCount = vertexCount;
    outIndexCount = indexCount;
}
