using KestromEngine;

// The sprite text's rebuild and its queries: the layout over the current
// settings, the upload into the text's own mesh and the word to the owning
// control; corners, lines and the caret.
public partial class SpriteText
{
    static readonly Vector3[] s_NoVertices = new Vector3[0];
    // One mesh holds at most 65535 vertices, four a character slot.
    public const int kMostCharacters = 65535 / 4;

    // The rebuild every change ends with. The buffers are replaced only when
    // the text outgrows them, and only then are normals recalculated: the
    // quads always face the same way.
    public void UpdateMesh()
    {
        if (font == null)
            return;
        PrepareLayout();
        string shown = processing.displayText;
        bool replaced = false;
        if (shown.Length == 0)
            layout.ClearMesh();
        else if (shown.Length > kMostCharacters)
        {
            // Buffers grown past what a mesh holds fail this upload and,
            // never shrinking, every later one: the text is not shown.
            KitServices.LogError("Sprite text \"" + name + "\" has " + shown.Length + " characters, more than the " +
                                 kMostCharacters + " one mesh holds; it shows nothing.");
            layout.ClearMesh();
        }
        else
        {
            if (shown.Length > layout.capacity)
            {
                layout.EnlargeMesh(shown.Length);
                replaced = true;
            }
            if (clipped)
                layout.localClipRect = Rect3D.Multiply(clippingRect, transform.worldToLocalMatrix).GetRect();
            layout.LayoutText(shown, resplitLines);
        }
        resplitLines = false;
        lastBuiltText = shown;
        Upload(replaced);
        TellParentControl();
    }

    // The settings the layout reads, as they stand now.
    void PrepareLayout()
    {
        layout.font = font;
        layout.worldUnitsPerTexel = worldUnitsPerTexel;
        layout.uvToWorld = uvToWorld;
        layout.characterSize = characterSize;
        layout.lineSpan = lineSpan;
        layout.offsetZ = offsetZ;
        layout.anchor = anchor;
        layout.alignment = alignment;
        layout.color = color;
        layout.charColors = processing.charColors;
        layout.clipped = clipped;
    }

    void Upload(bool replaced)
    {
        if (mesh == null)
            return;
        mesh.Clear();
        mesh.vertices = layout.vertices;
        mesh.uv = layout.uvs;
        mesh.colors = layout.vertexColors;
        mesh.triangles = layout.triangles;
        if (replaced)
            mesh.RecalculateNormals();
        mesh.RecalculateBounds();
    }

    // A sprite control refits its collider when its label counts, then
    // measures its extent; any other control only refits.
    void TellParentControl()
    {
        SpriteControlBase spriteControl = parentControl as SpriteControlBase;
        if (spriteControl != null)
        {
            if (spriteControl.labelInCollider)
                spriteControl.UpdateCollider();
            spriteControl.MeasureOuterEdges();
            return;
        }
        UIControlBase control = parentControl as UIControlBase;
        if (control != null && control.labelInCollider)
            control.UpdateCollider();
    }

    public void EnlargeMesh()
    {
        layout.EnlargeMesh(processing.displayText.Length);
    }

    public void ClearMesh()
    {
        layout.color = color;
        layout.ClearMesh();
    }

    public Vector3 GetAnchorOffset(float height, float width)
    {
        PrepareLayout();
        return layout.GetAnchorOffset(height, width);
    }

    // ---- Corners ------------------------------------------------------------------------------

    // The laid-out block before clipping; starts the text first when its
    // start message has not run.
    public Vector3 GetTopLeft()
    {
        if (!started)
            Start();
        return layout.unclippedTopLeft;
    }

    public Vector3 GetBottomRight()
    {
        if (!started)
            Start();
        return layout.unclippedBottomRight;
    }

    public Vector3 TopLeft { get { return layout.topLeft; } }
    public Vector3 BottomRight { get { return layout.bottomRight; } }
    public float TotalWidth { get { return layout.totalWidth; } }

    public Vector3 GetCenterPoint()
    {
        Vector3 topLeft = layout.topLeft, bottomRight = layout.bottomRight;
        return new Vector3((topLeft.x + bottomRight.x) / 2f, (topLeft.y + bottomRight.y) / 2f, offsetZ);
    }

    public Vector3[] GetVertices()
    {
        return mesh != null ? mesh.vertices : s_NoVertices;
    }

    // ---- Lines and positions --------------------------------------------------------------------

    public int GetLineCount()
    {
        string shown = processing.displayText;
        int lines = 1;
        for (int i = 0; i < shown.Length; ++i)
        {
            if (shown[i] == '\n')
                ++lines;
        }
        return lines;
    }

    public int GetLineInfo(int position, out int line, out int lineStart, out int lineEnd)
    {
        return SpriteTextProcessor.GetLineInfo(processing.displayText, position, out line, out lineStart, out lineEnd);
    }

    public float GetLineBaseline(int lineTotal, int line)
    {
        if (font == null)
            return 0f;
        PrepareLayout();
        return layout.GetLineBaseline(lineTotal, line);
    }

    public int PlainIndexToDisplayIndex(int plainIndex)
    {
        return processing.PlainIndexToDisplayIndex(plainIndex);
    }

    // The world point of a caret before the character at position of the
    // text as last built.
    public Vector3 GetCaretPosition(int position)
    {
        if (font == null)
            return Vector3.zero;
        PrepareLayout();
        return transform.TransformPoint(layout.GetCaretLocalPosition(lastBuiltText, position));
    }

    // ---- Texture coordinates ----------------------------------------------------------------------

    public Vector2 PixelSizeToUV(float x, float y)
    {
        if (textureSize.x == 0f || textureSize.y == 0f)
            return Vector2.zero;
        return new Vector2(x / textureSize.x, y / textureSize.y);
    }

    public Vector2 PixelSizeToUV(int x, int y)
    {
        return PixelSizeToUV((float)x, (float)y);
    }

    public Vector2 PixelPointToUV(float x, float y)
    {
        if (textureSize.x == 0f || textureSize.y == 0f)
            return Vector2.zero;
        return new Vector2(x / (textureSize.x - 1f), 1f - y / (textureSize.y - 1f));
    }

    public Vector2 PixelPointToUV(int x, int y)
    {
        return PixelPointToUV((float)x, (float)y);
    }
}
