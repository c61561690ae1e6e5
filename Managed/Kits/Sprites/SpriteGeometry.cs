using KestromEngine;

// The sprite quad's geometry and texture mapping as plain steps over values,
// so that they run and are tested without the engine. SpriteRoot keeps the
// state and calls them in the order its size and UV updates need.
//
// Corners: topLeft and bottomRight hold the quad's x and y relative to the
// sprite's offset; quads are written top-left, bottom-left, bottom-right,
// top-right. UVs: (0, 0) is the texture's bottom-left.
internal static class SpriteGeometry
{
    // ---- Corners ----------------------------------------------------------------

    // The corners of a w x h quad around the anchor; an anchor outside the
    // table leaves both corners as they were.
    public static void AnchorCorners(SpriteRoot.AnchorPosition anchor, float w, float h, Vector2 scaleFactor,
                                     Vector2 topLeftOffset, Vector2 bottomRightOffset, ref Vector3 topLeft,
                                     ref Vector3 bottomRight)
    {
        float left, top, right, bottom;
        switch (anchor)
        {
        case SpriteRoot.AnchorPosition.UpperLeft: left = 0f; top = 0f; right = w; bottom = -h; break;
        case SpriteRoot.AnchorPosition.UpperCenter: left = -w / 2f; top = 0f; right = w / 2f; bottom = -h; break;
        case SpriteRoot.AnchorPosition.UpperRight: left = -w; top = 0f; right = 0f; bottom = -h; break;
        case SpriteRoot.AnchorPosition.MiddleLeft: left = 0f; top = h / 2f; right = w; bottom = -h / 2f; break;
        case SpriteRoot.AnchorPosition.MiddleCenter: left = -w / 2f; top = h / 2f; right = w / 2f; bottom = -h / 2f; break;
        case SpriteRoot.AnchorPosition.MiddleRight: left = -w; top = h / 2f; right = 0f; bottom = -h / 2f; break;
        case SpriteRoot.AnchorPosition.LowerLeft: left = 0f; top = h; right = w; bottom = 0f; break;
        case SpriteRoot.AnchorPosition.LowerCenter: left = -w / 2f; top = h; right = w / 2f; bottom = 0f; break;
        case SpriteRoot.AnchorPosition.LowerRight: left = -w; top = h; right = 0f; bottom = 0f; break;
        case SpriteRoot.AnchorPosition.TextureOffset:
            left = (w * scaleFactor.x) * topLeftOffset.x;
            top = (h * scaleFactor.y) * topLeftOffset.y;
            right = (w * scaleFactor.x) * bottomRightOffset.x;
            bottom = (h * scaleFactor.y) * bottomRightOffset.y;
            break;
        default: return;
        }
        topLeft.x = left;
        topLeft.y = top;
        bottomRight.x = right;
        bottomRight.y = bottom;
    }

    // Partial fill: each edge moves toward the opposite one, keeping its
    // fraction; each line reads what the line before it left.
    public static void Fill(ref Vector3 topLeft, ref Vector3 bottomRight, Vector2 fillTopLeft, Vector2 fillBottomRight)
    {
        topLeft.x = bottomRight.x - (bottomRight.x - topLeft.x) * fillTopLeft.x;
        topLeft.y = bottomRight.y - (bottomRight.y - topLeft.y) * fillTopLeft.y;
        bottomRight.x = topLeft.x - (topLeft.x - bottomRight.x) * fillBottomRight.x;
        bottomRight.y = topLeft.y - (topLeft.y - bottomRight.y) * fillBottomRight.y;
    }

    // Clips the corners to clip (in the corners' coordinates) and sets the
    // visible fraction left at each edge, measured from the opposite edge,
    // which is what the UV rebuild trims the frame by. A degenerate quad is
    // left alone, which keeps the divisions finite; NaN edges compare false
    // and clip nothing. A quad wholly outside collapses onto the clip edge.
    public static void Clip(ref Vector3 topLeft, ref Vector3 bottomRight, Rect clip, ref float clipLeft,
                            ref float clipRight, ref float clipTop, ref float clipBottom)
    {
        float l0 = topLeft.x, t0 = topLeft.y, r0 = bottomRight.x, b0 = bottomRight.y;
        if (r0 - l0 == 0f || t0 - b0 == 0f)
            return;

        if (topLeft.x < clip.x)
        {
            clipLeft = 1f - (clip.x - l0) / (r0 - l0);
            topLeft.x = Mathf.Clamp(clip.x, l0, r0);
            if (clipLeft <= 0f)
                topLeft.x = bottomRight.x = clip.x;
        }
        else
            clipLeft = 1f;

        float right = clip.x + clip.width;
        if (right < bottomRight.x)
        {
            clipRight = (right - l0) / (r0 - l0);
            bottomRight.x = Mathf.Clamp(right, l0, r0);
            if (clipRight <= 0f)
                topLeft.x = bottomRight.x = right;
        }
        else
            clipRight = 1f;

        float top = clip.y + clip.height;
        if (top < topLeft.y)
        {
            clipTop = (top - b0) / (t0 - b0);
            topLeft.y = Mathf.Clamp(top, b0, t0);
            if (clipTop <= 0f)
                topLeft.y = bottomRight.y = top;
        }
        else
            clipTop = 1f;

        if (clip.y > bottomRight.y)
        {
            clipBottom = 1f - (clip.y - b0) / (t0 - b0);
            bottomRight.y = Mathf.Clamp(clip.y, b0, t0);
            if (clipBottom <= 0f)
                topLeft.y = bottomRight.y = clip.y;
        }
        else
            clipBottom = 1f;
    }

    // The quad's triangles are fixed, so a counter-clockwise sprite is made by
    // mirroring its corners in x.
    public static void ApplyWinding(SpriteRoot.WindingOrder winding, ref Vector3 topLeft, ref Vector3 bottomRight)
    {
        if (winding != SpriteRoot.WindingOrder.CounterClockwise)
            return;
        topLeft.x = -topLeft.x;
        bottomRight.x = -bottomRight.x;
    }

    // Writes the four vertices on the plane; false, and nothing written, for
    // a plane outside the three.
    public static bool WriteQuad(Vector3[] vertices, SpriteRoot.SpritePlane plane, Vector3 offset, Vector3 topLeft,
                                 Vector3 bottomRight)
    {
        float l = topLeft.x, t = topLeft.y, r = bottomRight.x, b = bottomRight.y;
        switch (plane)
        {
        case SpriteRoot.SpritePlane.XY:
            vertices[0] = new Vector3(offset.x + l, offset.y + t, offset.z);
            vertices[1] = new Vector3(offset.x + l, offset.y + b, offset.z);
            vertices[2] = new Vector3(offset.x + r, offset.y + b, offset.z);
            vertices[3] = new Vector3(offset.x + r, offset.y + t, offset.z);
            return true;
        case SpriteRoot.SpritePlane.XZ:
            vertices[0] = new Vector3(offset.x + l, offset.y, offset.z + t);
            vertices[1] = new Vector3(offset.x + l, offset.y, offset.z + b);
            vertices[2] = new Vector3(offset.x + r, offset.y, offset.z + b);
            vertices[3] = new Vector3(offset.x + r, offset.y, offset.z + t);
            return true;
        case SpriteRoot.SpritePlane.ZY:
            vertices[0] = new Vector3(offset.x, offset.y + t, offset.z + l);
            vertices[1] = new Vector3(offset.x, offset.y + b, offset.z + l);
            vertices[2] = new Vector3(offset.x, offset.y + b, offset.z + r);
            vertices[3] = new Vector3(offset.x, offset.y + t, offset.z + r);
            return true;
        default: return false;
        }
    }

    // The centre of a written quad from its vertices 0 (a) and 2 (c); the
    // axis off the plane comes from the offset. Planes outside the three
    // count as XY.
    public static Vector3 CenterPoint(SpriteRoot.SpritePlane plane, Vector3 a, Vector3 c, Vector3 offset)
    {
        switch (plane)
        {
        case SpriteRoot.SpritePlane.XZ:
            return new Vector3(a.x + 0.5f * (c.x - a.x), offset.y, a.z - 0.5f * (a.z - c.z));
        case SpriteRoot.SpritePlane.ZY:
            return new Vector3(offset.x, a.y - 0.5f * (a.y - c.y), a.z - 0.5f * (a.z - c.z));
        default:
            return new Vector3(a.x + 0.5f * (c.x - a.x), a.y - 0.5f * (a.y - c.y), offset.z);
        }
    }

    // ---- Texture coordinates ----------------------------------------------------

    // The frame f trimmed by the fill and clip fractions, so that the shown
    // part of the texture is not stretched.
    // Along each axis the fill keeps a span of the frame and the clip keeps
    // a share of that span (its fractions are of the filled quad, not of
    // the whole): scaling the fill and the clip apart would show another
    // part of the texture, or a mirrored one, when both act.
    public static Rect FilledUVs(Rect f, Vector2 fillTopLeft, Vector2 fillBottomRight, float clipLeft, float clipRight,
                                 float clipTop, float clipBottom)
    {
        float spanLeft = 1f - fillTopLeft.x;
        float spanWidth = fillTopLeft.x * fillBottomRight.x;
        float spanBottom = fillTopLeft.y * (1f - fillBottomRight.y);
        float spanHeight = fillTopLeft.y * fillBottomRight.y;
        float left = spanLeft + (1f - Mathf.Clamp01(clipLeft)) * spanWidth;
        float right = spanLeft + Mathf.Clamp01(clipRight) * spanWidth;
        float bottom = spanBottom + (1f - Mathf.Clamp01(clipBottom)) * spanHeight;
        float top = spanBottom + Mathf.Clamp01(clipTop) * spanHeight;
        return new Rect(f.x + f.width * left, f.y + f.height * bottom, f.width * (right - left),
                        f.height * (top - bottom));
    }

    // The frame f trimmed by the clip fractions alone.
    public static Rect ClippedUVs(Rect f, float clipLeft, float clipRight, float clipTop, float clipBottom)
    {
        float x = Mathf.Lerp(f.x + f.width, f.x, clipLeft);
        float y = Mathf.Lerp(f.y + f.height, f.y, clipBottom);
        return new Rect(x, y, Mathf.Lerp(f.x, f.x + f.width, clipRight) - x,
                        Mathf.Lerp(f.y, f.y + f.height, clipTop) - y);
    }

    public static void WriteUVs(Vector2[] uvs, Rect r)
    {
        uvs[0] = new Vector2(r.x, r.y + r.height);
        uvs[1] = new Vector2(r.x, r.y);
        uvs[2] = new Vector2(r.x + r.width, r.y);
        uvs[3] = new Vector2(r.x + r.width, r.y + r.height);
    }

    // r with inset cut from every side.
    public static Rect Inset(Rect r, Vector2 inset)
    {
        return new Rect(r.x + inset.x, r.y + inset.y, r.width - 2f * inset.x, r.height - 2f * inset.y);
    }

    // ---- Pixel conversions ------------------------------------------------------
    // Both answer (0, 0) while the texture size is unknown.

    // A size in texture pixels as a size in UV units.
    public static Vector2 PixelSizeToUV(Vector2 textureSize, Vector2 pixels)
    {
        if (textureSize.x == 0f || textureSize.y == 0f)
            return Vector2.zero;
        return new Vector2(pixels.x / textureSize.x, pixels.y / textureSize.y);
    }

    // A pixel position, rows counted down from the top, as a UV position:
    // pixel (0, 0) is (0, 1), the last pixel (W - 1, H - 1) is (1, 0).
    public static Vector2 PixelCoordToUV(Vector2 textureSize, Vector2 pixel)
    {
        if (textureSize.x == 0f || textureSize.y == 0f)
            return Vector2.zero;
        return new Vector2(pixel.x / (textureSize.x - 1f), 1f - pixel.y / (textureSize.y - 1f));
    }
}
