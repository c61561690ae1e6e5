using System;
using KestromEngine;

// Grid clips played one after the other as one animation, with looping and
// bouncing over the whole sequence. The owning animated sprite steps it at
// its own fps; the sub-clips' rates only enter their pass times.
public class MultiAnimClip : IFrameClip
{
    static readonly GridAnimClip[] s_NoClips = new GridAnimClip[0];

    public string clipName;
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
        else if (loopsDone + 1 > extraLoops && extraLoops != -1)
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
