using System;
using System.Collections.Generic;
using KestromEngine;

// A state sprite with a still image of its own: its states are frame
// animations built from per-state definitions, each frame from a source
// texture the editor packs into the atlas, and its still frame shows while
// no state plays. At edit time it hands its source textures and frames to
// the atlas builder.
public class StateSpriteVariant : StateSpriteBase
{
    static readonly TextureAnimDef[] s_NoStates = new TextureAnimDef[0];

    // The still image's source texture (edit time).
    public string stillTexturePath;
    public string stillTextureGuid;
    public SpriteFrame stillFrame = new SpriteFrame();
    public TextureAnimDef[] stateDefs;
    // The still frame as a value, made at Awake.
    [NonSerialized] public SPRITE_FRAME stillFrameRecord;

    // ---- Overrides ----------------------------------------------------------------------

    public override void Awake()
    {
        if (stateDefs == null)
            stateDefs = s_NoStates;
        stillFrameRecord = stillFrame.ToStruct();
        InitStateAnims();
        SyncTexture();
    }

    public override void Start()
    {
        base.Start();
        if (autoPlay && defaultClip < clips.Length && KitServices.IsPlaying())
            PlayAnimByIndex(defaultClip);
    }

    // The whole still frame, offsets and scale factor included.
    public override void InitUVs()
    {
        frameInfo = stillFrameRecord;
        uvRect = frameInfo.uvs;
    }

    public override void Copy(SpriteRoot other)
    {
        base.Copy(other);
        StateSpriteVariant source = other as StateSpriteVariant;
        if (source == null)
            return;
        stillFrameRecord = source.stillFrameRecord;
        if (pixelPerfect || autoResize)
            CalcSize();
        else
            SetSize(source.width, source.height);
        RefreshPixelDimensions();
    }

    public override TextureAnimDef[] States
    {
        get { return stateDefs; }
        set { stateDefs = value; }
    }

    public override SpriteFrame DefaultFrame()
    {
        return stillFrame;
    }

    // The default state's definition; null without one at that index.
    public override TextureAnimDef DefaultState()
    {
        if (stateDefs == null || defaultClip < 0 || defaultClip >= stateDefs.Length)
            return null;
        return stateDefs[defaultClip];
    }

    // The still image's pixel size from its source texture.
    public override Vector2 GetDefaultPixelSize(StringFilter guidToPath, AssetLoader load)
    {
        if (string.IsNullOrEmpty(stillTextureGuid))
            return Vector2.zero;
        Texture texture = load(guidToPath(stillTextureGuid), typeof(Texture2D)) as Texture;
        if (texture == null)
            return Vector2.zero;
        return new Vector2(texture.width * (1f / (2f * stillFrame.scaleFactor.x)),
                           texture.height * (1f / (2f * stillFrame.scaleFactor.y)));
    }

    // Every state's frame textures and frames, in state and frame order,
    // then the still image last.
    public override void GatherSources(StringFilter guidToPath, AssetLoader load, StringFilter pathToGuid)
    {
        List<Texture2D> textures = new List<Texture2D>();
        List<SpriteFrame> frames = new List<SpriteFrame>();
        TextureAnimDef[] states = stateDefs ?? s_NoStates;
        foreach (TextureAnimDef state in states)
        {
            state.Allocate();
            if (state.frameKeys.Length >= state.framePaths.Length)
            {
                for (int j = 0; j < state.frameKeys.Length; ++j)
                {
                    textures.Add(load(guidToPath(state.frameKeys[j]), typeof(Texture2D)) as Texture2D);
                    frames.Add(state.frameInfos[j]);
                }
                state.framePaths = new string[0];
                continue;
            }
            // The older form: paths only; their keys are made here.
            int count = state.framePaths.Length;
            state.frameKeys = new string[count];
            state.frameInfos = new SpriteFrame[count];
            for (int j = 0; j < count; ++j)
            {
                state.frameInfos[j] = new SpriteFrame();
                if (string.IsNullOrEmpty(state.framePaths[j]))
                    continue;
                state.frameKeys[j] = pathToGuid(state.framePaths[j]);
                textures.Add(load(state.framePaths[j], typeof(Texture2D)) as Texture2D);
                frames.Add(state.frameInfos[j]);
            }
        }
        if (stillTextureGuid != null && stillTextureGuid.Length > 1)
            stillTexturePath = guidToPath(stillTextureGuid);
        else
            stillTextureGuid = pathToGuid(stillTexturePath);
        textures.Add(load(stillTexturePath, typeof(Texture2D)) as Texture2D);
        frames.Add(stillFrame);
        sourceTextures = textures.ToArray();
        sourceFrames = frames.ToArray();
    }

    // ---- Own operations -------------------------------------------------------------------

    // The clip goes last; its own index is left as it is.
    public void AddSequence(SpriteAnimClip anim)
    {
        SpriteAnimClip[] list = clips ?? new SpriteAnimClip[0];
        SpriteAnimClip[] grown = new SpriteAnimClip[list.Length + 1];
        list.CopyTo(grown, 0);
        grown[list.Length] = anim;
        clips = grown;
    }

    public static StateSpriteVariant Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static StateSpriteVariant Create(string name, Vector3 position, Quaternion rotation)
    {
        return PixelImage.Create<StateSpriteVariant>(name, position, rotation);
    }
}
