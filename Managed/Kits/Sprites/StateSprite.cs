using KestromEngine;

// The concrete state sprite: it stores its state list.
public class StateSprite : StateSpriteBase
{
    public TextureAnimDef[] stateDefs;

    public override void SyncTexture()
    {
        base.SyncTexture();
    }

    public override void Awake()
    {
        if (stateDefs == null)
            stateDefs = new TextureAnimDef[0];
        InitStateAnims();
        SyncTexture();
    }

    public override TextureAnimDef[] States
    {
        get { return stateDefs; }
        set { stateDefs = value; }
    }
}
