using KestromEngine;

// A sprite whose still image is a rectangle of atlas pixels: the static and
// the animated sprite.
public interface IPixelImage
{
    // The image's lower-left corner, x from the texture's left edge and y
    // from its top edge.
    Vector2 ImageCorner { get; }
    Vector2 ImageSize { get; }
}

// What the static and the animated sprite share about their pixel image:
// turning it into the sprite's UV rectangle, moving and resizing it, and
// their factories.
internal static class PixelImage
{
    // The rectangle starts at the image's lower-left corner and extends up
    // and to the right; all zero while the texture size is unknown.
    public static Rect UVRect(SpriteRoot sprite, Vector2 corner, Vector2 size)
    {
        Vector2 uv = sprite.PixelCoordToUV(corner);
        Vector2 extent = sprite.PixelSizeToUV(size);
        return new Rect(uv.x, uv.y, (uv.x + extent.x) - uv.x, (uv.y + extent.y) - uv.y);
    }

    // The image is the sprite's frame.
    public static void InitUVs(SpriteRoot sprite, Vector2 corner, Vector2 size)
    {
        Rect image = UVRect(sprite, corner, size);
        sprite.uvRect = image;
        sprite.frameInfo.uvs = image;
    }

    // The rectangle moves and the stored edge inset is applied again, on all four sides.
    public static void MoveCorner(SpriteRoot sprite, Vector2 corner, Vector2 size)
    {
        Rect image = UVRect(sprite, corner, size);
        sprite.frameInfo.uvs = image;
        sprite.uvRect = image;
        sprite.RefreshPixelDimensions();
        if (sprite.pixelPerfect || sprite.autoResize)
            sprite.CalcSize();
    }

    // The new size is measured from the rectangle's current (inset) corner;
    // insetSides edges of the inset are taken off it again (the static
    // sprite takes none off, so its right and top edges move outward).
    public static void Resize(SpriteRoot sprite, Vector2 size, float insetSides)
    {
        Vector2 extent = sprite.PixelSizeToUV(size);
        Rect shown = sprite.uvRect;
        shown.width = (shown.x + extent.x) - shown.x - insetSides * sprite.uvDimensions.x;
        shown.height = (shown.y + extent.y) - shown.y - insetSides * sprite.uvDimensions.y;
        sprite.uvRect = shown;
        sprite.frameInfo.uvs.width = extent.x;
        sprite.frameInfo.uvs.height = extent.y;
        sprite.ApplyUVs();
        if (sprite.pixelPerfect || sprite.autoResize)
            sprite.CalcSize();
    }

    // After a copy of another image sprite's corner and size: its look and size.
    public static void CopyLook(SpriteRoot sprite, SpriteRoot source)
    {
        sprite.InitUVs();
        sprite.SetPixelDimensions(source.pixelDimensions);
        if (sprite.pixelPerfect || sprite.autoResize)
            sprite.CalcSize();
        else
            sprite.SetSize(source.width, source.height);
    }

    // A new game object of that name and placement with a sprite of type T.
    public static T Create<T>(string name, Vector3 position, Quaternion rotation) where T : SpriteRoot
    {
        GameObject made = new GameObject(name);
        Transform place = made.transform;
        place.position = position;
        place.rotation = rotation;
        return (T)made.AddComponent(typeof(T));
    }
}

// Edit mode's copy of an image sprite's settings: the root's, then the
// pixel rectangle.
public class StaticSpriteSnapshot : SpriteSettingsSnapshot
{
    public Vector2 imageCorner;
    public Vector2 imageSize;

    public override void Capture(SpriteRoot sprite)
    {
        base.Capture(sprite);
        IPixelImage image = sprite as IPixelImage;
        if (image == null)
            return;
        imageCorner = image.ImageCorner;
        imageSize = image.ImageSize;
    }

    public override bool CompareAndNotify(SpriteRoot sprite)
    {
        if (base.CompareAndNotify(sprite))
            return true;
        IPixelImage image = sprite as IPixelImage;
        return image != null && (imageCorner != image.ImageCorner || imageSize != image.ImageSize);
    }
}

public class AnimatedSpriteSnapshot : StaticSpriteSnapshot
{
}
