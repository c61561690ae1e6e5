using System;
using System.Collections.Generic;
using KestromEngine;
using Object = KestromEngine.Object;

// An animated sprite whose look is a list of named states, each a clip
// definition turned into a SpriteAnimClip at start-up. Playing a state plays
// its clip by index or name, forward or backward, from the first frame or a
// given one. The list itself is a subclass's (States); StateSprite stores
// it, and every sprite control derives from this class.
public abstract class StateSpriteBase : SpriteBase
{
    static readonly SpriteAnimClip[] s_NoClips = new SpriteAnimClip[0];

    // Every state's frame textures and entries, for the atlas builder.
    [NonSerialized] public Texture2D[] sourceTextures;
    [NonSerialized] public SpriteFrame[] sourceFrames;
    // Clip i is built from state i.
    [NonSerialized] public SpriteAnimClip[] clips;
    [NonSerialized] public SpriteAnimClip currentClip;
    readonly StateNameIndex m_StateNames = new StateNameIndex();

    // ---- SpriteRoot's and SpriteBase's virtual operations -----------------------

    public override void SetState(int index)
    {
        PlayAnimByIndex(index);
    }

    // Ignores case the same way in every culture.
    public override int GetStateIndex(string stateName)
    {
        return m_StateNames.IndexOf(ClipList, stateName);
    }

    internal override string[] StateNamesForLookup()
    {
        return NamesOf(ClipList, clip => clip.clipName);
    }

    // The pixel size of the first frame of the first state.
    public override Vector2 GetDefaultPixelSize(StringFilter keyToPath, AssetLoader load)
    {
        TextureAnimDef state = DefaultState();
        SpriteFrame entry = DefaultFrame();
        if (state == null || state.frameKeys == null || state.frameKeys.Length == 0)
            return Vector2.zero;
        if (entry == null)
        {
            KitServices.LogWarning("Sprite \"" + name + "\" has no frame entry for its first state's first frame; " +
                                   "its default size is zero.");
            return Vector2.zero;
        }
        Texture texture = load(keyToPath(state.frameKeys[0]), typeof(Texture2D)) as Texture;
        if (texture != null)
            return new Vector2(texture.width * (1f / (2f * entry.scaleFactor.x)),
                               texture.height * (1f / (2f * entry.scaleFactor.y)));
        if (spriteMesh == null)
            return Vector2.zero;
        Texture main = spriteMesh.material != null ? spriteMesh.material.GetTexture("_MainTex") : null;
        if (main == null)
            return Vector2.zero;
        return new Vector2(entry.uvs.width * main.width, entry.uvs.height * main.height);
    }

    // A woken source lends clones of its clips (positions kept); an unwoken
    // one its definitions, from which the clips are built anew.
    public override void Copy(SpriteRoot other)
    {
        base.Copy(other);
        StateSpriteBase source = other as StateSpriteBase;
        if (source == null)
            return;
        if (source.spriteMesh != null)
        {
            if (source.clips == null || source.clips.Length == 0)
                return;
            clips = new SpriteAnimClip[source.clips.Length];
            for (int i = 0; i < clips.Length; ++i)
                clips[i] = source.clips[i].Clone();
        }
        else if (source.States != null)
            clips = BuildClips(source.States);
    }

    public override void Clear()
    {
        base.Clear();
        if (currentClip == null)
            return;
        PauseAnimPlayback();
        currentClip = null;
    }

    public override void StopAnimPlayback()
    {
        LeavePump();
        if (currentClip != null)
            currentClip.Rewind();
        ShowStaticFrame();
    }

    public override void PlayAnimReverseByName(string name)
    {
        PlayAnimReverseByName(name, -1);
    }

    public override void PlayAnimReverseByIndex(int index)
    {
        if (CheckIndex(index))
            PlayClipReverse(clips[index]);
    }

    public override void PlayAnimByName(string name)
    {
        PlayAnimByName(name, 0);
    }

    public override void PlayAnimByIndex(int index)
    {
        PlayAnimByIndex(index, 0);
    }

    // A quad anchored at its texture offset takes each frame's size.
    public override bool AdvanceAnim(float seconds)
    {
        bool dropClip;
        bool animating = StepClip(currentClip, seconds, true, out dropClip);
        if (dropClip)
            currentClip = null;
        return animating;
    }

    // Start-up: one clip per state.
    public virtual void InitStateAnims()
    {
        base.Awake();
        clips = BuildClips(States);
    }

    // ---- The atlas builder's operations ---------------------------------------------

    public virtual void GatherSources(StringFilter keyToPath, AssetLoader load, StringFilter pathToKey)
    {
        List<Texture2D> textures = new List<Texture2D>();
        List<SpriteFrame> frames = new List<SpriteFrame>();
        TextureAnimDef[] states = States ?? new TextureAnimDef[0];
        foreach (TextureAnimDef state in states)
        {
            state.Allocate();
            if (state.frameKeys.Length < state.framePaths.Length)
            {
                // The older form: keys are made from the paths.
                int count = state.framePaths.Length;
                state.frameKeys = new string[count];
                state.frameInfos = new SpriteFrame[count];
                for (int i = 0; i < count; ++i)
                {
                    state.frameInfos[i] = new SpriteFrame();
                    state.frameKeys[i] = pathToKey(state.framePaths[i]);
                    textures.Add(load(state.framePaths[i], typeof(Texture2D)) as Texture2D);
                    frames.Add(state.frameInfos[i]);
                }
                continue;
            }
            for (int k = 0; k < state.frameKeys.Length; ++k)
            {
                textures.Add(load(keyToPath(state.frameKeys[k]), typeof(Texture2D)) as Texture2D);
                frames.Add(state.frameInfos[k]);
            }
            state.framePaths = new string[0];
        }
        sourceTextures = textures.ToArray();
        sourceFrames = frames.ToArray();
    }

    public virtual Texture2D[] SourceTextures()
    {
        return sourceTextures;
    }

    public virtual SpriteFrame[] SourceFrames()
    {
        return sourceFrames;
    }

    // Takes copies of the other's state definitions and builds the clips from them.
    public virtual void CopyWithDefs(SpriteRoot other)
    {
        base.Copy(other);
        StateSpriteBase source = other as StateSpriteBase;
        if (source == null)
            return;
        TextureAnimDef[] theirs = source.States ?? new TextureAnimDef[0];
        TextureAnimDef[] copies = new TextureAnimDef[theirs.Length];
        for (int i = 0; i < copies.Length; ++i)
        {
            copies[i] = new TextureAnimDef();
            copies[i].Copy(theirs[i]);
        }
        States = copies;
        clips = BuildClips(copies);
    }

    public virtual TextureAnimDef DefaultState()
    {
        TextureAnimDef[] states = States;
        return states != null && states.Length > 0 ? states[0] : null;
    }

    public virtual SpriteFrame DefaultFrame()
    {
        TextureAnimDef state = DefaultState();
        return state != null && state.frameInfos != null && state.frameInfos.Length > 0 ? state.frameInfos[0] : null;
    }

    public abstract TextureAnimDef[] States { get; set; }

    // ---- Playing ----------------------------------------------------------------------

    // The first step shows frame number frame at once.
    public void PlayClip(SpriteAnimClip clip, int frame)
    {
        if (destroyed)
            return;
        currentClip = clip;
        currentClipIndex = clip.listIndex;
        clip.Rewind();
        clip.SetFrameIndex(frame - 1);
        BeginPlay(ref clip.fps, clip.FrameCount > 1 || clip.endAction != SpriteAnimClipKind.KeepLastFrame);
    }

    public void PlayClip(SpriteAnimClip clip)
    {
        PlayClip(clip, 0);
    }

    // Backward from frame number frame; from the last frame when frame is -1.
    public void PlayClipReverse(SpriteAnimClip clip, int frame)
    {
        currentClip = clip;
        clip.Rewind();
        clip.RewindToEnd();
        if (frame >= 0)
            clip.SetFrameIndex(frame + 1);
        BeginPlay(ref clip.fps, clip.FrameCount > 1);
    }

    public void PlayClipReverse(SpriteAnimClip clip)
    {
        PlayClipReverse(clip, -1);
    }

    public void PlayAnimByIndex(int index, int frame)
    {
        if (CheckIndex(index))
            PlayClip(clips[index], frame);
    }

    // Names match exactly here; GetStateIndex ignores case.
    public void PlayAnimByName(string name, int frame)
    {
        SpriteAnimClip clip = FindClipOrLog(name);
        if (clip != null)
            PlayClip(clip, frame);
    }

    public void PlayAnimReverseByIndex(int index, int frame)
    {
        if (CheckIndex(index))
            PlayClipReverse(clips[index], frame);
    }

    public void PlayAnimReverseByName(string name, int frame)
    {
        SpriteAnimClip clip = FindClipOrLog(name);
        if (clip == null)
            return;
        clip.RewindToEnd();
        PlayClipReverse(clip, frame);
    }

    public void EnsurePlaying(int index)
    {
        if (currentClip == null || currentClip.listIndex != index || !isAnimating)
            PlayAnimByIndex(index);
    }

    public void EnsurePlaying(string name)
    {
        if (currentClip == null || currentClip.clipName != name || !isAnimating)
            PlayAnimByName(name);
    }

    public void EnsurePlaying(SpriteAnimClip clip)
    {
        if (!ReferenceEquals(clip, currentClip) || !isAnimating)
            PlayClip(clip);
    }

    // Shows the frame at once; a frame outside the clip leaves the index
    // alone and the clip simply steps on.
    public void JumpToFrame(int frame)
    {
        if (currentClip == null)
            return;
        currentClip.SetFrameIndex(frame - currentClip.direction);
        elapsedSinceFrame = secondsPerFrame;
        AdvanceAnim(0f);
    }

    public void ResumeAnimPlayback()
    {
        if (currentClip != null)
            JoinPump();
    }

    public SpriteAnimClip CurrentClip()
    {
        return currentClip;
    }

    public SpriteAnimClip FindClip(string name)
    {
        SpriteAnimClip[] list = ClipList;
        for (int i = 0; i < list.Length; ++i)
        {
            if (list[i].clipName == name)
                return list[i];
        }
        return null;
    }

    public void Setup(float w, float h)
    {
        Setup(w, h, MeshMaterial);
    }

    public void Setup(float w, float h, Material material)
    {
        SetUpSizeAndMaterial(w, h, material);
    }

    // ---- Helpers ----------------------------------------------------------------------

    static SpriteAnimClip[] BuildClips(TextureAnimDef[] states)
    {
        if (states == null)
            return s_NoClips;
        SpriteAnimClip[] built = new SpriteAnimClip[states.Length];
        for (int i = 0; i < built.Length; ++i)
        {
            built[i] = new SpriteAnimClip();
            built[i].BuildFromDef(states[i], i);
        }
        return built;
    }

    // Before start-up there are no clips.
    SpriteAnimClip[] ClipList
    {
        get { return clips ?? s_NoClips; }
    }

    // A negative index, and any before start-up, is the same error.
    bool CheckIndex(int index)
    {
        if (index >= 0 && index < ClipList.Length)
            return true;
        KitServices.LogError("Sprite \"" + name + "\": no state at index " + index + "; the play request is ignored.");
        return false;
    }

    SpriteAnimClip FindClipOrLog(string name)
    {
        SpriteAnimClip clip = FindClip(name);
        if (clip == null)
            KitServices.LogError("Sprite \"" + this.name + "\": no state named \"" + name +
                                 "\"; the play request is ignored.");
        return clip;
    }
}
