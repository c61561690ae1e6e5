using KestromEngine;

// Easing and interpolation helpers on floats and vectors. The game's panels
// call HermiteEase and OvershootEase once per frame of a slide.
public class InterpolationMath
{
    const float Pi = 3.1415927f;
    // Not 2π: the bounce's frequency as the curve was tuned.
    const float BounceFrequency = 6.28f;
    // Below this length Vector3.Normalize gives the zero vector.
    const float ShortestLine = 1e-5f;

    public static float HermiteEase(float start, float end, float t)
    {
        return Mathf.Lerp(start, end, t * t * (3.0f - 2.0f * t));
    }

    public static float SineEaseOut(float start, float end, float t)
    {
        return Mathf.Lerp(start, end, Mathf.Sin(t * Pi * 0.5f));
    }

    public static float CosineEaseIn(float start, float end, float t)
    {
        return Mathf.Lerp(start, end, 1.0f - Mathf.Cos(t * Pi * 0.5f));
    }

    // Starts at start, swings past end and settles on it at t = 1.
    public static float OvershootEase(float start, float end, float t)
    {
        t = Mathf.Clamp01(t);
        float u = (Mathf.Sin(t * Pi * (0.2f + 2.5f * t * t * t)) * Mathf.Pow(1.0f - t, 2.2f) + t) *
                  (1.0f + 1.2f * (1.0f - t));
        return start + (end - start) * u;
    }

    // An empty range is a step at min: 0 below it, 1 from it on.
    public static float SmoothStep(float x, float min, float max)
    {
        if (min == max)
            return x < min ? 0f : 1f;
        x = Mathf.Clamp(x, min, max);
        float v = (x - min) / (max - min);
        return -2.0f * v * v * v + 3.0f * v * v;
    }

    public static float LerpUnclamped(float start, float end, float t)
    {
        return (1.0f - t) * start + t * end;
    }

    // On the infinite line; a line too short to have a direction gives its start.
    public static Vector3 ClosestPointOnLine(Vector3 lineStart, Vector3 lineEnd, Vector3 point)
    {
        Vector3 d;
        if (!DirectionOf(lineStart, lineEnd, out d))
            return lineStart;
        float k = Vector3.Dot(point - lineStart, d) / Vector3.Dot(d, d);
        return lineStart + k * d;
    }

    public static Vector3 ClosestPointOnSegment(Vector3 lineStart, Vector3 lineEnd, Vector3 point)
    {
        Vector3 d;
        if (!DirectionOf(lineStart, lineEnd, out d))
            return lineStart;
        float k = Vector3.Dot(point - lineStart, d) / Vector3.Dot(d, d);
        k = Mathf.Clamp(k, 0f, (lineEnd - lineStart).magnitude);
        return lineStart + k * d;
    }

    public static float BounceCurve(float x)
    {
        return Mathf.Abs(Mathf.Sin(BounceFrequency * (x + 1.0f) * (x + 1.0f)) * (1.0f - x));
    }

    public static bool NearlyEqual(float a, float b, float range)
    {
        return Mathf.Abs(a - b) < range;
    }

    public static bool NearlyEqual(Vector3 a, Vector3 b, float range)
    {
        return (a - b).sqrMagnitude < range * range;
    }

    // The short way round a 0-360 circle; t is not clamped and the result not wrapped.
    public static float LerpDegrees(float start, float end, float t)
    {
        float difference = end - start;
        if (difference < -180f)
            return start + ((360f - start) + end) * t;
        if (difference > 180f)
            return start - ((360f - end) + start) * t;
        return start + difference * t;
    }

    static bool DirectionOf(Vector3 lineStart, Vector3 lineEnd, out Vector3 direction)
    {
        Vector3 line = lineEnd - lineStart;
        direction = Vector3.Normalize(line);
        return line.magnitude > ShortestLine;
    }
}

// Interpolation of angles in degrees and a logarithmic ease.
public class AngleInterpolation
{
    public static float LerpDegrees(float start, float end, float t)
    {
        return InterpolationMath.LerpDegrees(start, end, t);
    }

    // Rises steeply, then flattens: 1 + log(t + 0.01) / |log(0.01)| of the way.
    public static float LogEase(float start, float end, float t)
    {
        return start + (end - start) * (1.0f + Mathf.Log(t + 0.01f) / Mathf.Abs(Mathf.Log(0.01f)));
    }

    // Per axis the short way round, t clamped to [0, 1].
    public static Vector3 LerpAnglesPerAxis(Vector3 a, Vector3 b, float t)
    {
        t = Mathf.Clamp01(t);
        return new Vector3(a.x + ShortestTurn(a.x, b.x) * t, a.y + ShortestTurn(a.y, b.y) * t,
                           a.z + ShortestTurn(a.z, b.z) * t);
    }

    static float ShortestTurn(float from, float to)
    {
        float d = Mathf.Repeat(to - from, 360f);
        return d > 180f ? d - 360f : d;
    }
}
