using KestromEngine;

// The layout of a sprite text as plain code over a font and buffers: one
// quad per character of the shown text (line feeds included, each a slot of
// its own), placed with the font's advances and kernings at the anchor and
// alignment, clipped against a local rectangle, and the block's corners and
// width that the queries and the controls read. SpriteText sets the settings
// before each layout and uploads the buffers to its mesh.
//
// Slot i owns vertices 4i..4i+3 (top-left, bottom-left, bottom-right,
// top-right) and triangle entries 6i..6i+5, clockwise with y up. A slot that
// shows nothing has its four vertices at the zero vector. The buffers are only
// ever replaced by larger ones: a shorter text zeroes the slots it leaves.
public sealed class SpriteTextLayout
{
    // Settings, the text's.
    public BitmapFont font;
    public float worldUnitsPerTexel;
    // Texture size in pixels times worldUnitsPerTexel: a UV extent to a world extent.
    public Vector2 uvToWorld;
    public float characterSize = 1f;
    public float lineSpan;
    public float offsetZ;
    public SpriteText.KindA anchor;
    public SpriteText.KindB alignment;
    public Color color = Color.white;
    public Color[] charColors = new Color[0];
    public bool clipped;
    // Left x, bottom y, width, height in the text's local space.
    public Rect localClipRect;

    // Buffers.
    public Vector3[] vertices;
    public Vector2[] uvs;
    public Color[] vertexColors;
    public int[] triangles;
    public int capacity;

    // Results.
    public Vector3 topLeft;
    public Vector3 bottomRight;
    public Vector3 unclippedTopLeft;
    public Vector3 unclippedBottomRight;
    public float totalWidth;

    // The shown text split at line feeds: the first lineCount entries.
    public string[] lines = new string[0];
    public int lineCount;
    float[] m_LineWidths = new float[0];

    // ---- Lines and buffers -------------------------------------------------------------

    // Reuses the array of lines; only the line strings are new.
    public void SplitLines(string shown)
    {
        lineCount = 0;
        int start = 0;
        for (int i = 0; i <= shown.Length; ++i)
        {
            if (i < shown.Length && shown[i] != '\n')
                continue;
            if (lineCount == lines.Length)
            {
                string[] grown = new string[lines.Length * 2 + 1];
                lines.CopyTo(grown, 0);
                lines = grown;
            }
            lines[lineCount++] = shown.Substring(start, i - start);
            start = i + 1;
        }
    }

    // New buffers for characterCount slots, the triangles written once.
    public void EnlargeMesh(int characterCount)
    {
        vertices = new Vector3[4 * characterCount];
        uvs = new Vector2[4 * characterCount];
        vertexColors = new Color[4 * characterCount];
        triangles = new int[6 * characterCount];
        for (int i = 0; i < characterCount; ++i)
        {
            int v = 4 * i, t = 6 * i;
            triangles[t] = v;
            triangles[t + 1] = v + 3;
            triangles[t + 2] = v + 1;
            triangles[t + 3] = v + 3;
            triangles[t + 4] = v + 2;
            triangles[t + 5] = v + 1;
        }
        capacity = characterCount;
    }

    public void ClearMesh()
    {
        if (vertices == null)
            EnlargeMesh(0);
        for (int i = 0; i < vertices.Length; ++i)
        {
            vertices[i] = Vector3.zero;
            vertexColors[i] = color;
        }
        topLeft = bottomRight = unclippedTopLeft = unclippedBottomRight = Vector3.zero;
    }

    // After a layout: keeps the laid-out corners and pulls the others in to the clip.
    public void ClipCorners()
    {
        unclippedTopLeft = topLeft;
        unclippedBottomRight = bottomRight;
        if (!clipped)
            return;
        Rect clip = localClipRect;
        topLeft.x = Mathf.Max(topLeft.x, clip.x);
        topLeft.y = Mathf.Min(topLeft.y, clip.y + clip.height);
        bottomRight.x = Mathf.Min(bottomRight.x, clip.x + clip.width);
        bottomRight.y = Mathf.Max(bottomRight.y, clip.y);
    }

    // ---- Placing -------------------------------------------------------------------------

    // The whole text: lines split again when resplit (or never split yet),
    // placed, and the corners pulled in to the clip.
    public void LayoutText(string shown, bool resplit)
    {
        if (resplit || lineCount == 0)
            SplitLines(shown);
        if (lineCount == 1)
            LayoutSingleLine(shown);
        else
            LayoutMultiLine(lines, lineCount);
        ClipCorners();
    }

    // ---- Anchors -------------------------------------------------------------------------

    // Where the block's top-left corner lies for the anchor.
    public Vector3 GetAnchorOffset(float height, float width)
    {
        float x = 0f, y = 0f;
        switch (anchor)
        {
        case SpriteText.KindA.UpperCenter: x = -width / 2f; break;
        case SpriteText.KindA.UpperRight: x = -width; break;
        case SpriteText.KindA.MiddleLeft: y = height / 2f; break;
        case SpriteText.KindA.MiddleCenter: x = -width / 2f; y = height / 2f; break;
        case SpriteText.KindA.MiddleRight: x = -width; y = height / 2f; break;
        case SpriteText.KindA.LowerLeft: y = height; break;
        case SpriteText.KindA.LowerCenter: x = -width / 2f; y = height; break;
        case SpriteText.KindA.LowerRight: x = -width; y = height; break;
        }
        return new Vector3(x, y, offsetZ);
    }

    // One line: the font's nominal size high, alignment plays no part.
    public void LayoutSingleLine(string shown)
    {
        float s = worldUnitsPerTexel;
        float h = font.pixelSize * s;
        float w = font.GetWidth(shown) * s;
        totalWidth = w;
        Vector3 start = GetAnchorOffset(h, w);
        topLeft = start;
        bottomRight = new Vector3(start.x + w, start.y - h, 0f);
        LayoutLine(start, shown, 0);
        for (int i = shown.Length; i < capacity; ++i)
            ZeroQuad(i);
    }

    public void LayoutMultiLine(string[] shownLines, int count)
    {
        float s = worldUnitsPerTexel;
        if (m_LineWidths.Length < count)
            m_LineWidths = new float[count];
        float widest = 0f;
        for (int k = 0; k < count; ++k)
        {
            m_LineWidths[k] = font.GetWidth(shownLines[k]) * s;
            widest = Mathf.Max(widest, m_LineWidths[k]);
        }
        totalWidth = widest;
        float height = BlockHeight(count);
        Vector3 start = GetAnchorOffset(height, widest);
        topLeft = start;
        bottomRight = new Vector3(start.x + widest, start.y - height, offsetZ);
        int slot = 0;
        bool aligned = alignment == SpriteText.KindB.Left || alignment == SpriteText.KindB.Center ||
                       alignment == SpriteText.KindB.Right;
        for (int k = 0; aligned && k < count; ++k)
        {
            Vector3 lineStart = start;
            lineStart.x += AlignmentShift(widest, m_LineWidths[k]);
            LayoutLine(lineStart, shownLines[k], slot);
            slot += shownLines[k].Length + 1;
            ZeroQuad(slot - 1);
            start.y -= lineSpan;
        }
        for (int i = slot; i < capacity; ++i)
            ZeroQuad(i);
    }

    // The lines' nominal height plus the gaps between them.
    public float BlockHeight(int lineTotal)
    {
        return characterSize * lineTotal + (lineSpan - characterSize) * (lineTotal - 1);
    }

    float AlignmentShift(float blockWidth, float lineWidth)
    {
        if (alignment == SpriteText.KindB.Center)
            return (blockWidth - lineWidth) / 2f;
        if (alignment == SpriteText.KindB.Right)
            return blockWidth - lineWidth;
        return 0f;
    }

    public void LayoutLine(Vector3 pen, string line, int firstSlot)
    {
        if (line.Length == 0)
            return;
        float s = worldUnitsPerTexel;
        BitmapFontChar glyph = font.GetChar(line[0]);
        BuildCharacter(firstSlot, pen + new Vector3(glyph.offset.x * s, glyph.offset.y * s, 0f), glyph);
        for (int i = 1; i < line.Length; ++i)
        {
            pen.x += glyph.xAdvance * s;
            glyph = font.GetChar(line[i]);
            pen.x += glyph.GetKerning(line[i - 1]) * s;
            BuildCharacter(firstSlot + i, pen + new Vector3(glyph.offset.x * s, glyph.offset.y * s, 0f), glyph);
        }
    }

    // One glyph quad at q (its top-left corner), clipped horizontally first;
    // a glyph over both side edges is cut at the left one only, over both
    // top and bottom at the top only.
    public void BuildCharacter(int slot, Vector3 q, BitmapFontChar glyph)
    {
        int v = 4 * slot;
        if (vertices == null || v + 3 >= vertices.Length)
            return;
        Rect r = glyph.uvRect;
        Vector3 a = q;
        Vector3 b = new Vector3(q.x, q.y - r.height * uvToWorld.y, q.z);
        Vector3 c = new Vector3(b.x + r.width * uvToWorld.x, b.y, b.z);
        Vector3 d = new Vector3(c.x, a.y, c.z);
        Vector2 ua = new Vector2(r.x, r.y + r.height), ub = new Vector2(r.x, r.y);
        Vector2 uc = new Vector2(r.x + r.width, r.y), ud = new Vector2(r.x + r.width, r.y + r.height);
        Color tint = slot < charColors.Length ? charColors[slot] : color;
        vertexColors[v] = vertexColors[v + 1] = vertexColors[v + 2] = vertexColors[v + 3] = tint;
        if (clipped)
            ClipQuad(ref a, ref b, ref c, ref d, ref ua, ref ub, ref uc, ref ud);
        vertices[v] = a;
        vertices[v + 1] = b;
        vertices[v + 2] = c;
        vertices[v + 3] = d;
        uvs[v] = ua;
        uvs[v + 1] = ub;
        uvs[v + 2] = uc;
        uvs[v + 3] = ud;
    }

    void ClipQuad(ref Vector3 a, ref Vector3 b, ref Vector3 c, ref Vector3 d, ref Vector2 ua, ref Vector2 ub,
                  ref Vector2 uc, ref Vector2 ud)
    {
        float left = localClipRect.x, right = localClipRect.x + localClipRect.width;
        float bottom = localClipRect.y, top = localClipRect.y + localClipRect.height;
        if (a.x < left)
        {
            if (c.x < left)
            {
                a.x = b.x = c.x;
                return;
            }
            float f = (left - a.x) / (c.x - a.x);
            a.x = b.x = left;
            ua.x = ub.x = Mathf.Lerp(ua.x, uc.x, f);
        }
        else if (c.x > right)
        {
            if (a.x > right)
            {
                c.x = d.x = a.x;
                return;
            }
            float f = (right - a.x) / (c.x - a.x);
            c.x = d.x = right;
            uc.x = ud.x = Mathf.Lerp(ua.x, uc.x, f);
        }
        if (a.y > top)
        {
            if (c.y > top)
            {
                a.y = d.y = c.y;
                return;
            }
            float f = (a.y - top) / (a.y - b.y);
            a.y = d.y = top;
            ua.y = ud.y = Mathf.Lerp(ua.y, ub.y, f);
        }
        else if (c.y < bottom)
        {
            if (a.y < bottom)
            {
                b.y = c.y = a.y;
                return;
            }
            float f = (a.y - bottom) / (a.y - b.y);
            b.y = c.y = bottom;
            ub.y = uc.y = Mathf.Lerp(ua.y, ub.y, f);
        }
    }

    // A slot beyond the buffers is ignored.
    public void ZeroQuad(int slot)
    {
        int v = 4 * slot;
        if (vertices == null || slot < 0 || v + 3 >= vertices.Length)
            return;
        vertices[v] = vertices[v + 1] = vertices[v + 2] = vertices[v + 3] = Vector3.zero;
    }

    // ---- Caret ---------------------------------------------------------------------------

    // The baseline's y of line m (from 1) of n.
    public float GetLineBaseline(int lineTotal, int line)
    {
        float b = font.baseHeight * worldUnitsPerTexel;
        float upper = -line * lineSpan + (lineSpan - b);
        switch (anchor)
        {
        case SpriteText.KindA.UpperLeft:
        case SpriteText.KindA.UpperCenter:
        case SpriteText.KindA.UpperRight: return upper;
        case SpriteText.KindA.MiddleLeft:
        case SpriteText.KindA.MiddleCenter:
        case SpriteText.KindA.MiddleRight: return upper + BlockHeight(lineTotal) / 2f;
        case SpriteText.KindA.LowerLeft:
        case SpriteText.KindA.LowerCenter:
        case SpriteText.KindA.LowerRight: return upper + BlockHeight(lineTotal);
        }
        return 0f;
    }

    // The local point of a caret before the character at position of the
    // text as last built, on its line's baseline.
    public Vector3 GetCaretLocalPosition(string built, int position)
    {
        float s = worldUnitsPerTexel;
        if (string.IsNullOrEmpty(built))
        {
            float b = font.baseHeight * s;
            Vector3 origin = GetAnchorOffset(b, 0f);
            origin.y -= b;
            return origin;
        }
        int end = position < built.Length ? 1 : 0;
        int line, lineStart, lineEnd;
        int lineTotal = SpriteTextProcessor.GetLineInfo(built, position, out line, out lineStart, out lineEnd);
        if (position > built.Length - 1)
            position = built.Length - 1;
        if (position < lineStart)
            lineTotal = SpriteTextProcessor.GetLineInfo(built, position - 1, out line, out lineStart, out lineEnd);
        float x = s * font.GetWidth(built, lineStart, position - end);
        float blockWidth = totalWidth, lineWidth = s * font.GetWidth(built, lineStart, lineEnd);
        int column = (int)anchor % 3;
        if ((int)anchor >= 0 && (int)anchor <= 8)
            x -= column == 1 ? blockWidth / 2f : column == 2 ? blockWidth : 0f;
        x += AlignmentShift(blockWidth, lineWidth);
        return new Vector3(x, GetLineBaseline(lineTotal, line), offsetZ);
    }
}
