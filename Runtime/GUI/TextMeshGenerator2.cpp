/*
 * Turns a string, font and layout settings into a mesh of glyph quads plus one caret position per
 * character, and caches the result for reuse. Get hashes the settings, searches the cache, and on
 * a miss generates an entry and inserts it. Entries sit in a hash map and in two linked lists, one
 * in creation order and one in order of use, which Insert, Touch and Destroy must keep in step.
 * Render draws an entry and marks it used, while GarbageCollect drops idle ones from the front of
 * the use list. The placement and caret queries read the block rectangle and caret positions that
 * generation left behind.
 */
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Math/FloatConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayout.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// As a lookup argument this accepts an entry with whatever anchor; an entry created with it is
// stored with anchor 0, so later lookups for anchor 0 find it too.
const int kAnyAnchor = 9;
// Index scratch of short texts stays on the stack.
const size_t kStackIndexCount = 1000;

// The entries by the hash of their key, in creation order and in the order
// they were last used (frames never go back, so the front is the longest idle).
struct TextCache
{
    // A multimap, because entries that differ just by anchor share a hash, as can unrelated keys.
    // A hash hit is therefore a candidate that Matches still has to confirm.
    std::unordered_multimap<size_t, TextMeshGenerator2*> byKey;
    TextMeshGenerator2* first = nullptr;
    TextMeshGenerator2* last = nullptr;
    TextMeshGenerator2* leastRecent = nullptr;
    TextMeshGenerator2* mostRecent = nullptr;
    size_t count = 0;
    uint64_t nextSerial = 0;
};

// The function-local static is built on first use. It holds raw pointers, so the entries are freed
// through Destroy and not by the container.
TextCache& Cache()
{
    static TextCache s_Cache;
    return s_Cache;
}

void MixHash(size_t& hash, const void* bytes, size_t size)
{
    // FNV-1a over the bytes.
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ p[i]) * size_t(1099511628211ull);
}

// Equal floats hash alike: -0 as 0 (NaN equals nothing, so its hash never matters).
void MixFloat(size_t& hash, float value)
{
    if (value == 0.0f)
        value = 0.0f;
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    MixHash(hash, &bits, sizeof(bits));
}

// Collapses a character's quad to the pen point. Spaces, tabs and line ends get no indices, but
// they still take four vertices, so the vertices of character i start at i * 4.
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

// The entry owns its mesh. Unlinking is Destroy's work, so a cached entry must go through it; a
// plain delete would leave dangling pointers in the map and both lists.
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

// The cache keeps ownership of the returned entry. The pointer holds until Flush, or until
// GarbageCollect finds the entry idle for long enough.
TextMeshGenerator2* TextMeshGenerator2::Get(const UTF16String& text, Font* font, int anchor, float wrapWidth,
                                            float tabSize, int size, int style)
{
    if (font == nullptr)
        font = GetBuiltinFont();
    if (font == nullptr)
        return nullptr;
    bool warnOverride = false;
    // Overrides are dropped before hashing, so such a request shares the entry made for size 0 and
    // style 0.
    if (!font->IsDynamic() && (size != 0 || style != 0))
    {
        warnOverride = true;
        size = 0;
        style = 0;
    }
    const int fontID = font->GetInstanceID();
    const size_t keyHash = KeyHash(text, fontID, wrapWidth, tabSize, size, style);
    TextMeshGenerator2* found = nullptr;
    auto candidates = Cache().byKey.equal_range(keyHash);
    for (auto it = candidates.first; it != candidates.second; ++it)
    {
        TextMeshGenerator2* entry = it->second;
        // With anchor 9 several entries can match. The lowest serial picks the one created first,
        // whatever order the map yields them in.
        if ((found == nullptr || entry->m_Serial < found->m_Serial) &&
            entry->Matches(text, fontID, anchor, wrapWidth, tabSize, size, style))
            found = entry;
    }
    if (found != nullptr)
    {
        found->Touch();
        return found;
    }
    // Warning after the failed lookup limits the message to requests that create an entry, so
    // drawing a cached text again stays quiet.
    if (warnOverride)
    {
        LogAssertMessage("Font size and style overrides are only supported for dynamic fonts.", 0,
                         "Runtime/GUI/TextMeshGenerator2", __LINE__, kLogScriptingWarning, font->GetInstanceID());
    }
    TextMeshGenerator2* entry = new TextMeshGenerator2(text, *font, anchor, wrapWidth, tabSize, size, style);
    entry->Generate();
    Insert(entry, keyHash);
    return entry;
}

// Every field Matches compares but the anchor (anchor 9 matches any).
size_t TextMeshGenerator2::KeyHash(const UTF16String& text, int fontID, float wrapWidth, float tabSize, int size,
                                   int style)
{
    size_t hash = size_t(14695981039346656037ull);
    MixHash(hash, &fontID, sizeof(fontID));
    MixFloat(hash, wrapWidth);
    MixFloat(hash, tabSize);
    MixHash(hash, &size, sizeof(size));
    MixHash(hash, &style, sizeof(style));
    MixHash(hash, &text.length, sizeof(text.length));
    if (text.text != nullptr)
        MixHash(hash, text.text, size_t(text.length) * sizeof(UInt16));
    return hash;
}

// Appends the entry to the tail of both lists. The constructor has just stamped it with the
// current frame, so the use list stays sorted by frame.
void TextMeshGenerator2::Insert(TextMeshGenerator2* entry, size_t keyHash)
{
    TextCache& cache = Cache();
    entry->m_KeyHash = keyHash;
    entry->m_Serial = cache.nextSerial++;
    entry->m_Previous = cache.last;
    if (cache.last != nullptr)
        cache.last->m_Next = entry;
    else
        cache.first = entry;
    cache.last = entry;
    cache.byKey.emplace(keyHash, entry);
    ++cache.count;
    entry->m_UsedBefore = cache.mostRecent;
    (cache.mostRecent != nullptr ? cache.mostRecent->m_UsedAfter : cache.leastRecent) = entry;
    cache.mostRecent = entry;
}

void TextMeshGenerator2::Touch()
{
    m_LastUsedFrame = GetGameClockFrameCount();
    TextCache& cache = Cache();
    // The frame is already updated, so nothing has to move. The check also protects the relinking
    // below, which needs a following entry to exist.
    if (cache.mostRecent == this)
        return;
    (m_UsedBefore != nullptr ? m_UsedBefore->m_UsedAfter : cache.leastRecent) = m_UsedAfter;
    m_UsedAfter->m_UsedBefore = m_UsedBefore; // not the most recent, so one follows
    m_UsedBefore = cache.mostRecent;
    m_UsedAfter = nullptr;
    cache.mostRecent->m_UsedAfter = this;
    cache.mostRecent = this;
}

// Unlinks the entry from the map and both lists before deleting it. Each conditional picks either
// the neighbour's link or the cache's end pointer when there is no neighbour on that side.
void TextMeshGenerator2::Destroy(TextMeshGenerator2* entry)
{
    TextCache& cache = Cache();
    auto candidates = cache.byKey.equal_range(entry->m_KeyHash);
    for (auto it = candidates.first; it != candidates.second; ++it)
    {
        // Compared by address, since other entries may share the hash. The loop has to stop after
        // the erase, which invalidates the iterator.
        if (it->second == entry)
        {
            cache.byKey.erase(it);
            break;
        }
    }
    (entry->m_Previous != nullptr ? entry->m_Previous->m_Next : cache.first) = entry->m_Next;
    (entry->m_Next != nullptr ? entry->m_Next->m_Previous : cache.last) = entry->m_Previous;
    (entry->m_UsedBefore != nullptr ? entry->m_UsedBefore->m_UsedAfter : cache.leastRecent) = entry->m_UsedAfter;
    (entry->m_UsedAfter != nullptr ? entry->m_UsedAfter->m_UsedBefore : cache.mostRecent) = entry->m_UsedBefore;
    --cache.count;
    delete entry;
}

void TextMeshGenerator2::Flush()
{
    while (Cache().last != nullptr)
        Destroy(Cache().last);
}

// The use list is ordered by frame, so the sweep can stop at the first entry that is not idle long
// enough; those behind it were used no earlier.
void TextMeshGenerator2::GarbageCollect()
{
    const int frame = GetGameClockFrameCount();
    TextCache& cache = Cache();
    while (cache.leastRecent != nullptr && frame - cache.leastRecent->m_LastUsedFrame >= kIdleFramesBeforeCollection)
        Destroy(cache.leastRecent);
}

size_t TextMeshGenerator2::GetCacheSize()
{
    return Cache().count;
}

void TextMeshGenerator2::Render(const ChannelAssigns& channels)
{
    // Drawing counts as use, so a caller that keeps the pointer and renders it regularly keeps the
    // entry from being collected.
    Touch();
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

// The size check comes before the cast because converting NaN or a float beyond the int range is
// undefined. NaN fails the comparison and so gives 0.
int TextMeshGenerator2::LineHeight() const
{
    const Font* font = m_Font.Resolve();
    const float height = font != nullptr ? RoundHalfUp(font->GetLineSpacingForSize(m_FontSize)) : 0.0f;
    // A damaged font's spacing (NaN, beyond a pixel count) gives flat lines.
    return std::fabs(height) < 1.0e7f ? int(height) : 0;
}

// Both ends are inclusive, and last < first moves nothing. Vertices and carets shift together so
// that a caret stays with its glyph.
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

// Lines are laid out from x = 0 and then shifted relative to the anchor point. The right column
// ends the line at 0. The centre column shifts by a whole number: width 10 gives floor(-4.5) = -5.
// GetTextOffset later adds the matching edge or centre of the rectangle.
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
    // The extra quad and caret belong to the end of the text, so a text of n characters has n + 1
    // caret positions.
    int quads = n + 1;
    // Indices are 16-bit. 16382 characters need 16383 * 4 = 65532 vertices and fit; one more needs
    // 65536 and the text is cut.
    if (quads * 4 > 65535)
    {
        n = kMaxLaidOutLength;
        quads = n + 1;
    }

    if (m_Mesh == nullptr)
        m_Mesh = CreateHiddenTextMesh();
    else
        m_Mesh->Clear();
    // Returning here, as with an unresolved font above, leaves a fresh entry without caret
    // positions, which the caret queries allow for.
    if (m_Mesh == nullptr)
        return;

    std::vector<Vector3f> positions(size_t(quads) * 4);
    std::vector<Vector2f> uvs(size_t(quads) * 4);
    m_CursorPositions.assign(size_t(quads), Vector2f(0.0f, 0.0f));
    UInt16 stackIndices[kStackIndexCount];
    std::vector<UInt16> heapIndices;
    UInt16* indices = stackIndices;
    // Sized by n and not by quads, as the end of the text draws nothing. 166 characters need 996
    // indices and stay on the stack; 167 need 1002 and go to the heap.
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
    // lineWidth runs to the line's last glyph or tab stop. Spaces wait in pendingWhitespace and
    // are added with the next glyph, so trailing spaces don't affect alignment.
    float lineWidth = 0.0f, widest = 0.0f;
    float pendingWhitespace = 0.0f, wordWidth = 0.0f;
    float whitespaceStart = 0.0f, wordStart = 0.0f;
    // breakPoint is the first character of the current word, where a wrap would split. While it
    // equals lineStart the line has no earlier place to break.
    int lineStart = 0, breakPoint = 0;
    int indexCount = 0;
    // Runs one step past the text and treats the end as a line feed, so the last line is aligned
    // and measured by the same branch as the others.
    for (int i = 0; i <= n; ++i)
    {
        const int base = i * 4;
        m_CursorPositions[i] = Vector2f(x, y);
        const UInt16 c = i < n ? text[i] : UInt16('\n');
        if (c == '\n')
        {
            PutPenVertices(positions, base, x, y);
            y += h;
            // wordStart and wordWidth may keep the old line's values here. With breakPoint equal
            // to lineStart, either a space or tab or the long-word branch resets them before a
            // wrap reads them.
            breakPoint = i + 1;
            AlignLine(lineWidth, lineStart, i, positions);
            widest = std::max(widest, lineWidth);
            lineWidth = 0.0f;
            x = 0.0f;
            pendingWhitespace = 0.0f;
            lineStart = i + 1;
            continue;
        }
        // Spaces don't trigger a wrap: they may run past the wrap width, and the next glyph that
        // doesn't fit breaks the line.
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
            // With a stop at 112 and a wrap width of 100, the line is closed before the tab, and
            // the pen continues one tab size into the next line.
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
                // The stop already covers any spaces before the tab, so it replaces the line
                // width, and the pending spaces are cleared below.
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
        // Lines advance towards larger y while glyph rectangles point the other way, hence the
        // subtraction. Pen y 20 with vert.y -3 and height 10 gives edges at 23 and 13.
        positions[base + 0] = Vector3f(x + vert.x, y - vert.y, 0.0f);
        positions[base + 1] = Vector3f(x + vert.x + vert.width, y - vert.y, 0.0f);
        positions[base + 2] = Vector3f(x + vert.x + vert.width, y - (vert.y + vert.height), 0.0f);
        positions[base + 3] = Vector3f(x + vert.x, y - (vert.y + vert.height), 0.0f);
        WriteGlyphUVs(&uvs[base], glyph.uv, glyph.flipped);
        WriteGlyphIndices(indices + indexCount, UInt16(base));

        // Example with 10-wide characters, wrap width 50 and "ab cde": e starts at 50 and would
        // end at 60. The first line is aligned with width 20, and c, d and e move left by 30 to 0,
        // 10 and 20 on the next line. The pen goes from 50 to 20 before e's advance is added.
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
            // The range includes glyph i, whose quad was already written at its old place on the
            // line being closed.
            OffsetRange(-wordStart, h, breakPoint, i, positions);
            y += h;
            x -= wordStart;
            // The finished line is as wide as it was aligned: up to its last word.
            widest = std::max(widest, whitespaceStart);
            lineStart = breakPoint;
            wordStart = 0.0f;
            // The width of the moved word without this glyph, whose advance is added below.
            lineWidth = wordWidth;
            pendingWhitespace = 0.0f;
        }
        x += advance;
        lineWidth += pendingWhitespace + advance;
        wordWidth += advance;
        pendingWhitespace = 0.0f;
        // Advances for drawn glyphs alone, so the indices stay packed while the vertices keep one
        // quad per character.
        indexCount += 6;
    }

    const int column = GetValidAnchor() % 3;
    const float width = RoundHalfUp(widest);
    m_BlockRect.y = 0.0f;
    // The end of the text adds a line height too, so an empty text is one line high and "a\nb" is
    // two.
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
    // An anchor is row * 3 + column. Anchor 5 is the middle row and right column: for a rectangle
    // at (10, 20) sized 100 by 40 and a block 16 high, the offset is (110, 32).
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
    // Index n is valid and means the caret after the last character; anything outside the range
    // goes to the nearer end.
    const int clamped = std::min(std::max(index, 0), last);
    const Vector2f offset = GetTextOffset(rect);
    return Vector2f(m_CursorPositions[clamped].x + offset.x, m_CursorPositions[clamped].y + offset.y);
}

// Returns -1 when the point lies after this caret, 1 when before it and 0 on a hit, which steers
// the binary search. The line is decided first: a caret covers y from c.y up to, but not
// including, c.y + h.
int TextMeshGenerator2::CompareCursorToPosition(int index, const Vector2f& p, float h) const
{
    const Vector2f& c = m_CursorPositions[index];
    if (p.y - h >= c.y)
        return -1;
    if (p.y < c.y)
        return 1;
    const int last = int(m_CursorPositions.size()) - 1;
    const Vector2f& next = m_CursorPositions[index < last ? index + 1 : index];
    // A caret owns the span between the midpoints to its neighbours: with carets at 0, 10 and 20,
    // the middle one takes 5 to 15. A neighbour on another line is replaced by a far x, so line
    // ends catch points well outside the text.
    const float nextX = next.y == c.y ? next.x : 10000.0f;
    if ((nextX + c.x) * 0.5f < p.x)
        return -1;
    const Vector2f& previous = m_CursorPositions[index > 0 ? index - 1 : 0];
    const float previousX = previous.y == c.y ? previous.x : -10000.0f;
    return p.x < (previousX + c.x) * 0.5f ? 1 : 0;
}

// The inverse of GetCursorPosition: it removes the same offset, then searches the carets, relying
// on their reading order of line by line and left to right.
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
    // Without a hit, hi is the last caret before the point. A point below the text gives the final
    // caret; one above it, or an entry without carets, leaves hi at -1 and gives 0.
    return std::max(hi, 0);
}
