using KestromEngine;

// The arithmetic of split bars and slider knobs, kept free of engine calls.
// A track of no length (an inset of half the bar or more, or a bar 0 wide)
// gives fractions and values of 0, never a division by zero.
public static class BarMaths
{
    // The part of the bar's width kept free at each end.
    public static float InsetFraction(float endInset, float width)
    {
        return TrackLength(width, endInset) > 0f ? endInset / width : 0f;
    }

    public static float UsableFraction(float insetFraction)
    {
        return 1f - insetFraction * 2f;
    }

    // How far the knob travels between the values 0 and 1; never below 0.
    public static float TrackLength(float width, float endInset)
    {
        return Mathf.Max(0f, width - endInset * 2f);
    }

    // Where the filled and empty parts of a slider meet for a value.
    public static float SplitAt(float insetFraction, float usableFraction, float value)
    {
        return insetFraction + value * usableFraction;
    }

    public static float ValueFromPosition(float x, float originX, float trackLength)
    {
        return trackLength > 0f ? (x - originX) / trackLength : 0f;
    }

    // The knob's place at value 0 in the slider's local space: the bar's left
    // end plus the inset, at its vertical centre, for each sprite anchor.
    public static Vector3 KnobBasePosition(int anchor, float width, float height, float endInset, float knobDepth)
    {
        float x = 0f, y = 0f;
        if (anchor >= 0 && anchor <= 9)
        {
            int column = anchor == 9 ? 1 : anchor % 3;
            int row = anchor == 9 ? 1 : anchor / 3;
            x = -0.5f * column * width + endInset;
            y = (row - 1) * 0.5f * height;
        }
        return new Vector3(x, y, -knobDepth);
    }

    // A knob moves by the pointer's step and stops at the track's ends.
    public static float DraggedKnobX(float knobX, float step, float originX, float trackLength)
    {
        return Mathf.Clamp(knobX + step, originX, originX + trackLength);
    }

    // The last drag point is held within half a knob beyond the ends, so that
    // a pointer dragged past an end moves the knob again once it is back.
    public static float HeldDragX(float dragX, float originX, float halfKnobWidth, float trackLength)
    {
        return Mathf.Clamp(dragX, originX - halfKnobWidth, originX + halfKnobWidth + trackLength);
    }
}
