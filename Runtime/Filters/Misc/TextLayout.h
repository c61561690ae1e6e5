#pragma once
// TextLayout: one string laid out as glyph quads in font units, y up,
// anchored around the text's origin. Screen texts and 3D text meshes share
// it. Nothing is kept between calls: the caller hands in the vertex and
// index storage, room for 4 vertices and 6 indexes per code unit.
//
// Spaces, tabs and newlines take four vertices (at the pen) and no indexes,
// so the vertex count is four times the code units handled.

#include <string>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTypes.h"

class Font;
class Object;

struct TextVertex
{
    Vector3f position;
    Vector2f uv;
};

class TextLayout
{
public:
    // Four vertices per code unit must stay addressable by 16-bit indexes.
    static constexpr size_t kMaxLaidOutCodeUnits = 16383;

    enum ClipMode { kNoClipping = 0, kClipAtSize = 1 };

    float offsetZ = 0.0f;
    SInt16 alignment = 0;   // 0 left, 1 centre, 2 right within the widest line
    SInt16 anchor = 0;      // 0..8, upper-left to lower-right; others act as 0
    int caseMode = 0;       // 1 upper-case, 2 lower-case on the low byte
    float characterSize = 1.0f;
    float extraSpacing = 0.0f;
    float lineSpacing = 0.0f;
    float tabSize = 0.0f;
    bool pixelCorrect = false;
    int fontSize = 0;
    int fontStyle = 0;
    int clipMode = kNoClipping;
    float clipWidth = 0.0f;
    float clipHeight = 0.0f;

    // None selects the built-in "Arial.ttf".
    void SetFont(Font* font) { m_Font = font; }
    Font* GetFont() const;
    // Invalid UTF-8 leaves the text empty, with one error naming owner.
    void SetText(const std::string& utf8, const Object* owner = nullptr);
    void SetText(const UInt16* units, size_t count);
    // Lays out the caller's units without copying them; they must stay
    // unchanged while the layout is used (a text drawn every frame lends
    // its converted text, so drawing allocates nothing).
    void UseText(const UInt16* units, size_t count);
    size_t GetTextLength() const { return m_LentText != nullptr ? m_LentLength : m_OwnedText.size(); }

    float GetLineHeight() const;
    AABB ComputeBounds() const;
    // Writes the glyph quads; outBounds is the block's box at offsetZ.
    void Generate(TextVertex* vertices, UInt16* indices, int& outVertexCount, int& outIndexCount, AABB& outBounds) const;

    UInt16 GetCharacter(size_t i) const;
    float NextTabStop(float x) const;
    // Width of the line starting at start (trailing spaces and tabs not
    // counted); outEnd is the index of the newline or end that closes it.
    float MeasureLine(size_t start, size_t& outEnd) const;

private:
    struct Block
    {
        float x0, y0, widest, height;
    };
    // The widths of the first lines are kept while the block is measured;
    // a longer text measures its later lines again when it places them.
    static constexpr size_t kKeptLineWidths = 32;
    // The block's size and origin; the first lines' widths go to lineWidths when given.
    Block MeasureBlock(float* lineWidths) const;

    const UInt16* Units() const { return m_LentText != nullptr ? m_LentText : m_OwnedText.data(); }

    // The text laid out: units lent by the caller, else the owned copy.
    std::vector<UInt16> m_OwnedText;
    const UInt16* m_LentText = nullptr;
    size_t m_LentLength = 0;
    Font* m_Font = nullptr;
};

// The built-in "Arial.ttf" font, looked up once among the built-in resources.
Font* GetBuiltinFont();

// What both text layouts (this one and the GUI's generator) share.
// The next tab stop after x: (floor(x / tabSize) + 1) * tabSize. Without a
// tab size there are no stops and x stays.
float NextTabStopAfter(float x, float tabSize);
// The atlas corners of a glyph's four vertices (transposed when flipped).
void WriteGlyphUVs(Vector2f* uvs, const Rectf& uv, bool flipped);
// The two triangles of the quad whose first vertex is base.
void WriteGlyphIndices(UInt16* out, UInt16 base);
