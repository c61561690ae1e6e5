using System;
using KestromEngine;

// Frame clips: lists of frame records with the rule that steps through them
// (forward, backward, a fixed number of extra passes or for ever, bouncing).
// A clip keeps no time: its sprite turns elapsed time into frames owed and
// asks for the next frame that many times (SpriteBase).

// A frame record as an object, so that each entry of a state definition can
// be edited in place.
[Serializable]
public class SpriteFrame
{
    public Rect uvs = new Rect(0f, 0f, 0f, 0f);
    public Vector2 scaleFactor = new Vector2(0.5f, 0.5f);
    public Vector2 topLeftOffset = new Vector2(-1f, 1f);
    public Vector2 bottomRightOffset = new Vector2(1f, -1f);

    public SpriteFrame()
    {
    }

    public SpriteFrame(SpriteFrame other)
    {
        Copy(other);
    }

    public void Copy(SpriteFrame other)
    {
        uvs = other.uvs;
        scaleFactor = other.scaleFactor;
        topLeftOffset = other.topLeftOffset;
        bottomRightOffset = other.bottomRightOffset;
    }

    public SPRITE_FRAME ToStruct()
    {
        SPRITE_FRAME frame;
        frame.uvs = uvs;
        frame.scaleFactor = scaleFactor;
        frame.topLeftOffset = topLeftOffset;
        frame.bottomRightOffset = bottomRightOffset;
        return frame;
    }
}

// What a sprite does when its clip is over (SpriteBase.AdvanceAnim acts on it).
public enum SpriteAnimClipKind
{
    KeepLastFrame = 0,
    ShowStatic = 1,
    StartDefault = 2,
    HideSprite = 3,
    DisableObject = 4,
    DestroyObject = 5,
}

// The editable definition of one state's clip; state sprites build their
// clips from a list of these.
[Serializable]
public class TextureAnimDef
{
    public string defName;
    // Texture paths of the frames: the older form of frameKeys.
    public string[] framePaths;
    // Asset keys of the frames' textures.
    public string[] frameKeys;
    public SpriteFrame[] frameInfos;
    public int extraLoops;
    public bool bounce;
    public float fps = 15f;
    public SpriteAnimClipKind endAction;

    public TextureAnimDef()
    {
        Allocate();
    }

    public TextureAnimDef(string name)
    {
        defName = name;
        Allocate();
    }

    // One frame entry per key (or per path, where the paths are more).
    public void Allocate()
    {
        if (framePaths == null)
            framePaths = new string[0];
        if (frameKeys == null)
            frameKeys = new string[0];
        if (frameInfos != null && frameInfos.Length == frameKeys.Length)
            return;
        frameInfos = new SpriteFrame[Math.Max(frameKeys.Length, framePaths.Length)];
        for (int i = 0; i < frameInfos.Length; ++i)
            frameInfos[i] = new SpriteFrame();
    }

    public void Copy(TextureAnimDef src)
    {
        defName = src.defName;
        extraLoops = src.extraLoops;
        bounce = src.bounce;
        fps = src.fps;
        endAction = src.endAction;
        framePaths = (string[])src.framePaths.Clone();
        frameKeys = (string[])src.frameKeys.Clone();
        frameInfos = new SpriteFrame[src.frameInfos.Length];
        for (int i = 0; i < frameInfos.Length; ++i)
            frameInfos[i] = new SpriteFrame(src.frameInfos[i]);
    }
}

public class SpriteAnimClip : IFrameClip, INamedState
{
    static readonly SPRITE_FRAME[] s_NoFrames = new SPRITE_FRAME[0];

    public SPRITE_FRAME[] frameRecords = s_NoFrames;
    // The name its sprite's state answers to; a change reaches the sprites'
    // name indices.
    public string clipName { get { return m_Name.Text; } set { m_Name.Set(value); } }
    StateName m_Name;
    ref StateName INamedState.Name { get { return ref m_Name; } }
    // The frame most recently handed out; -1 before the first.
    public int frameIndex = -1;
    public int direction = 1;
    public int loopsDone;
    // Started from its end: a pass that does not bounce restarts there.
    public bool startAtEnd;
    public float passSeconds;
    // Passes after the first; -1 for ever.
    public int extraLoops;
    public bool bounce;
    public float fps = 15f;
    // The clip's place in its sprite's list.
    public int listIndex = -1;
    public SpriteAnimClipKind endAction;

    public SpriteAnimClip()
    {
    }

    public SpriteAnimClip(SpriteAnimClip src)
    {
        CopyFrom(src);
    }

    protected void CopyFrom(SpriteAnimClip src)
    {
        frameRecords = (SPRITE_FRAME[])src.frameRecords.Clone();
        clipName = src.clipName;
        extraLoops = src.extraLoops;
        bounce = src.bounce;
        fps = src.fps;
        endAction = src.endAction;
        frameIndex = src.frameIndex;
        direction = src.direction;
        loopsDone = src.loopsDone;
        startAtEnd = src.startAtEnd;
        passSeconds = src.passSeconds;
        UpdatePassSeconds();
    }

    public virtual SpriteAnimClip Clone()
    {
        return new SpriteAnimClip(this);
    }

    public void Rewind()
    {
        frameIndex = -1;
        direction = 1;
        loopsDone = 0;
        startAtEnd = false;
    }

    public void RewindToEnd()
    {
        frameIndex = frameRecords.Length;
        direction = -1;
        loopsDone = 0;
        startAtEnd = true;
    }

    public void SetDirection(int d)
    {
        if (d < 0)
        {
            direction = -1;
            startAtEnd = true;
        }
        else
            direction = 1;
    }

    SpriteAnimClipKind IFrameClip.EndAction { get { return endAction; } }

    // The next frame into f; false when the clip is over, which leaves
    // frameIndex on the last frame handed out.
    public bool NextFrame(ref SPRITE_FRAME f)
    {
        int count = frameRecords.Length;
        if (count < 1)
            return false;
        int next = frameIndex + direction;
        if (next < 0 || next >= count)
        {
            if (direction > 0 && bounce)
            {
                // Turning back is no loop, and the last frame is not shown twice.
                direction = -1;
                frameIndex = Mathf.Clamp(frameIndex - 1, 0, count - 1);
                f = frameRecords[frameIndex];
                return true;
            }
            if (loopsDone >= extraLoops && extraLoops != -1)
                return false;
            ++loopsDone;
            if (bounce)
            {
                direction = -direction;
                next = Mathf.Clamp(frameIndex + direction, 0, count - 1);
            }
            else
                next = startAtEnd ? count - 1 : 0;
        }
        frameIndex = next;
        f = frameRecords[frameIndex];
        return true;
    }

    public SPRITE_FRAME CurrentFrame()
    {
        return frameRecords[Math.Max(frameIndex, 0)];
    }

    public SPRITE_FRAME FrameAt(int i)
    {
        return frameRecords[i];
    }

    public void SetFrameIndex(int i)
    {
        if (i >= 0 && i < frameRecords.Length)
            frameIndex = i;
    }

    public void SetFrames(SPRITE_FRAME[] list)
    {
        frameRecords = list;
        UpdatePassSeconds();
    }

    public void AppendFrames(SPRITE_FRAME[] list)
    {
        SPRITE_FRAME[] joined = new SPRITE_FRAME[frameRecords.Length + list.Length];
        frameRecords.CopyTo(joined, 0);
        list.CopyTo(joined, frameRecords.Length);
        SetFrames(joined);
    }

    // Cells row by row, rows going down in texture space; records the grid
    // does not reach stay all zero.
    public SPRITE_FRAME[] BuildGrid(Vector2 start, Vector2 cell, int columns, int rows, int count)
    {
        frameRecords = new SPRITE_FRAME[count];
        frameRecords[0] = CellFrame(start.x, start.y, cell);
        int i = 0;
        for (int row = 0; row < rows; ++row)
        {
            for (int column = 0; column < columns && i < count; ++column)
                frameRecords[i++] = CellFrame(start.x + cell.x * column, start.y - cell.y * row, cell);
        }
        UpdatePassSeconds();
        return frameRecords;
    }

    // Cells stepping right, wrapping to the next row down at the texture's
    // right edge. The pass time is left as it was.
    public SPRITE_FRAME[] BuildWrappedGrid(Vector2 start, Vector2 cell, int count)
    {
        frameRecords = new SPRITE_FRAME[count];
        frameRecords[0] = CellFrame(start.x, start.y, cell);
        float x = start.x;
        float y = start.y;
        for (int i = 1; i < count; ++i)
        {
            x += cell.x;
            if (x + cell.x > 1.01f)
            {
                x = 0f;
                y -= cell.y;
            }
            frameRecords[i] = CellFrame(x, y, cell);
        }
        return frameRecords;
    }

    public SPRITE_FRAME[] BuildWrappedGrid(Vector2 start, Vector2 cell, int columns, int rows, int count)
    {
        return BuildWrappedGrid(start, cell, count);
    }

    public void BuildFromDef(TextureAnimDef def, int index)
    {
        if (def == null || def.frameInfos == null)
            return;
        frameRecords = new SPRITE_FRAME[def.frameInfos.Length];
        listIndex = index;
        clipName = def.defName;
        extraLoops = def.extraLoops;
        bounce = def.bounce;
        fps = def.fps;
        endAction = def.endAction;
        for (int i = 0; i < frameRecords.Length; ++i)
        {
            SpriteFrame entry = def.frameInfos[i];
            if (entry == null)
            {
                KitServices.LogError("Clip \"" + def.defName + "\": frame entry " + i +
                                     " is missing; it and the frames after it stay empty.");
                break;
            }
            frameRecords[i] = entry.ToStruct();
        }
        UpdatePassSeconds();
    }

    // A point of the whole play, 0 the start and 1 the end of the last pass.
    public void SeekNormalized(float t)
    {
        if (!FindPass(ref t, extraLoops, ref loopsDone))
        {
            SeekInPass(t);
            return;
        }
        int last = frameRecords.Length - 1;
        if (!bounce)
            frameIndex = (int)(last * t);
        else if (t < 0.5f)
        {
            frameIndex = (int)(last * (t / 0.5f));
            direction = 1;
        }
        else
        {
            frameIndex = last - (int)(last * ((t - 0.5f) / 0.5f));
            direction = -1;
        }
    }

    // Clamps t, a point of the whole play, to 0..1. With extra passes it
    // finds the pass t falls in (into loopsDone), turns t into the point
    // inside that pass and answers true; a single or endless pass answers false.
    internal static bool FindPass(ref float t, int extraLoops, ref int loopsDone)
    {
        t = Mathf.Clamp01(t);
        if (extraLoops < 1)
            return false;
        float share = 1f / (extraLoops + 1);
        loopsDone = (int)Math.Floor(t / share);
        t = (t - loopsDone * share) / share;
        return true;
    }

    public void SeekInPass(float t)
    {
        frameIndex = (int)((frameRecords.Length - 1) * t);
    }

    public void UpdatePassSeconds()
    {
        passSeconds = 1f / fps * frameRecords.Length;
    }

    public float PassSeconds { get { return passSeconds; } }
    public int FrameCount { get { return frameRecords.Length; } }
    public int FrameIndex { get { return frameIndex; } }
    public int Direction { get { return direction; } }

    // -1 for a clip that loops for ever.
    public float TotalSeconds
    {
        get
        {
            if (extraLoops < 0)
                return -1f;
            float pass = bounce ? passSeconds * 2f : passSeconds;
            return pass + extraLoops * pass;
        }
    }

    public int FramesShown
    {
        get
        {
            if (extraLoops == -1)
                return -1;
            int shown = (extraLoops + 1) * frameRecords.Length;
            return bounce ? shown * 2 : shown;
        }
    }

    // One cycle of a clip that loops for ever (FramesPerLoop); 0 for a clip that ends.
    public int FramesPerCycle
    {
        get { return extraLoops == -1 ? (int)FramesPerLoop : 0; }
    }

    // The frames between two loops counted: once through, or there and back
    // without repeating the turning frames (two for a single frame); 0 for
    // a clip without frames.
    internal long FramesPerLoop
    {
        get
        {
            long count = frameRecords.Length;
            if (count < 1)
                return 0;
            return bounce ? 2 * Math.Max(count - 1, 1) : count;
        }
    }

    int IFrameClip.Phase { get { return 0; } }

    public double SkipLoops(double owed, bool stepStart)
    {
        double loops;
        return AfterWholeLoops(owed, FramesPerLoop, extraLoops, ref loopsDone, out loops);
    }

    // The frames left of owed once whole loops of framesPerLoop frames are
    // taken out (how many into loops), each counted in loopsDone while the
    // play has an end (extraLoops not -1): as many as leave at least two
    // loops to walk, and never the loop that ends the play. Exact in double
    // for an endless play of any length (the remainder is taken by fmod).
    internal static double AfterWholeLoops(double owed, long framesPerLoop, int extraLoops, ref int loopsDone,
                                           out double loops)
    {
        loops = 0.0;
        double perLoop = framesPerLoop;
        if (framesPerLoop < 1 || !(owed >= 3.0 * perLoop))
            return owed;
        loops = Math.Floor(owed / perLoop) - 2.0;
        if (extraLoops == -1)
            return 2.0 * perLoop + owed % perLoop;
        loops = Math.Min(loops, (double)extraLoops - loopsDone);
        if (loops < 1.0)
        {
            loops = 0.0;
            return owed;
        }
        loopsDone += (int)loops;
        return owed - loops * perLoop;
    }

    // The frames NextFrame hands out from RewindToEnd until it answers
    // false: from the last frame down, and each further loop there and back
    // (bouncing) or down again; -1 for a clip that loops for ever.
    public long FramesInReversedPlay()
    {
        long count = frameRecords.Length;
        if (extraLoops == -1)
            return -1;
        long loops = Math.Max(extraLoops, 0);
        if (count < 1)
            return 0;
        return bounce ? count + loops * 2 * Math.Max(count - 1, 1) : (loops + 1) * count;
    }

    // The frames NextFrame hands out from Rewind until it answers false; -1
    // for a clip that loops for ever. A bounce shows its last frame once and
    // its first once a loop, save a single frame, shown going and coming.
    public long FramesInPlay()
    {
        long count = frameRecords.Length;
        if (extraLoops == -1)
            return -1;
        long loops = Math.Max(extraLoops, 0);
        if (!bounce)
            return (loops + 1) * count;
        if (count == 1)
            return 2 * (loops + 1);
        return count < 1 ? 0 : 2 * count - 1 + loops * 2 * (count - 1);
    }

    static SPRITE_FRAME CellFrame(float x, float y, Vector2 cell)
    {
        SPRITE_FRAME frame = new SPRITE_FRAME(0f);
        frame.uvs = new Rect(x, y, 0f, 0f);
        frame.uvs.xMax = x + cell.x;
        frame.uvs.yMax = y + cell.y;
        return frame;
    }
}

// A clip cut from a grid of equal cells given in pixels of its sprite's texture.
public class GridAnimClip : SpriteAnimClip
{
    public Vector2 pixelStart;
    public Vector2 pixelCellSize;
    public int columns;
    public int rows;
    public int cellCount;

    public GridAnimClip()
    {
    }

    public GridAnimClip(GridAnimClip src)
    {
        CopyFrom(src);
    }

    protected void CopyFrom(GridAnimClip src)
    {
        base.CopyFrom(src);
        pixelStart = src.pixelStart;
        pixelCellSize = src.pixelCellSize;
        columns = src.columns;
        rows = src.rows;
        cellCount = src.cellCount;
    }

    public override SpriteAnimClip Clone()
    {
        return new GridAnimClip(this);
    }

    public void BuildFromPixels(SpriteRoot sprite)
    {
        if (cellCount <= 0)
            return;
        BuildGrid(sprite.PixelCoordToUV(pixelStart), sprite.PixelSizeToUV(pixelCellSize), columns, rows, cellCount);
    }
}
