#pragma once
// TextMeshGenerator2: one string laid out for the immediate-mode GUI (font,
// anchor, wrap width, tab size, size, style) as a mesh of glyph quads plus
// the pen position before every character, kept in a global cache so that an
// unchanged label costs one lookup per frame. Entries idle for six frames
// are destroyed by GarbageCollect (once per frame from the player loop).
//
// GUI space: pixels, x right, y down, the block's top-left at (0, 0); lines
// are laid out around x = 0 by the anchor's column. Main thread only.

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
};
