using KestromEngine;

// The kit's simplest sprite: one image cut out of the atlas by a rectangle
// of pixels, with no animations. The root owns geometry, colour, sizing and
// the own or batched mesh; this turns the pixel rectangle into the UVs.
public class StaticSprite : SpriteRoot, IPixelImage
{
    // Pixel coordinate of the image's lower-left corner: x from the left
    // edge, y from the top edge of the texture.
    public Vector2 imageCorner;
    public Vector2 imageSize;

    public Vector2 ImageCorner { get { return imageCorner; } }
    public Vector2 ImageSize { get { return imageSize; } }

    // ---- SpriteRoot's virtual operations ------------------------------------------

    public override void Awake()
    {
        base.Awake();
        SyncTexture();
    }

    public override void InitUVs()
    {
        PixelImage.InitUVs(this, imageCorner, imageSize);
    }

    // Another static sprite lends its image and size too; any other sprite
    // only the root's settings.
    public override void Copy(SpriteRoot other)
    {
        base.Copy(other);
        StaticSprite source = other as StaticSprite;
        if (source == null)
            return;
        imageCorner = source.imageCorner;
        imageSize = source.imageSize;
        PixelImage.CopyLook(this, source);
    }

    // A static sprite has no states.
    public override void SetState(int index)
    {
    }

    public override int GetStateIndex(string stateName)
    {
        return -1;
    }

    public override Vector2 GetDefaultPixelSize(StringFilter guidToPath, AssetLoader loader)
    {
        return imageSize;
    }

    protected override SpriteSettingsSnapshot NewSettingsSnapshot()
    {
        return new StaticSpriteSnapshot();
    }

    // ---- Own operations ---------------------------------------------------------------

    public void Setup(float w, float h, Vector2 corner, Vector2 size, Material material)
    {
        imageCorner = corner;
        imageSize = size;
        SetUpSizeAndMaterial(w, h, material);
    }

    public void Setup(float w, float h, Vector2 corner, Vector2 size) { Setup(w, h, corner, size, MeshMaterial); }

    // Measured from the inset corner and not inset again: the right and top
    // edges move outward by the inset, unlike the animated sprite's, by design.
    public void SetImageSize(Vector2 size) { imageSize = size; PixelImage.Resize(this, size, 0f); }
    public void SetImageSize(int x, int y) { SetImageSize(new Vector2(x, y)); }
    public void SetImageCorner(Vector2 corner) { imageCorner = corner; PixelImage.MoveCorner(this, corner, imageSize); }
    public void SetImageCorner(int x, int y) { SetImageCorner(new Vector2(x, y)); }

    public static StaticSprite Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static StaticSprite Create(string name, Vector3 position, Quaternion rotation)
    {
        return PixelImage.Create<StaticSprite>(name, position, rotation);
    }
}
