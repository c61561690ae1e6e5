#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Math/FloatConversion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

const int kAnyAnchor = 9;
// Index scratch of short texts stays on the stack.
const size_t kStackIndexCount = 1000;

std::vector<TextMeshGenerator2*>& Cache()
{
    static std::vector<TextMeshGenerator2*> s_Cache;
    return s_Cache;
}

void PutPenVertices(std::vector<Vector3f>& positions, int base, float x, float y)
{
    for (int k = 0; k < 4; ++k)
        positions[base + k] = Vector3f(x, y, 0.0f);
}

} // namespace

TextMeshGenerator2::TextMeshGenerator2(const UTF16String& text, Font& font, int anchor, float wrapWidth, float tabSize,
                                       int size, int style)
    : m_WrapWidth(wrapWidth), m_Anchor(anchor == kAnyAnchor ? 0 : anchor), m_TabSize(tabSize), m_Font(&font),
      m_FontSize(size), m_FontStyle(style), m_Text(text), m_LastUsedFrame(GetGameClockFrameCount())
{
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
}

// ---- The cache -------------------------------------------------------------------------------

bool TextMeshGenerator2::Matches(const UTF16String& text, int fontID, int anchor, float wrapWidth, float tabSize,
                                 int size, int style) const
{
    return m_Font.GetInstanceID() == fontID && (anchor == kAnyAnchor || anchor == m_Anchor) &&
           m_WrapWidth == wrapWidth && m_TabSize == tabSize && m_FontSize == size && m_FontStyle == style &&
           m_Text == text;
}

TextMeshGenerator2* TextMeshGenerator2::Get(const UTF16String& text, Font* font, int anchor, float wrapWidth,
                                            float tabSize, int size, int style)
{
    if (font == nullptr)
        font = GetBuiltinFont();
    if (font == nullptr)
        return nullptr;
    bool warnOverride = false;
    if (!font->IsDynamic() && (size != 0 || style != 0))
    {
        warnOverride = true;
        size = 0;
        style = 0;
    }
    const int fontID = font->GetInstanceID();
    for (TextMeshGenerator2* entry : Cache())
    {
        if (entry->Matches(text, fontID, anchor, wrapWidth, tabSize, size, style))
        {
            entry->m_LastUsedFrame = GetGameClockFrameCount();
            return entry;
        }
    }
    if (warnOverride)
    {
        LogAssertMessage("Font size and style overrides are only supported for dynamic fonts.", 0,
                         "Runtime/GUI/TextMeshGenerator2", __LINE__, kLogScriptingWarning, font->GetInstanceID());
    }
    TextMeshGenerator2* entry = new TextMeshGenerator2(text, *font, anchor, wrapWidth, tabSize, size, style);
    entry->Generate();
    Cache().push_back(entry);
    return entry;
}

void TextMeshGenerator2::Flush()
{
    std::vector<TextMeshGenerator2*>& cache = Cache();
    while (!cache.empty())
    {
        TextMeshGenerator2* entry = cache.back();
        cache.pop_back();
        delete entry;
    }
}

void TextMeshGenerator2::GarbageCollect()
{
    std::vector<TextMeshGenerator2*>& cache = Cache();
    const int frame = GetGameClockFrameCount();
    for (size_t i = cache.size(); i-- > 0;)
    {
        if (frame - cache[i]->m_LastUsedFrame >= kIdleFramesBeforeCollection)
        {
            delete cache[i];
            cache.erase(cache.begin() + i);
        }
    }
}

size_t TextMeshGenerator2::GetCacheSize()
{
    return Cache().size();
}

void TextMeshGenerator2::Render(const ChannelAssigns& channels)
{
    m_LastUsedFrame = GetGameClockFrameCount();
    if (m_Mesh != nullptr)
        DrawMeshSubset(channels, *m_Mesh, 0);
}

// ---- Generation --------------------------------------------------------------------------------

int TextMeshGenerator2::GetValidAnchor() const
{
    // Anchors outside the nine (a script's style alignment can be any
    // number) act as the first.
    return m_Anchor >= 0 && m_Anchor <= 8 ? m_Anchor : 0;
}

int TextMeshGenerator2::LineHeight() const
{
    const Font* font = m_Font.Resolve();
    const float height = font != nullptr ? RoundHalfUp(font->GetLineSpacingForSize(m_FontSize)) : 0.0f;
    // A damaged font's spacing (NaN, beyond a pixel count) gives flat lines.
    return std::fabs(height) < 1.0e7f ? int(height) : 0;
}

void TextMeshGenerator2::OffsetRange(float dx, float dy, int first, int last, std::vector<Vector3f>& positions)
{
    for (int i = first; i <= last; ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            positions[size_t(i) * 4 + k].x += dx;
            positions[size_t(i) * 4 + k].y += dy;
        }
        m_CursorPositions[i].x += dx;
        m_CursorPositions[i].y += dy;
    }
}

void TextMeshGenerator2::AlignLine(float width, int first, int last, std::vector<Vector3f>& positions)
{
    const int column = GetValidAnchor() % 3;
    if (column == 2)
        OffsetRange(-width, 0.0f, first, last, positions);
    else if (column == 1)
        OffsetRange(std::floor(0.5f - width * 0.5f), 0.0f, first, last, positions);
}

void TextMeshGenerator2::Generate()
{
    Font* font = m_Font.Resolve();
    if (font == nullptr)
        return;
    font->PrepareText(m_Text.text, m_Text.length, m_FontSize, m_FontStyle);
    int n = m_Text.length;
    int quads = n + 1;
    if (quads * 4 > 65535)
    {
        n = kMaxLaidOutLength;
        quads = n + 1;
    }

    if (m_Mesh == nullptr)
        m_Mesh = CreateHiddenTextMesh();
    else
        m_Mesh->Clear();
    if (m_Mesh == nullptr)
        return;

    std::vector<Vector3f> positions(size_t(quads) * 4);
    std::vector<Vector2f> uvs(size_t(quads) * 4);
    m_CursorPositions.assign(size_t(quads), Vector2f(0.0f, 0.0f));
    UInt16 stackIndices[kStackIndexCount];
    std::vector<UInt16> heapIndices;
    UInt16* indices = stackIndices;
    if (size_t(n) * 6 > kStackIndexCount)
    {
        heapIndices.resize(size_t(n) * 6);
        indices = heapIndices.data();
    }

    const float h = float(LineHeight());
    const bool wrap = m_WrapWidth != 0.0f;
    const bool kerning = font->HasKerningPairs();
    const UInt16* text = m_Text.text;

    float x = 0.0f, y = 0.0f;
    float lineWidth = 0.0f, widest = 0.0f;
    float pendingWhitespace = 0.0f, wordWidth = 0.0f;
    float whitespaceStart = 0.0f, wordStart = 0.0f;
    int lineStart = 0, breakPoint = 0;
    int indexCount = 0;
    for (int i = 0; i <= n; ++i)
    {
        const int base = i * 4;
        m_CursorPositions[i] = Vector2f(x, y);
        const UInt16 c = i < n ? text[i] : UInt16('\n');
        if (c == '\n')
        {
            PutPenVertices(positions, base, x, y);
            y += h;
            breakPoint = i + 1;
            AlignLine(lineWidth, lineStart, i, positions);
            widest = std::max(widest, lineWidth);
            lineWidth = 0.0f;
            x = 0.0f;
            pendingWhitespace = 0.0f;
            lineStart = i + 1;
            continue;
        }
        if (c == ' ')
        {
            wordWidth = 0.0f;
            PutPenVertices(positions, base, x, y);
            breakPoint = i + 1;
            if (pendingWhitespace == 0.0f)
                whitespaceStart = x;
            const float advance = font->GetAdvance(c, m_FontSize, m_FontStyle);
            x += advance;
            pendingWhitespace += advance;
            wordStart = x;
            continue;
        }
        if (c == '\t')
        {
            if (pendingWhitespace == 0.0f)
                whitespaceStart = x;
            const float stop = NextTabStopAfter(x, m_TabSize);
            if (wrap && stop > m_WrapWidth)
            {
                AlignLine(lineWidth, lineStart, i - 1, positions);
                widest = std::max(widest, lineWidth);
                y += h;
                PutPenVertices(positions, base, 0.0f, y);
                x = m_TabSize;
                lineWidth = m_TabSize;
                breakPoint = lineStart = i + 1;
            }
            else
            {
                x = stop;
                lineWidth = stop;
                PutPenVertices(positions, base, x, y);
                wordStart = x;
                breakPoint = i + 1;
                wordWidth = 0.0f;
            }
            pendingWhitespace = 0.0f;
            continue;
        }

        Font::GlyphMetrics glyph;
        font->LookupGlyphAndAdvance(c, m_FontSize, m_FontStyle, glyph);
        const float advance = RoundHalfUp(glyph.advance);
        const Rectf vert(RoundHalfUp(glyph.vert.x), RoundHalfUp(glyph.vert.y), RoundHalfUp(glyph.vert.width),
                         RoundHalfUp(glyph.vert.height));
        if (kerning && i > 0)
        {
            if (const Font::KerningEntry* pair = font->FindKerningPair(text[i - 1], text[i]))
                x += pair->second;
        }
        positions[base + 0] = Vector3f(x + vert.x, y - vert.y, 0.0f);
        positions[base + 1] = Vector3f(x + vert.x + vert.width, y - vert.y, 0.0f);
        positions[base + 2] = Vector3f(x + vert.x + vert.width, y - (vert.y + vert.height), 0.0f);
        positions[base + 3] = Vector3f(x + vert.x, y - (vert.y + vert.height), 0.0f);
        WriteGlyphUVs(&uvs[base], glyph.uv, glyph.flipped);
        WriteGlyphIndices(indices + indexCount, UInt16(base));

        if (wrap && x + advance > m_WrapWidth)
        {
            if (breakPoint == lineStart)
            {
                // One word longer than the line: break before this glyph.
                breakPoint = i;
                wordWidth = 0.0f;
                whitespaceStart = wordStart = x;
            }
            AlignLine(whitespaceStart, lineStart, breakPoint - 1, positions);
            OffsetRange(-wordStart, h, breakPoint, i, positions);
            y += h;
            x -= wordStart;
            // The finished line is as wide as it was aligned: up to its last word.
            widest = std::max(widest, whitespaceStart);
            lineStart = breakPoint;
            wordStart = 0.0f;
            lineWidth = wordWidth;
            pendingWhitespace = 0.0f;
        }
        x += advance;
        lineWidth += pendingWhitespace + advance;
        wordWidth += advance;
        pendingWhitespace = 0.0f;
        indexCount += 6;
    }

    const int column = GetValidAnchor() % 3;
    const float width = RoundHalfUp(widest);
    m_BlockRect.y = 0.0f;
    m_BlockRect.height = y;
    m_BlockRect.width = width;
    m_BlockRect.x = column == 0 ? 0.0f : column == 1 ? -RoundHalfUp(widest * 0.5f) : -width;

    m_Mesh->SetVertices(positions.data(), positions.size());
    m_Mesh->SetUVs(uvs.data(), uvs.size());
    m_Mesh->SetIndices16(indices, size_t(indexCount), 0, false);
    m_Mesh->SetChannelsDirty(true, true);
}

// ---- Placement and cursors ----------------------------------------------------------------------

Vector2f TextMeshGenerator2::GetTextOffset(const Rectf& rect) const
{
    const int anchor = GetValidAnchor();
    const int column = anchor % 3;
    const int row = anchor / 3;
    const float blockHeight = m_BlockRect.height;
    Vector2f offset;
    offset.x = column == 0 ? RoundHalfUp(rect.x) : column == 1 ? RoundHalfUp(rect.x + rect.width * 0.5f) : RoundHalfUp(rect.x + rect.width);
    offset.y = row == 0 ? RoundHalfUp(rect.y)
             : row == 1 ? RoundHalfUp((2.0f * rect.y + rect.height - blockHeight) * 0.5f)
                        : RoundHalfUp(rect.y + rect.height - blockHeight);
    return offset;
}

Vector2f TextMeshGenerator2::GetCursorPosition(const Rectf& rect, int index) const
{
    if (m_CursorPositions.empty())
        return GetTextOffset(rect);
    // Only the laid-out part of a very long text has cursor positions.
    const int last = int(m_CursorPositions.size()) - 1;
    const int clamped = std::min(std::max(index, 0), last);
    const Vector2f offset = GetTextOffset(rect);
    return Vector2f(m_CursorPositions[clamped].x + offset.x, m_CursorPositions[clamped].y + offset.y);
}

int TextMeshGenerator2::CompareCursorToPosition(int index, const Vector2f& p, float h) const
{
    const Vector2f& c = m_CursorPositions[index];
    if (p.y - h >= c.y)
        return -1;
    if (p.y < c.y)
        return 1;
    const int last = int(m_CursorPositions.size()) - 1;
    const Vector2f& next = m_CursorPositions[index < last ? index + 1 : index];
    const float nextX = next.y == c.y ? next.x : 10000.0f;
    if ((nextX + c.x) * 0.5f < p.x)
        return -1;
    const Vector2f& previous = m_CursorPositions[index > 0 ? index - 1 : 0];
    const float previousX = previous.y == c.y ? previous.x : -10000.0f;
    return p.x < (previousX + c.x) * 0.5f ? 1 : 0;
}

int TextMeshGenerator2::GetCursorIndex(const Rectf& rect, const Vector2f& position) const
{
    const Vector2f offset = GetTextOffset(rect);
    const Vector2f p(position.x - offset.x, position.y - offset.y);
    const float h = float(LineHeight());
    int lo = 0;
    int hi = int(m_CursorPositions.size()) - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const int order = CompareCursorToPosition(mid, p, h);
        if (order == 0)
            return mid;
        if (order == 1)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return std::max(hi, 0);
}
