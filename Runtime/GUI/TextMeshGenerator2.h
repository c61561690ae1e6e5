#pragma once
// TextMeshGenerator2: one string laid out for the immediate-mode GUI (font,
// anchor, wrap width, tab size, size, style) as a mesh of glyph quads plus
// the pen position before every character, kept in a global cache so that an
// unchanged label costs one lookup per frame. Entries idle for six frames
// are destroyed by GarbageCollect (once per frame from the player loop).
// A lookup is a hash of the key (all but the anchor) and the entries of that
// hash; entries are kept in the order they were last used too, so collecting
// reads only the idle ones at its front, and destroying one unlinks it
// without moving the others: a frame of many changed labels costs in
// proportion to them, not to the entries the cache holds.
//
// GUI space: pixels, x right, y down, the block's top-left at (0, 0); lines
// are laid out around x = 0 by the anchor's column. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/UTF16String.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class ChannelAssigns;
class Font;
class Mesh;

class TextMeshGenerator2
{
public:
    // Longest text laid out: four vertices per unit plus the end stay
    // addressable by 16-bit indexes.
    static const int kMaxLaidOutLength = 16382;
    // Entries not requested or drawn for this many frames are destroyed.
    static const int kIdleFramesBeforeCollection = 6;

    // The cached entry for the key, or a new one. No font means the built-in
    // one; null only when there is no font at all. Anchor 9 matches an entry
    // of any anchor.
    static TextMeshGenerator2* Get(const UTF16String& text, Font* font, int anchor, float wrapWidth, float tabSize,
                                   int size, int style);
    // Destroys every entry, last first.
    static void Flush();
    // Destroys the entries idle for six frames or more.
    static void GarbageCollect();
    static size_t GetCacheSize();

    // Draws the mesh with the applied pass; stamps the entry as used.
    void Render(const ChannelAssigns& channels);

    // Where the block's origin goes inside a rectangle.
    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndex(const Rectf& rect, const Vector2f& position) const;

    const Rectf& GetBlockRect() const { return m_BlockRect; }
    Mesh* GetMesh() const { return m_Mesh; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    int GetAnchor() const { return m_Anchor; }

    ~TextMeshGenerator2();

private:
    TextMeshGenerator2(const UTF16String& text, Font& font, int anchor, float wrapWidth, float tabSize, int size,
                       int style);
    TextMeshGenerator2(const TextMeshGenerator2&) = delete;
    TextMeshGenerator2& operator=(const TextMeshGenerator2&) = delete;

    void Generate();
    bool Matches(const UTF16String& text, int fontID, int anchor, float wrapWidth, float tabSize, int size,
                 int style) const;
    int GetValidAnchor() const;
    int LineHeight() const;
    // Moves a line (characters first..last, inclusive) by the anchor's column.
    void AlignLine(float width, int first, int last, std::vector<Vector3f>& positions);
    void OffsetRange(float dx, float dy, int first, int last, std::vector<Vector3f>& positions);
    int CompareCursorToPosition(int index, const Vector2f& position, float lineHeight) const;
    // The cache's index of the key's hash and the creation order.
    static size_t KeyHash(const UTF16String& text, int fontID, float wrapWidth, float tabSize, int size, int style);
    static void Insert(TextMeshGenerator2* entry, size_t keyHash);
    static void Destroy(TextMeshGenerator2* entry);
    // Stamps the entry as used this frame: to the back of the use order.
    void Touch();

    float m_WrapWidth;
    int m_Anchor;
    float m_TabSize;
    PPtr<Font> m_Font;
    int m_FontSize;
    int m_FontStyle;
    Rectf m_BlockRect;
    UTF16String m_Text;
    Mesh* m_Mesh = nullptr;
    std::vector<Vector2f> m_CursorPositions;
    int m_LastUsedFrame;
    // Cache bookkeeping: the key's hash, the place in creation order (an
    // earlier entry wins a lookup that several match: anchor 9 matches any).
    size_t m_KeyHash = 0;
    uint64_t m_Serial = 0;
    TextMeshGenerator2* m_Previous = nullptr;
    TextMeshGenerator2* m_Next = nullptr;
    TextMeshGenerator2* m_UsedBefore = nullptr;
    TextMeshGenerator2* m_UsedAfter = nullptr;
};
