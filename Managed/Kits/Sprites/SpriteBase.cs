using System;
using System.Globalization;
using KestromEngine;

public delegate void SpriteBaseAnimHandler(SpriteBase sprite);
public delegate void SpriteBaseFrameHandler(SpriteBase sprite, int frame);

// A frame clip as the stepping rule sees it: the state sprites'
// SpriteAnimClip and the animated sprite's MultiAnimClip.
internal interface IFrameClip
{
    // The next frame into f; false when the clip is over.
    bool NextFrame(ref SPRITE_FRAME f);
    SpriteAnimClipKind EndAction { get; }
    // Takes whole loops out of the frames owed, in closed form: a clip
    // comes back to the same place after each loop, its loops counted, so
    // the loops it can count without reaching its end are skipped, leaving
    // at least two to walk (a clip still entering its loop, as a bouncing
    // one does in its first frames, lands where it would have). Answers the
    // frames still to walk. A sequence skips within its current sub-clip
    // always, and over its own loops at a step's start (stepStart) and
    // whenever a loop of its own has passed.
    double SkipLoops(double owed, bool stepStart);
    // Changes whenever the clip moves to another part of itself (a
    // sequence's next sub-clip, or its way back): the walk then asks
    // SkipLoops again, as that part may loop for long.
    int Phase { get; }
}

// A sprite that plays frame animations on real time. It keeps the timing
// state that turns elapsed seconds into frames owed, the completion handler
// and the membership in the animation pump; the concrete kinds own the clips
// and supply the six clip operations (StateSpriteBase over SpriteAnimClip,
// the controls' animated sprite over MultiAnimClip). They start a clip with
// BeginPlay and step it with StepClip below.
public abstract class SpriteBase : SpriteRoot
{
    [NonSerialized] public SpriteBaseAnimHandler onAnimDone;
    // Stored only: no animated sprite kind calls it.
    [NonSerialized] public SpriteBaseFrameHandler onFrameShown;
    // Play the default clip at start (the concrete kinds' start-up reads it).
    public bool autoPlay;
    public int defaultClip;
    // listIndex of the clip most recently started forward.
    [NonSerialized] public int currentClipIndex;
    [NonSerialized] public float elapsedSinceFrame;
    [NonSerialized] public float secondsPerFrame;
    [NonSerialized] public int framesDue;
    // In the pump's list, or to rejoin it when enabled again.
    [NonSerialized] public bool isAnimating;

    // ---- SpriteRoot's virtual operations ------------------------------------------

    public override void Hide(bool hide)
    {
        base.Hide(hide);
        if (hide)
            PauseAnimPlayback();
    }

    // Leaves the pump but stays marked, so that enabling rejoins.
    public override void OnDisable()
    {
        base.OnDisable();
        if (isAnimating)
        {
            LeavePump();
            isAnimating = true;
        }
    }

    public override void OnEnable()
    {
        base.OnEnable();
        if (KitServices.IsPlaying() && isAnimating)
        {
            isAnimating = false;
            JoinPump();
        }
    }

    public override void OnDestroy()
    {
        if (isAnimating)
        {
            LeavePump();
            isAnimating = true;
        }
        base.OnDestroy();
    }

    public override void Copy(SpriteRoot other)
    {
        base.Copy(other);
        SpriteBase animated = other as SpriteBase;
        if (animated == null)
            return;
        defaultClip = animated.defaultClip;
        autoPlay = animated.autoPlay;
    }

    public override void Clear()
    {
        base.Clear();
        onAnimDone = null;
    }

    // ---- The clip operations of the concrete kinds ---------------------------------

    // Leave the pump, rewind the current clip, show the static frame.
    public virtual void StopAnimPlayback()
    {
    }

    public virtual void PlayAnimReverseByName(string name)
    {
    }

    public virtual void PlayAnimReverseByIndex(int index)
    {
    }

    public virtual void PlayAnimByName(string name)
    {
    }

    public virtual void PlayAnimByIndex(int index)
    {
    }

    // Steps the current clip by the seconds passed; false once the sprite
    // no longer animates.
    public virtual bool AdvanceAnim(float seconds)
    {
        return false;
    }

    // ---- Playback -----------------------------------------------------------------

    public void SetDoneDelegate(SpriteBaseAnimHandler handler)
    {
        onAnimDone = handler;
    }

    public void SetFrameDelegate(SpriteBaseFrameHandler handler)
    {
        onFrameShown = handler;
    }

    public void SetResizeDelegate(SpriteRootResizeHandler handler)
    {
        resizeHandler = handler;
    }

    public void SetFramerate(float fps)
    {
        secondsPerFrame = 1f / BoundedFramerate(fps);
    }

    // Owed frames are taken one at a time, each through its clip's rule, so
    // a rate far past what any screen shows walked millions of frames in a
    // step, and a looping clip did so every frame. A rate above the most, or
    // not a number, is an error and becomes the bound nearest it; one of 0
    // or less is raised to the least (one frame in 10,000 s) silently.
    public const float kMostFramesPerSecond = 1000f;
    const float kLeastFramesPerSecond = 0.0001f;

    float BoundedFramerate(float fps)
    {
        if (fps <= kMostFramesPerSecond)
            return Mathf.Max(kLeastFramesPerSecond, fps);
        KitServices.LogError("Sprite \"" + name + "\" was given a frame rate of " +
                             fps.ToString(CultureInfo.InvariantCulture) + "; it plays at most " +
                             kMostFramesPerSecond.ToString(CultureInfo.InvariantCulture) + " frames a second.");
        return float.IsNaN(fps) ? kLeastFramesPerSecond : kMostFramesPerSecond;
    }

    // Out of the pump; the frame shown and the clip's position stay.
    public void PauseAnimPlayback()
    {
        if (isAnimating)
            LeavePump();
    }

    public void ShowStaticFrame()
    {
        if (isAnimating)
            StopAnimPlayback();
        InitUVs();
        RefreshPixelDimensions();
        if (pixelPerfect || autoResize)
            CalcSize();
    }

    // Only a playing application animates.
    public void JoinPump()
    {
        if (isAnimating || !KitServices.IsPlaying())
            return;
        isAnimating = true;
        SpriteAnimPump.Add(this);
    }

    public void LeavePump()
    {
        SpriteAnimPump.Remove(this);
        isAnimating = false;
    }

    public bool IsAnimating()
    {
        return isAnimating;
    }

    public bool Animating
    {
        get { return isAnimating; }
    }

    public int CurrentClipIndex
    {
        get { return currentClipIndex; }
        set { currentClipIndex = value; }
    }

    public void ReplayCurrentIf(bool replay)
    {
        if (replay)
            PlayAnimByIndex(currentClipIndex);
    }

    // ---- The stepping rule, shared by the concrete kinds ----------------------------

    // The start of a play, with the clip's frame rate (brought within its
    // bounds in place): the first step shows a frame at once. A clip that
    // animates joins the pump; one whose single frame just stays tells
    // onAnimDone, shows the frame and is done without joining.
    protected void BeginPlay(ref float fps, bool animates)
    {
        fps = BoundedFramerate(fps);
        secondsPerFrame = 1f / fps;
        elapsedSinceFrame = secondsPerFrame;
        if (animates)
        {
            AdvanceAnim(0f);
            JoinPump();
            return;
        }
        if (onAnimDone != null)
            onAnimDone(this);
        AdvanceAnim(0f);
    }

    // One step of the current clip, the concrete kinds' AdvanceAnim: false
    // without a clip; true while no frame is owed yet; otherwise every frame
    // owed is taken and the last shown, or, when the clip has played out,
    // its end action runs and the answer is false, with dropClip set when the
    // sprite no longer animates. Only the state sprites resize a quad
    // anchored at its texture offset with each frame (resizeOffsetAnchor):
    // the two kinds differ there by design.
    internal bool StepClip(IFrameClip clip, float seconds, bool resizeOffsetAnchor, out bool dropClip)
    {
        dropClip = false;
        if (clip == null)
            return false;
        switch (TakeOwedFrames(clip, FramesOwed(seconds), ref frameInfo))
        {
            case OwedFrames.None:
                return true;
            case OwedFrames.ClipOver:
                dropClip = EndClip(clip.EndAction);
                return false;
            default:
                ShowFrameReceived(resizeOffsetAnchor);
                return true;
        }
    }

    internal enum OwedFrames
    {
        None,
        Taken,
        ClipOver,
    }

    // Takes the frames owed from the clip, the last into frame: whole loops
    // in closed form, the rest one by one; ClipOver when the clip ends first.
    internal static OwedFrames TakeOwedFrames(IFrameClip clip, double owed, ref SPRITE_FRAME frame)
    {
        owed = clip.SkipLoops(owed, true);
        if (!(owed >= 1.0))
            return OwedFrames.None;
        int phase = clip.Phase;
        while (owed >= 1.0)
        {
            if (!clip.NextFrame(ref frame))
                return OwedFrames.ClipOver;
            owed -= 1.0;
            if (clip.Phase != phase)
            {
                phase = clip.Phase;
                owed = clip.SkipLoops(owed, false);
            }
        }
        return OwedFrames.Taken;
    }

    // Adds the seconds (none for a negative or non-finite step) and answers
    // the whole frames owed, keeping what is left of a frame. A long
    // real-time gap (the application slept for days) owes more frames than
    // an int counts, and a float sum of that size no longer changes by one
    // frame's seconds, so the count is made in double and the frames' time
    // taken out at once; the clip then skips what it owes in whole loops
    // (IFrameClip.SkipLoops), so a step costs a few of the clip's loops
    // whatever the gap.
    double FramesOwed(float seconds)
    {
        framesDue = 0;
        if (!(secondsPerFrame > 0f))
            return 0.0; // no clip has begun
        double elapsed = elapsedSinceFrame;
        if (seconds > 0f && !float.IsInfinity(seconds))
            elapsed += seconds;
        double due = Math.Floor(elapsed / secondsPerFrame);
        elapsedSinceFrame = (float)Math.Max(0.0, elapsed - due * secondsPerFrame);
        framesDue = (int)Math.Min(due, int.MaxValue);
        return due;
    }

    // Shows frameInfo, the last frame received; frames skipped over in one
    // step are never shown.
    protected void ShowFrameReceived(bool resizeOffsetAnchor)
    {
        uvRect = frameInfo.uvs;
        RefreshPixelDimensions();
        if (pixelPerfect || autoResize)
            CalcSize();
        else if (resizeOffsetAnchor && anchor == AnchorPosition.TextureOffset)
            SetSize(width, height);
    }

    // Runs the clip's end action and tells onAnimDone, once. True when the
    // caller drops its current clip: the sprite no longer animates after an
    // action that did not start another clip.
    protected bool EndClip(SpriteAnimClipKind action)
    {
        switch (action)
        {
            case SpriteAnimClipKind.KeepLastFrame:
                PauseAnimPlayback();
                ShowFrameReceived(false);
                break;
            case SpriteAnimClipKind.ShowStatic:
                ShowStaticFrame();
                break;
            case SpriteAnimClipKind.StartDefault:
                if (onAnimDone != null)
                    onAnimDone(this);
                PlayAnimByIndex(defaultClip);
                return false;
            case SpriteAnimClipKind.HideSprite:
                Hide(true);
                break;
            case SpriteAnimClipKind.DisableObject:
                gameObject.active = false;
                break;
            case SpriteAnimClipKind.DestroyObject:
                // The handler hears of it once, before the object goes at
                // the end of the engine frame.
                if (onAnimDone != null)
                    onAnimDone(this);
                OnDestroy();
                KestromEngine.Object.Destroy(gameObject);
                return !isAnimating;
        }
        if (onAnimDone != null)
            onAnimDone(this);
        return !isAnimating;
    }
}
