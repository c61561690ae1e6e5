using System;
using KestromEngine;

// The kit's frame-animated sprite. When no animation runs it shows a still
// image cut out of the atlas by a pixel rectangle, as the static sprite
// does; it also owns named animations (multi-clips of grid cells, each with
// its own frame rate, loops, bouncing and end action) and plays them on the
// sprite animation pump. An animation's place in the list is kept in its
// spareValue.
public class AnimatedSprite : SpriteBase, IPixelImage
{
    static readonly MultiAnimClip[] s_NoAnimations = new MultiAnimClip[0];

    public MultiAnimClip[] animations;
    [NonSerialized] public MultiAnimClip curAnim;
    readonly StateNameIndex m_StateNames = new StateNameIndex();
    public Vector2 imageCorner;
    public Vector2 imageSize;
    // The texture size the animations' grid cells were measured against;
    // none at first, so the first texture sync measures them.
    Vector2 m_CellsMeasuredOn = new Vector2(-1f, -1f);

    public Vector2 ImageCorner { get { return imageCorner; } }
    public Vector2 ImageSize { get { return imageSize; } }

    // ---- SpriteRoot's and SpriteBase's virtual operations -------------------------------

    public override void Awake()
    {
        base.Awake();
        if (animations == null)
            animations = s_NoAnimations;
        for (int i = 0; i < animations.Length; ++i)
            animations[i].spareValue = i;
        SyncTexture();
    }

    // The default animation starts once the sprite has its camera and size.
    public override void Start()
    {
        base.Start();
        if (autoPlay && defaultClip < animations.Length && KitServices.IsPlaying())
            PlayAnimByIndex(defaultClip);
    }

    // The grid cells are in pixels: they are measured again whenever the
    // sprite learns another texture size (a batched sprite learns it from
    // its entry, after Awake).
    public override void SyncTexture()
    {
        base.SyncTexture();
        if (animations != null && textureSize != m_CellsMeasuredOn)
            MeasureCells();
    }

    public override void Clear()
    {
        base.Clear();
        if (curAnim == null)
            return;
        PauseAnimPlayback();
        curAnim = null;
    }

    public override void InitUVs()
    {
        PixelImage.InitUVs(this, imageCorner, imageSize);
    }

    // Another animated sprite lends its image, size and copies of its
    // animations (one without animations leaves this sprite's own).
    public override void Copy(SpriteRoot other)
    {
        base.Copy(other);
        AnimatedSprite source = other as AnimatedSprite;
        if (source == null)
            return;
        imageCorner = source.imageCorner;
        imageSize = source.imageSize;
        PixelImage.CopyLook(this, source);
        if (source.animations != null && source.animations.Length > 0)
        {
            animations = new MultiAnimClip[source.animations.Length];
            for (int i = 0; i < animations.Length; ++i)
            {
                animations[i] = source.animations[i].Clone();
                animations[i].spareValue = i;
            }
        }
        MeasureCells();
    }

    public override void SetState(int index)
    {
        PlayAnimByIndex(index);
    }

    // Ignores case; the plays by name do not.
    public override int GetStateIndex(string stateName)
    {
        return m_StateNames.IndexOf(Animations, stateName);
    }

    internal override string[] StateNamesForLookup()
    {
        return NamesOf(Animations, clip => clip.clipName);
    }

    public override Vector2 GetDefaultPixelSize(StringFilter guidToPath, AssetLoader loader)
    {
        return imageSize;
    }

    protected override SpriteSettingsSnapshot NewSettingsSnapshot()
    {
        return new AnimatedSpriteSnapshot();
    }

    // Back to the still image, the current animation rewound.
    public override void StopAnimPlayback()
    {
        LeavePump();
        if (curAnim != null)
            curAnim.ResetForward();
        ShowStaticFrame();
    }

    public override void PlayAnimReverseByName(string name)
    {
        MultiAnimClip anim = FindOrLog(name);
        if (anim == null)
            return;
        anim.ResetBackward();
        PlaySequenceReversed(anim);
    }

    public override void PlayAnimReverseByIndex(int index)
    {
        if (CheckIndex(index))
            PlaySequenceReversed(animations[index]);
    }

    public override void PlayAnimByName(string name)
    {
        MultiAnimClip anim = FindOrLog(name);
        if (anim != null)
            PlaySequence(anim);
    }

    public override void PlayAnimByIndex(int index)
    {
        if (CheckIndex(index))
            PlaySequence(animations[index]);
    }

    // The quad keeps its size unless the sprite sizes itself from its frame.
    public override bool AdvanceAnim(float seconds)
    {
        bool dropClip;
        bool animating = StepClip(curAnim, seconds, false, out dropClip);
        if (dropClip)
            curAnim = null;
        return animating;
    }

    // ---- Playing ----------------------------------------------------------------------

    // Forwards from the first frame, shown at once. An animation of one
    // frame that keeps it is done at once and does not join the pump.
    public void PlaySequence(MultiAnimClip anim)
    {
        if (destroyed)
            return;
        curAnim = anim;
        currentClipIndex = anim.spareValue;
        anim.ResetForward();
        BeginPlay(ref anim.fps, HasSeveralFrames(anim) || anim.endAction != SpriteAnimClipKind.KeepLastFrame);
    }

    // Backwards from the last frame; an animation of one frame is done at once.
    public void PlaySequenceReversed(MultiAnimClip anim)
    {
        curAnim = anim;
        anim.ResetForward();
        anim.ResetBackward();
        BeginPlay(ref anim.fps, HasSeveralFrames(anim));
    }

    public void PlaySequence(int index)
    {
        PlayAnimByIndex(index);
    }

    // Case-sensitive, unlike GetStateIndex.
    public void PlaySequence(string name)
    {
        PlayAnimByName(name);
    }

    public void PlaySequenceReversed(int index)
    {
        PlayAnimReverseByIndex(index);
    }

    public void PlaySequenceReversed(string name)
    {
        PlayAnimReverseByName(name);
    }

    // Plays the animation unless it is the one running: a running one keeps its position.
    public void RunSequence(int index)
    {
        if (curAnim == null)
        {
            PlayAnimByIndex(index);
            return;
        }
        if (CheckIndex(index) && !(ReferenceEquals(animations[index], curAnim) && isAnimating))
            PlaySequence(animations[index]);
    }

    public void RunSequence(string name)
    {
        if (curAnim == null || curAnim.clipName != name || !isAnimating)
            PlayAnimByName(name);
    }

    public void RunSequence(MultiAnimClip anim)
    {
        if (!ReferenceEquals(anim, curAnim) || !isAnimating)
            PlaySequence(anim);
    }

    public void ResumeSequence()
    {
        if (curAnim != null)
            JoinPump();
    }

    public MultiAnimClip GetCurrentSequence()
    {
        return curAnim;
    }

    // Exact name, or null.
    public MultiAnimClip GetSequence(string name)
    {
        MultiAnimClip[] list = Animations;
        for (int i = 0; i < list.Length; ++i)
        {
            if (list[i].clipName == name)
                return list[i];
        }
        return null;
    }

    public void AddSequence(MultiAnimClip anim)
    {
        MultiAnimClip[] grown = new MultiAnimClip[Animations.Length + 1];
        Animations.CopyTo(grown, 0);
        grown[grown.Length - 1] = anim;
        anim.spareValue = grown.Length - 1;
        animations = grown;
        anim.SetAnimsOwner(this);
    }

    // ---- The still image ----------------------------------------------------------------

    public void Setup(float w, float h, Vector2 corner, Vector2 size, Material material)
    {
        imageCorner = corner;
        imageSize = size;
        SetUpSizeAndMaterial(w, h, material);
    }

    public void Setup(float w, float h, Vector2 corner, Vector2 size) { Setup(w, h, corner, size, MeshMaterial); }

    // Measured from the inset corner and inset on its far sides too, so the
    // rectangle stays inset on all four: unlike the static sprite's, by design.
    public void SetImageSize(Vector2 size) { imageSize = size; PixelImage.Resize(this, size, 2f); }
    public void SetImageSize(int x, int y) { SetImageSize(new Vector2(x, y)); }
    public void SetImageCorner(Vector2 corner) { imageCorner = corner; PixelImage.MoveCorner(this, corner, imageSize); }
    public void SetImageCorner(int x, int y) { SetImageCorner(new Vector2(x, y)); }

    public static AnimatedSprite Create(string name, Vector3 position)
    {
        return Create(name, position, Quaternion.identity);
    }

    public static AnimatedSprite Create(string name, Vector3 position, Quaternion rotation)
    {
        return PixelImage.Create<AnimatedSprite>(name, position, rotation);
    }

    // ---- Helpers ----------------------------------------------------------------------

    MultiAnimClip[] Animations
    {
        get { return animations ?? s_NoAnimations; }
    }

    // An animation that plays for ever counts as more than one frame.
    static bool HasSeveralFrames(MultiAnimClip anim)
    {
        int total = anim.GetTotalFrameCount();
        return total > 1 || total < 0;
    }

    void MeasureCells()
    {
        m_CellsMeasuredOn = textureSize;
        MultiAnimClip[] list = Animations;
        for (int i = 0; i < list.Length; ++i)
            list[i].SetAnimsOwner(this);
    }

    // Negative indexes too: each is one logged error, and nothing changes.
    bool CheckIndex(int index)
    {
        if (index >= 0 && index < Animations.Length)
            return true;
        KitServices.LogError("Animated sprite \"" + name + "\": no animation at index " + index +
                             "; the play request is ignored.");
        return false;
    }

    MultiAnimClip FindOrLog(string name)
    {
        MultiAnimClip anim = GetSequence(name);
        if (anim == null)
            KitServices.LogError("Animated sprite \"" + this.name + "\": no animation named \"" + name +
                                 "\"; the play request is ignored.");
        return anim;
    }
}
