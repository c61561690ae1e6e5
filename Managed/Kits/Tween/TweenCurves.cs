using KestromEngine;

// The easing curves: pure functions of (start, end, progress) in single
// precision. Progress 0 is the start of a pass and 1 its end; only Linear and
// Spring clamp it, the rest extrapolate (the circular ones answer NaN once a
// square root's argument goes negative). They read no state, so the selector
// binds each once, without a target, for every tween.
public partial class Tween
{
    // The single-precision constants the curves are written with.
    const float Pi = 3.1415927f;
    const float HalfPi = 1.5707964f;
    const float TwoPi = 6.2831855f;
    const float BackOvershoot = 1.70158f;
    const float BackInOutScale = 1.525f;
    const float ElasticPeriod = 0.3f;

    // ---- Polynomial ------------------------------------------------------------------------------

    public static float EaseInQuad(float start, float end, float value)
    {
        float change = end - start;
        return change * value * value + start;
    }

    public static float EaseOutQuad(float start, float end, float value)
    {
        float change = end - start;
        return -change * value * (value - 2f) + start;
    }

    // Every in-out curve takes its second half from u = 1 on, so 0.5 is the second branch.
    public static float EaseInOutQuad(float start, float end, float value)
    {
        float change = end - start;
        float u = value / 0.5f;
        if (u < 1f)
            return change / 2f * u * u + start;
        u -= 1f;
        return -change / 2f * (u * (u - 2f) - 1f) + start;
    }

    public static float EaseInCubic(float start, float end, float value)
    {
        float change = end - start;
        return change * value * value * value + start;
    }

    public static float EaseOutCubic(float start, float end, float value)
    {
        float change = end - start;
        value -= 1f;
        return change * (value * value * value + 1f) + start;
    }

    public static float EaseInOutCubic(float start, float end, float value)
    {
        float change = end - start;
        float u = value / 0.5f;
        if (u < 1f)
            return change / 2f * u * u * u + start;
        u -= 2f;
        return change / 2f * (u * u * u + 2f) + start;
    }

    public static float EaseInQuart(float start, float end, float value)
    {
        float change = end - start;
        return change * value * value * value * value + start;
    }

    public static float EaseOutQuart(float start, float end, float value)
    {
        float change = end - start;
        value -= 1f;
        return -change * (value * value * value * value - 1f) + start;
    }

    public static float EaseInOutQuart(float start, float end, float value)
    {
        float change = end - start;
        float u = value / 0.5f;
        if (u < 1f)
            return change / 2f * u * u * u * u + start;
        u -= 2f;
        return -change / 2f * (u * u * u * u - 2f) + start;
    }

    public static float EaseInQuint(float start, float end, float value)
    {
        float change = end - start;
        return change * value * value * value * value * value + start;
    }

    public static float EaseOutQuint(float start, float end, float value)
    {
        float change = end - start;
        value -= 1f;
        return change * (value * value * value * value * value + 1f) + start;
    }

    public static float EaseInOutQuint(float start, float end, float value)
    {
        float change = end - start;
        float u = value / 0.5f;
        if (u < 1f)
            return change / 2f * u * u * u * u * u + start;
        u -= 2f;
        return change / 2f * (u * u * u * u * u + 2f) + start;
    }

    // ---- Sinusoidal, exponential, circular ------------------------------------------------------

    public static float EaseInSine(float start, float end, float value)
    {
        float change = end - start;
        return -change * Mathf.Cos(value * HalfPi) + change + start;
    }

    public static float EaseOutSine(float start, float end, float value)
    {
        float change = end - start;
        return change * Mathf.Sin(value * HalfPi) + start;
    }

    public static float EaseInOutSine(float start, float end, float value)
    {
        float change = end - start;
        return -change / 2f * (Mathf.Cos(Pi * value) - 1f) + start;
    }

    // No special case at the ends: progress 0 gives start + change / 1024.
    public static float EaseInExpo(float start, float end, float value)
    {
        float change = end - start;
        return change * Mathf.Pow(2f, 10f * (value - 1f)) + start;
    }

    // No special case at the ends: progress 1 gives start + change * (1 - 1 / 1024).
    public static float EaseOutExpo(float start, float end, float value)
    {
        float change = end - start;
        return change * (-Mathf.Pow(2f, -10f * value) + 1f) + start;
    }

    public static float EaseInOutExpo(float start, float end, float value)
    {
        float change = end - start;
        float u = value / 0.5f;
        if (u < 1f)
            return change / 2f * Mathf.Pow(2f, 10f * (u - 1f)) + start;
        u -= 1f;
        return change / 2f * (-Mathf.Pow(2f, -10f * u) + 2f) + start;
    }

    public static float EaseInCirc(float start, float end, float value)
    {
        float change = end - start;
        return -change * (Mathf.Sqrt(1f - value * value) - 1f) + start;
    }

    public static float EaseOutCirc(float start, float end, float value)
    {
        float change = end - start;
        value -= 1f;
        return change * Mathf.Sqrt(1f - value * value) + start;
    }

    public static float EaseInOutCirc(float start, float end, float value)
    {
        float change = end - start;
        float u = value / 0.5f;
        if (u < 1f)
            return -change / 2f * (Mathf.Sqrt(1f - u * u) - 1f) + start;
        u -= 2f;
        return change / 2f * (Mathf.Sqrt(1f - u * u) + 1f) + start;
    }

    // ---- Linear, spring, bounce, back, elastic --------------------------------------------------

    public static float Linear(float start, float end, float value)
    {
        return Mathf.Lerp(start, end, value);
    }

    // Overshoots (about 1.051 of the change at 0.5) and settles, exactly on the ends.
    public static float Spring(float start, float end, float value)
    {
        value = Mathf.Clamp01(value);
        float oneLess = 1f - value;
        float shape = (Mathf.Sin(value * Pi * (0.2f + 2.5f * value * value * value)) * Mathf.Pow(oneLess, 2.2f) + value) *
                      (1f + 1.2f * oneLess);
        return start + (end - start) * shape;
    }

    // Four parabolic arcs of factor 7.5625; thresholds and shifts are fractions of 2.75.
    public static float EaseOutBounce(float start, float end, float value)
    {
        float change = end - start;
        if (value < 1f / 2.75f)
            return change * (7.5625f * value * value) + start;
        if (value < 2f / 2.75f)
        {
            value -= 1.5f / 2.75f;
            return change * (7.5625f * value * value + 0.75f) + start;
        }
        if (value < 2.5f / 2.75f)
        {
            value -= 2.25f / 2.75f;
            return change * (7.5625f * value * value + 0.9375f) + start;
        }
        value -= 2.625f / 2.75f;
        return change * (7.5625f * value * value + 0.984375f) + start;
    }

    public static float EaseInBack(float start, float end, float value)
    {
        float change = end - start;
        return change * value * value * ((BackOvershoot + 1f) * value - BackOvershoot) + start;
    }

    public static float EaseOutBack(float start, float end, float value)
    {
        float change = end - start;
        value -= 1f;
        return change * (value * value * ((BackOvershoot + 1f) * value + BackOvershoot) + 1f) + start;
    }

    public static float EaseInOutBack(float start, float end, float value)
    {
        float change = end - start;
        float overshoot = BackOvershoot * BackInOutScale;
        float u = value / 0.5f;
        if (u < 1f)
            return change / 2f * (u * u * ((overshoot + 1f) * u - overshoot)) + start;
        u -= 2f;
        return change / 2f * (u * u * ((overshoot + 1f) * u + overshoot) + 2f) + start;
    }

    // The amplitude is the change itself and the phase shift a quarter period.
    public static float EaseOutElastic(float start, float end, float value)
    {
        float change = end - start;
        if (value == 0f)
            return start;
        if (value == 1f)
            return start + change;
        float shift = ElasticPeriod / 4f;
        return change * Mathf.Pow(2f, -10f * value) * Mathf.Sin((value - shift) * TwoPi / ElasticPeriod) + change + start;
    }

    // ---- Curves the appliers call themselves ----------------------------------------------------

    // Degrees on a circle of 360, the short way round; the result is left
    // unwrapped (350 towards 10 runs up to 370). A difference of exactly 180
    // interpolates directly.
    public static float CircularLerp(float start, float end, float value)
    {
        const float full = 360f;
        const float half = 180f;
        float difference = end - start;
        if (difference < -half)
            return start + ((full - start) + end) * value;
        if (difference > half)
            return start - ((full - end) + start) * value;
        return start + difference * value;
    }

    // A decaying oscillation that is 0 at both ends.
    public static float PunchCurve(float amplitude, float value)
    {
        if (value == 0f || value == 1f)
            return 0f;
        return amplitude * Mathf.Pow(2f, -10f * value) * Mathf.Sin(value * TwoPi / ElasticPeriod);
    }
}
