using System;
using KestromEngine;

// Grid clips played one after the other as one animation, with looping and
// bouncing over the whole sequence. The owning animated sprite steps it at
// its own fps; the sub-clips' rates only enter their pass times.
public class MultiAnimClip : IFrameClip, INamedState
{
    static readonly GridAnimClip[] s_NoClips = new GridAnimClip[0];

    // The name its sprite's state answers to; a change reaches the sprites'
    // name indices.
    public string clipName { get { return m_Name.Text; } set { m_Name.Set(value); } }
    StateName m_Name;
    ref StateName INamedState.Name { get { return ref m_Name; } }
    public GridAnimClip[] clips = s_NoClips;
    // Passes after the first over the whole sequence; -1 for ever.
    public int extraLoops;
    public bool bounce;
    public float fps = 15f;
    public SpriteAnimClipKind endAction;
    public int spareValue;
    [NonSerialized] public int clipIndex;
    [NonSerialized] public int direction = 1;
    [NonSerialized] public int loopsDone;
    // -1 when the sequence plays for ever.
    [NonSerialized] public float totalSeconds;
    [NonSerialized] public bool lastStepResult;
    [NonSerialized] public int spareIndex;
    // Frames stepped over the whole sequence.
    [NonSerialized] public int framePosition = -1;
    // loopsDone when the sequence last skipped loops of its own.
    [NonSerialized] int m_LoopsAtSequenceSkip = -1;

    public MultiAnimClip()
    {
    }

    public MultiAnimClip(MultiAnimClip src)
    {
        clipName = src.clipName;
        extraLoops = src.extraLoops;
        bounce = src.bounce;
        fps = src.fps;
        endAction = src.endAction;
        clipIndex = src.clipIndex;
        direction = src.direction;
        loopsDone = src.loopsDone;
        totalSeconds = src.totalSeconds;
        clips = new GridAnimClip[src.clips.Length];
        for (int i = 0; i < clips.Length; ++i)
            clips[i] = (GridAnimClip)src.clips[i].Clone();
        UpdateTotalSeconds();
    }

    public MultiAnimClip Clone()
    {
        return new MultiAnimClip(this);
    }

    public GridAnimClip CurrentClip()
    {
        return clips[clipIndex];
    }

    public void SetAnimsOwner(SpriteRoot sprite)
    {
        for (spareIndex = 0; spareIndex < clips.Length; ++spareIndex)
            clips[spareIndex].BuildFromPixels(sprite);
        UpdateTotalSeconds();
    }

    SpriteAnimClipKind IFrameClip.EndAction { get { return endAction; } }

    public bool NextFrame(ref SPRITE_FRAME f)
    {
        int count = clips.Length;
        if (count < 1)
            return false;
        lastStepResult = clips[clipIndex].NextFrame(ref f);
        if (lastStepResult)
        {
            framePosition += direction;
            return true;
        }
        int next = clipIndex + direction;
        if (next >= 0 && next < count)
        {
            clipIndex = next;
            clips[clipIndex].Rewind();
            if (direction < 0)
                EnterBackward(ref f);
        }
        else if (direction > 0 && bounce)
        {
            // One sub-clip replays backward without repeating its last frame;
            // with several the backward pass starts in the second-to-last.
            direction = -1;
            clipIndex = Mathf.Clamp(clipIndex - 1, 0, count - 1);
            clips[clipIndex].Rewind();
            EnterBackward(ref f);
        }
        else if (loopsDone >= extraLoops && extraLoops != -1)
            return false;
        else
        {
            ++loopsDone;
            if (bounce)
            {
                direction = -direction;
                clipIndex = Mathf.Clamp(clipIndex + direction, 0, count - 1);
                clips[clipIndex].Rewind();
                if (direction < 0)
                    clips[clipIndex].RewindToEnd();
                clips[clipIndex].NextFrame(ref f);
            }
            else
            {
                clipIndex = 0;
                framePosition = -1;
                clips[0].Rewind();
            }
        }
        framePosition += direction;
        clips[clipIndex].NextFrame(ref f);
        return true;
    }

    public SPRITE_FRAME CurrentFrame()
    {
        return clips[Math.Max(clipIndex, 0)].CurrentFrame();
    }

    public void AppendFramesTo(int i, SPRITE_FRAME[] list)
    {
        if (i >= clips.Length)
            return;
        clips[i].AppendFrames(list);
        UpdateTotalSeconds();
    }

    public void SetClipFrames(int i, SPRITE_FRAME[] list)
    {
        if (i >= clips.Length)
            return;
        clips[i].SetFrames(list);
        UpdateTotalSeconds();
    }

    public void AddClip(GridAnimClip clip)
    {
        GridAnimClip[] grown = new GridAnimClip[clips.Length + 1];
        clips.CopyTo(grown, 0);
        grown[clips.Length] = clip;
        clips = grown;
        UpdateTotalSeconds();
    }

    public void ResetForward()
    {
        clipIndex = 0;
        direction = 1;
        loopsDone = 0;
        framePosition = -1;
        for (spareIndex = 0; spareIndex < clips.Length; ++spareIndex)
            clips[spareIndex].Rewind();
    }

    public void ResetBackward()
    {
        for (spareIndex = 0; spareIndex < clips.Length; ++spareIndex)
            clips[spareIndex].RewindToEnd();
        direction = -1;
        framePosition = GetTotalFrameCount() - 1;
        clipIndex = clips.Length - 1;
    }

    public void SeekNormalized(float t)
    {
        SpriteAnimClip.FindPass(ref t, extraLoops, ref loopsDone);
        SeekInPass(t);
    }

    // A point of one pass over the sequence; a bouncing pass walks the
    // sub-clips forward in its first half and backward in its second.
    public void SeekInPass(float t)
    {
        int total = GetTotalFrameCount();
        if (total <= 0)
            return;
        bool backward = bounce && t >= 0.5f;
        float d = !bounce ? t : backward ? (t - 0.5f) / 0.5f : 2f * t;
        direction = backward ? -1 : 1;
        for (int step = 0; step < clips.Length; ++step)
        {
            int i = backward ? clips.Length - 1 - step : step;
            float share = (float)clips[i].FramesShown / total;
            if (share < d)
            {
                d -= share;
                continue;
            }
            clipIndex = i;
            clips[i].SeekNormalized(backward ? 1f - d / share : d / share);
            if (backward)
                clips[i].SetDirection(-1);
            framePosition = FramesBefore(i) + clips[i].frameIndex;
            return;
        }
    }

    // The frames shown by all passes over the sequence's sub-clips; -1 when
    // any of them plays for ever.
    public int GetTotalFrameCount()
    {
        return FramesBefore(clips.Length);
    }

    public void UpdateTotalSeconds()
    {
        if (extraLoops < 0)
        {
            totalSeconds = -1f;
            return;
        }
        float sum = 0f;
        for (int i = 0; i < clips.Length; ++i)
        {
            float seconds = clips[i].TotalSeconds;
            if (seconds < 0f)
            {
                totalSeconds = -1f;
                return;
            }
            sum += seconds;
        }
        if (bounce)
            sum *= 2f;
        totalSeconds = sum + extraLoops * sum;
    }

    // A sequence that loops for ever without bouncing is back at its first
    // sub-clip's start after each sub-clip's whole play. A bouncing one, or
    // one whose sub-clip never ends or shows no frame, is not reduced.
    public int FramesPerCycle
    {
        get
        {
            if (extraLoops != -1 || bounce || clips.Length < 1)
                return 0;
            long sum = 0;
            foreach (GridAnimClip clip in clips)
            {
                long frames = clip.FramesInPlay();
                if (frames < 1)
                    return 0;
                sum += frames;
                if (sum > int.MaxValue)
                    return 0;
            }
            return (int)sum;
        }
    }

    int IFrameClip.Phase { get { return 2 * clipIndex + (direction < 0 ? 1 : 0); } }

    // First within the current sub-clip (its own loops, endless or long),
    // then over the sequence's loops, at a step's start, on reaching the
    // first sub-clip and after a loop of its own: at most a few times a
    // loop, each costing one pass over the sub-clips.
    public double SkipLoops(double owed, bool stepStart)
    {
        if (clips.Length < 1)
            return owed;
        if (clipIndex >= 0 && clipIndex < clips.Length)
        {
            double subLoops;
            GridAnimClip current = clips[clipIndex];
            owed = SpriteAnimClip.AfterWholeLoops(owed, current.FramesPerLoop, current.extraLoops,
                                                  ref current.loopsDone, out subLoops);
            MovePosition(subLoops * current.FramesPerLoop * direction);
        }
        if (!stepStart && clipIndex != 0 && loopsDone == m_LoopsAtSequenceSkip)
            return owed;
        m_LoopsAtSequenceSkip = loopsDone;
        long drift;
        long perLoop = FramesPerSequenceLoop(out drift);
        double loops;
        owed = SpriteAnimClip.AfterWholeLoops(owed, perLoop, extraLoops, ref loopsDone, out loops);
        MovePosition(loops * drift);
        return owed;
    }

    // The calls of NextFrame from one counted loop of the sequence to the
    // next (0 when unknown: a sub-clip that plays for ever), and how far
    // framePosition moves over them. Going forward each sub-clip hands out
    // its whole play; bouncing, the sequence comes back through the
    // sub-clips before the last, backward, and forward again from the
    // second, and a sub-clip entered that way drops the frame it starts on.
    // A sub-clip that shows nothing still takes one call.
    long FramesPerSequenceLoop(out long drift)
    {
        drift = 0;
        if (!bounce)
        {
            // Played backward, the sequence replays its first sub-clip
            // forward once it has wrapped.
            if (direction < 0)
                return clipIndex == 0 ? Math.Max(clips[0].FramesInPlay(), 0) : 0;
            long sum = 0;
            foreach (GridAnimClip clip in clips)
            {
                long frames = clip.FramesInPlay();
                if (frames < 0)
                    return 0;
                sum += Math.Max(frames, 1);
            }
            return sum;
        }
        int count = clips.Length;
        long forward = 0, backward = 0;
        for (int i = Math.Min(1, count - 1); i < count; ++i)
        {
            long frames = clips[i].FramesInPlay();
            if (frames < 0)
                return 0;
            forward += i == Math.Min(1, count - 1) ? Math.Max(frames - 1, 1) : Math.Max(frames, 1);
        }
        for (int i = Math.Max(count - 2, 0); i >= 0; --i)
        {
            long frames = clips[i].FramesInReversedPlay();
            if (frames < 0)
                return 0;
            backward += Math.Max(frames - 1, 1);
        }
        drift = forward - backward;
        return forward + backward;
    }

    void MovePosition(double frames)
    {
        framePosition = (int)Math.Max(int.MinValue, Math.Min(int.MaxValue, framePosition + frames));
    }

    public float TotalSeconds { get { return totalSeconds; } }
    public int FramePosition { get { return framePosition; } }

    void EnterBackward(ref SPRITE_FRAME f)
    {
        clips[clipIndex].RewindToEnd();
        clips[clipIndex].NextFrame(ref f);
    }

    // FramesShown of the sub-clips before end; -1 when one of them is endless.
    int FramesBefore(int end)
    {
        int sum = 0;
        for (int i = 0; i < end; ++i)
        {
            int shown = clips[i].FramesShown;
            if (shown < 0)
                return -1;
            sum += shown;
        }
        return sum;
    }
}
