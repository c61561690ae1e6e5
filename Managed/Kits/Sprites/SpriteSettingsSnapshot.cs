using KestromEngine;

// Edit mode's copy of a sprite's settings. The sprite's editor refresh
// compares it with the sprite, applies the first change found through its
// hook, re-synchronises the sprite and captures again; changes made in the
// same edit take effect through that re-synchronisation alone. The control
// layer derives its snapshots from this one and watches further fields.
public class SpriteSettingsSnapshot
{
    public SpriteBatchManager manager;
    public Camera renderCamera;
    public bool managed;
    public int drawLayer;
    public SpriteRoot.SpritePlane plane;
    public SpriteRoot.WindingOrder winding;
    public float width;
    public float height;
    public Vector2 pixelDimensions;
    public SpriteRoot.AnchorPosition anchor;
    public Vector3 offset;
    public Color color;
    public bool pixelPerfect;
    public bool autoResize;
    public bool hideAtStart;

    // Only a managed sprite has a draw layer.
    public virtual void OnDrawLayerChanged(SpriteRoot sprite)
    {
        if (sprite.managed)
            sprite.SetDrawLayer(sprite.drawLayer);
        else
            sprite.drawLayer = 0;
    }

    public virtual void OnManagerChanged(SpriteRoot sprite)
    {
        if (!sprite.managed)
        {
            sprite.manager = null;
            return;
        }
        if (manager != null)
            manager.RemoveSprite(sprite);
        if (sprite.manager != null)
            sprite.manager.AddSprite(sprite);
    }

    // The flag goes back to its old value so that SetManaged runs the whole switch.
    public virtual void OnManagedChanged(SpriteRoot sprite)
    {
        sprite.managed = managed;
        sprite.SetManaged(!managed);
    }

    // True at the first difference found; only the first three have a hook.
    public virtual bool CompareAndNotify(SpriteRoot sprite)
    {
        if (managed != sprite.managed)
        {
            OnManagedChanged(sprite);
            return true;
        }
        if (manager != sprite.manager)
        {
            OnManagerChanged(sprite);
            return true;
        }
        if (drawLayer != sprite.drawLayer)
        {
            OnDrawLayerChanged(sprite);
            return true;
        }
        if (plane != sprite.plane || winding != sprite.winding || width != sprite.width || height != sprite.height)
            return true;
        if (pixelDimensions != sprite.pixelDimensions || anchor != sprite.anchor || offset != sprite.offset)
            return true;
        if (color.r != sprite.color.r || color.g != sprite.color.g || color.b != sprite.color.b ||
            color.a != sprite.color.a)
            return true;
        if (pixelPerfect != sprite.pixelPerfect || autoResize != sprite.autoResize || renderCamera != sprite.renderCamera)
            return true;
        if (hideAtStart != sprite.hideAtStart)
        {
            sprite.Hide(sprite.hideAtStart);
            return true;
        }
        return false;
    }

    // A pixel-perfect sprite also resizes with its frame.
    public virtual bool Validate(SpriteRoot sprite)
    {
        if (sprite.pixelPerfect)
            sprite.autoResize = true;
        return true;
    }

    public virtual void Capture(SpriteRoot sprite)
    {
        manager = sprite.manager;
        renderCamera = sprite.renderCamera;
        managed = sprite.managed;
        drawLayer = sprite.drawLayer;
        plane = sprite.plane;
        winding = sprite.winding;
        width = sprite.width;
        height = sprite.height;
        pixelDimensions = sprite.pixelDimensions;
        anchor = sprite.anchor;
        offset = sprite.offset;
        color = sprite.color;
        pixelPerfect = sprite.pixelPerfect;
        autoResize = sprite.autoResize;
        hideAtStart = sprite.hideAtStart;
    }
}
