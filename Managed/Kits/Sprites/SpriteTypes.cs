using System.Runtime.InteropServices;
using KestromEngine;

// A sprite's current frame: where it lies in the texture and how its quad
// sits around the sprite's origin (the TextureOffset anchor). A value: a
// frame handed out is a copy.
[StructLayout(LayoutKind.Sequential)]
public struct SPRITE_FRAME
{
    // Texture coordinates (0..1), (0, 0) the texture's bottom-left.
    public Rect uvs;
    // A frame cut from a w x h pixel source is w / (2 scaleFactor.x) by
    // h / (2 scaleFactor.y) pixels.
    public Vector2 scaleFactor;
    public Vector2 topLeftOffset;
    public Vector2 bottomRightOffset;

    // The argument only tells this constructor from the parameterless one.
    public SPRITE_FRAME(float unused)
    {
        uvs = new Rect(0f, 0f, 0f, 0f);
        scaleFactor = new Vector2(0.5f, 0.5f);
        topLeftOffset = new Vector2(-1f, 1f);
        bottomRightOffset = new Vector2(1f, -1f);
    }
}

public delegate void SpriteRootResizeHandler(float width, float height, SpriteRoot sprite);

// Asset key to path, or path to key: handed to the sprites by the atlas builder.
public delegate string StringFilter(string value);

// Loads the engine object of that type from a path.
public delegate Object AssetLoader(string path, System.Type type);
