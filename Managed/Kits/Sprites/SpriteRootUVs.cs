using KestromEngine;

// Which part of the texture a sprite shows: the frame's UV rectangle (F),
// a pixel inset cut from its sides, partial fill and clipping. Fill and
// clipping move the corners (SpriteRoot.CalcEdges) and trim F by the same
// fractions, so the visible part of the texture is not stretched; a filled
// or clipped sprite shows F without the inset.
public abstract partial class SpriteRoot
{
    public void SetFrameInfo(SPRITE_FRAME frame)
    {
        frameInfo = frame;
        uvRect = frame.uvs;
        RefreshPixelDimensions();
        if (autoResize || pixelPerfect)
            CalcSize();
    }

    public void SetUVs(Rect uvs)
    {
        frameInfo.uvs = uvs;
        uvRect = uvs;
        RefreshPixelDimensions();
        if (autoResize || pixelPerfect)
            CalcSize();
    }

    // Pixel coordinates count rows from the top, so a rectangle of positive
    // pixel height gets a negative UV height; pixel-perfect sizing then gives
    // a negative height, which the anchor table turns back upright.
    public void SetUVsFromPixelCoords(Rect pixels)
    {
        sizeRatio = PixelCoordToUV((int)pixels.x, (int)pixels.y);
        uvRect.x = sizeRatio.x;
        uvRect.y = sizeRatio.y;
        sizeRatio = PixelCoordToUV((int)(pixels.x + pixels.width), (int)(pixels.y + pixels.height));
        uvRect.width = sizeRatio.x - uvRect.x;
        uvRect.height = sizeRatio.y - uvRect.y;
        frameInfo.uvs = uvRect;
        RefreshPixelDimensions();
        if (autoResize || pixelPerfect)
            CalcSize();
    }

    public Rect GetUVs()
    {
        return uvRect;
    }

    // Insets the current uvRect: callers reset it from the frame first.
    public void SetPixelDimensions(Vector2 pixels)
    {
        pixelDimensions = pixels;
        uvDimensions = PixelSizeToUV(pixels);
        uvRect = SpriteGeometry.Inset(uvRect, uvDimensions);
        ApplyUVs();
    }

    public void SetPixelDimensions(float x, float y)
    {
        SetPixelDimensions(new Vector2(x, y));
    }

    public void RefreshPixelDimensions()
    {
        SetPixelDimensions(pixelDimensions);
    }

    public Vector2 PixelSizeToUV(Vector2 pixels)
    {
        return SpriteGeometry.PixelSizeToUV(textureSize, pixels);
    }

    public Vector2 PixelSizeToUV(int x, int y)
    {
        return PixelSizeToUV(new Vector2(x, y));
    }

    public Vector2 PixelCoordToUV(Vector2 pixel)
    {
        return SpriteGeometry.PixelCoordToUV(textureSize, pixel);
    }

    public Vector2 PixelCoordToUV(int x, int y)
    {
        return PixelCoordToUV(new Vector2(x, y));
    }

    // After a fill setter: fill stays on while any fraction is below 1.
    void ApplyFill()
    {
        if (fillTopLeft.x < 1f || fillTopLeft.y < 1f || fillBottomRight.x < 1f || fillBottomRight.y < 1f)
        {
            filled = true;
            ApplyUVs();
            CalcSize();
        }
        else
            ResetFill();
    }
}
