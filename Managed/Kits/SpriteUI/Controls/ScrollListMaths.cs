using KestromEngine;

// The scroll list's arithmetic, kept free of engine calls: play amount and
// overscroll allowance, drag speed and its damping past the ends, coasting
// with friction and spring, and the visible index range. A play amount of 0
// (content exactly as long as the window) makes every quotient by it 0, so
// that position, speed and allowance stay finite.
public static class ScrollListMaths
{
    public const float FrictionPerStep = 0.4f;
    public const float SpringPerStep = 1f;
    public const float StepSeconds = 0.166f;
    public const float HeldSmoothing = 0.55333334f;
    public const float RestSpeed = 0.0001f;
    public const float RestEnd = 1.001f;

    public static float PlayAmount(float rowLength, float gap, float viewable)
    {
        return rowLength + gap - viewable;
    }

    public static float Quotient(float numerator, float denominator)
    {
        return denominator != 0f ? numerator / denominator : 0f;
    }

    public static float OverscrollAllowance(float viewable, float play)
    {
        return Quotient(viewable, play) * 0.5f;
    }

    // The scroll fraction that keeps the row's offset when its play changes.
    public static float ResizedFraction(float oldPlay, float fraction, float newPlay)
    {
        return Mathf.Clamp01(Quotient(oldPlay * fraction, newPlay));
    }

    // The row's offset along its axis for a scroll fraction; a row shorter
    // than its window never moves.
    public static float RootOffset(float play, float fraction)
    {
        return Mathf.Max(0f, play) * fraction;
    }

    // The scroll speed of a drag step from the pointer's move in the list's
    // local space: a row dragged left or up scrolls forward.
    public static float DragSpeed(float difference, float play, float localScale, bool horizontal)
    {
        return (horizontal ? -difference : difference) * Quotient(1f, play) * localScale;
    }

    // A drag past an end moves the row less and less; at an overshoot of the
    // allowance it no longer moves.
    public static float DampedDragSpeed(float speed, float fraction, float allowance)
    {
        float next = fraction + speed;
        if (next > 1f)
            return speed * Mathf.Clamp01(1f - Quotient(next - 1f, allowance));
        if (next < 0f)
            return speed * Mathf.Clamp01(Quotient(next, allowance) + 1f);
        return speed;
    }

    // The speed a release throws with: the average of the last frames held.
    public static float AverageSpeed(float average, float speed)
    {
        return Mathf.Lerp(average, speed, HeldSmoothing);
    }

    // One frame of coasting: friction, the spring back past an end, and rest
    // at a tiny speed. The caller then moves to fraction + speed. A long
    // frame takes at most all the speed and all the overshoot: friction
    // stops the row, never reverses it; the spring brings it to its end,
    // never past it.
    public static void Coast(ref float fraction, ref float speed, float frameTime, float allowance)
    {
        float k = frameTime / StepSeconds;
        speed -= speed * Mathf.Min(FrictionPerStep * k, 1f);
        float spring = Mathf.Min(SpringPerStep * k, 1f);
        if (fraction < 0f)
        {
            fraction -= fraction * spring;
            speed *= Mathf.Clamp01(1f + Quotient(fraction, allowance));
        }
        else if (fraction > 1f)
        {
            fraction -= (fraction - 1f) * spring;
            speed *= Mathf.Clamp01(1f - Quotient(fraction - 1f, allowance));
        }
        if (Mathf.Abs(speed) < RestSpeed)
        {
            speed = 0f;
            if (fraction > -RestSpeed && fraction < RestSpeed)
                fraction = Mathf.Clamp01(fraction);
        }
    }

    public static bool AtRest(float fraction, float speed)
    {
        return fraction >= 0f && fraction <= RestEnd && speed == 0f;
    }

    // The item the visible range is searched from, always one of the items:
    // a fraction that is no number (a script's, or one a hostile scale made)
    // starts at the first.
    public static int EstimateIndex(int count, float fraction)
    {
        if (!(fraction > 0f))
            return 0;
        if (fraction >= 1f)
            return count - 1;
        return System.Math.Min(count - 1, (int)((count - 1) * fraction));
    }

    // An item's trailing coordinate reaches a window edge: at or past it along x,
    // at or below it along y.
    public static bool Reaches(float trailing, float edge, bool horizontal)
    {
        return horizontal ? trailing >= edge : trailing <= edge;
    }

    // The first and last item shown through the window, from the items'
    // trailing coordinates in the row's space; false when no item reaches the
    // leading edge. Walks from the estimate only as far as it must.
    public static bool VisibleRange(float[] trailing, int count, float fraction, float leadingEdge, float farEdge,
                                    bool horizontal, out int first, out int last)
    {
        first = last = -1;
        count = System.Math.Min(count, trailing != null ? trailing.Length : 0);
        if (count <= 0)
            return false;
        int i = EstimateIndex(count, fraction);
        if (!Reaches(trailing[i], leadingEdge, horizontal))
        {
            while (i < count && !Reaches(trailing[i], leadingEdge, horizontal))
                ++i;
            if (i == count)
                return false;
        }
        else
        {
            while (i > 0 && Reaches(trailing[i - 1], leadingEdge, horizontal))
                --i;
        }
        first = last = i;
        if (Reaches(trailing[i], farEdge, horizontal))
            return true;
        for (last = i + 1; last < count - 1 && !Reaches(trailing[last], farEdge, horizontal); ++last)
        {
        }
        if (last >= count)
            last = count - 1;
        return true;
    }
}
