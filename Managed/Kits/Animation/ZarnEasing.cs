using System;

// The 42 easing curves, all in the EasingFunction shape (t time, b start,
// c change, d duration), the selector that names them, and the punch curve
// of the crash kinds. Single-precision constants; intermediates may be
// wider. The out-in curves run the out curve over the first half and the in
// curve over the second, each covering half the change.
public abstract partial class ZarnAnimation
{
    public enum KindC
    {
        Linear = 0,
        BackIn = 1, BackOut = 2, BackInOut = 3, BackOutIn = 4,
        BounceIn = 5, BounceOut = 6, BounceInOut = 7, BounceOutIn = 8,
        CircIn = 9, CircOut = 10, CircInOut = 11, CircOutIn = 12,
        CubicIn = 13, CubicOut = 14, CubicInOut = 15, CubicOutIn = 16,
        ElasticIn = 17, ElasticOut = 18, ElasticInOut = 19, ElasticOutIn = 20,
        ExpoIn = 21, ExpoOut = 22, ExpoInOut = 23, ExpoOutIn = 24,
        QuadIn = 25, QuadOut = 26, QuadInOut = 27, QuadOutIn = 28,
        QuartIn = 29, QuartOut = 30, QuartInOut = 31, QuartOutIn = 32,
        QuintIn = 33, QuintOut = 34, QuintInOut = 35, QuintOutIn = 36,
        SineIn = 37, SineOut = 38, SineInOut = 39, SineOutIn = 40,
        Spring = 41,
    }

    const float Pi = 3.14159274f;
    const float HalfPi = 1.57079637f;
    protected const float TwoPi = 6.28318548f;
    const float BackOvershoot = 1.70158f;
    const float BackInOutOvershoot = BackOvershoot * 1.525f;
    const float ElasticPeriod = 0.3f;

    // Bound once: the curves read no state, so every animation shares them.
    static readonly EasingFunction[] s_Curves =
    {
        Linear,
        BackIn, BackOut, BackInOut, BackOutIn,
        BounceIn, BounceOut, BounceInOut, BounceOutIn,
        CircIn, CircOut, CircInOut, CircOutIn,
        CubicIn, CubicOut, CubicInOut, CubicOutIn,
        ElasticIn, ElasticOut, ElasticInOut, ElasticOutIn,
        ExpoIn, ExpoOut, ExpoInOut, ExpoOutIn,
        QuadIn, QuadOut, QuadInOut, QuadOutIn,
        QuartIn, QuartOut, QuartInOut, QuartOutIn,
        QuintIn, QuintOut, QuintInOut, QuintOutIn,
        SineIn, SineOut, SineInOut, SineOutIn,
        Spring,
    };

    // Any value outside the 42 curves answers the linear one.
    public static EasingFunction GetInterpolator(KindC selector)
    {
        int index = (int)selector;
        return index >= 0 && index < s_Curves.Length ? s_Curves[index] : s_Curves[0];
    }

    static float OutIn(EasingFunction outCurve, EasingFunction inCurve, float t, float b, float c, float d)
    {
        if (t < d / 2f)
            return outCurve(t * 2f, b, c / 2f, d);
        return inCurve(t * 2f - d, b + c / 2f, c / 2f, d);
    }

    static float Pow2(float exponent)
    {
        return (float)Math.Pow(2.0, exponent);
    }

    protected static float Sin(float radians)
    {
        return (float)Math.Sin(radians);
    }

    static float Sqrt(float value)
    {
        return (float)Math.Sqrt(value);
    }

    public static float Linear(float t, float b, float c, float d)
    {
        return c * t / d + b;
    }

    // ---- Back: overshoot s --------------------------------------------------

    public static float BackIn(float t, float b, float c, float d, float s)
    {
        t /= d;
        return c * t * t * ((s + 1f) * t - s) + b;
    }

    public static float BackOut(float t, float b, float c, float d, float s)
    {
        t = t / d - 1f;
        return c * (t * t * ((s + 1f) * t + s) + 1f) + b;
    }

    public static float BackInOut(float t, float b, float c, float d, float s)
    {
        t /= d / 2f;
        if (t < 1f)
            return c / 2f * (t * t * ((s + 1f) * t - s)) + b;
        t -= 2f;
        return c / 2f * (t * t * ((s + 1f) * t + s) + 2f) + b;
    }

    public static float BackOutIn(float t, float b, float c, float d, float s)
    {
        if (t < d / 2f)
            return BackOut(t * 2f, b, c / 2f, d, s);
        return BackIn(t * 2f - d, b + c / 2f, c / 2f, d, s);
    }

    public static float BackIn(float t, float b, float c, float d) { return BackIn(t, b, c, d, BackOvershoot); }
    public static float BackOut(float t, float b, float c, float d) { return BackOut(t, b, c, d, BackOvershoot); }
    public static float BackInOut(float t, float b, float c, float d) { return BackInOut(t, b, c, d, BackInOutOvershoot); }
    public static float BackOutIn(float t, float b, float c, float d) { return BackOutIn(t, b, c, d, BackOvershoot); }

    // ---- Bounce --------------------------------------------------------------

    public static float BounceOut(float t, float b, float c, float d)
    {
        t /= d;
        if (t < 0.36363637f)
            return c * (7.5625f * t * t) + b;
        if (t < 0.72727275f)
        {
            t -= 0.54545456f;
            return c * (7.5625f * t * t + 0.75f) + b;
        }
        if (t < 0.90909094f)
        {
            t -= 0.8181818f;
            return c * (7.5625f * t * t + 0.9375f) + b;
        }
        t -= 0.95454544f;
        return c * (7.5625f * t * t + 0.984375f) + b;
    }

    public static float BounceIn(float t, float b, float c, float d)
    {
        return c - BounceOut(d - t, 0f, c, d) + b;
    }

    public static float BounceInOut(float t, float b, float c, float d)
    {
        if (t < d / 2f)
            return BounceIn(t * 2f, 0f, c, d) * 0.5f + b;
        return BounceOut(t * 2f - d, 0f, c, d) * 0.5f + c * 0.5f + b;
    }

    public static float BounceOutIn(float t, float b, float c, float d) { return OutIn(s_BounceOut, s_BounceIn, t, b, c, d); }

    // ---- Circular ------------------------------------------------------------

    public static float CircIn(float t, float b, float c, float d)
    {
        t /= d;
        return -c * (Sqrt(1f - t * t) - 1f) + b;
    }

    public static float CircOut(float t, float b, float c, float d)
    {
        t = t / d - 1f;
        return c * Sqrt(1f - t * t) + b;
    }

    public static float CircInOut(float t, float b, float c, float d)
    {
        t /= d / 2f;
        if (t < 1f)
            return -c / 2f * (Sqrt(1f - t * t) - 1f) + b;
        t -= 2f;
        return c / 2f * (Sqrt(1f - t * t) + 1f) + b;
    }

    public static float CircOutIn(float t, float b, float c, float d) { return OutIn(s_CircOut, s_CircIn, t, b, c, d); }

    // ---- Polynomial: cubic, quadratic, quartic, quintic ---------------------

    public static float CubicIn(float t, float b, float c, float d)
    {
        t /= d;
        return c * t * t * t + b;
    }

    public static float CubicOut(float t, float b, float c, float d)
    {
        t = t / d - 1f;
        return c * (t * t * t + 1f) + b;
    }

    public static float CubicInOut(float t, float b, float c, float d)
    {
        t /= d / 2f;
        if (t < 1f)
            return c / 2f * t * t * t + b;
        t -= 2f;
        return c / 2f * (t * t * t + 2f) + b;
    }

    public static float CubicOutIn(float t, float b, float c, float d) { return OutIn(s_CubicOut, s_CubicIn, t, b, c, d); }

    public static float QuadIn(float t, float b, float c, float d)
    {
        t /= d;
        return c * t * t + b;
    }

    public static float QuadOut(float t, float b, float c, float d)
    {
        t /= d;
        return -c * t * (t - 2f) + b;
    }

    public static float QuadInOut(float t, float b, float c, float d)
    {
        t /= d / 2f;
        if (t < 1f)
            return c / 2f * t * t + b;
        t -= 1f;
        return -c / 2f * (t * (t - 2f) - 1f) + b;
    }

    public static float QuadOutIn(float t, float b, float c, float d) { return OutIn(s_QuadOut, s_QuadIn, t, b, c, d); }

    public static float QuartIn(float t, float b, float c, float d)
    {
        t /= d;
        return c * t * t * t * t + b;
    }

    public static float QuartOut(float t, float b, float c, float d)
    {
        t = t / d - 1f;
        return -c * (t * t * t * t - 1f) + b;
    }

    public static float QuartInOut(float t, float b, float c, float d)
    {
        t /= d / 2f;
        if (t < 1f)
            return c / 2f * t * t * t * t + b;
        t -= 2f;
        return -c / 2f * (t * t * t * t - 2f) + b;
    }

    public static float QuartOutIn(float t, float b, float c, float d) { return OutIn(s_QuartOut, s_QuartIn, t, b, c, d); }

    public static float QuintIn(float t, float b, float c, float d)
    {
        t /= d;
        return c * t * t * t * t * t + b;
    }

    public static float QuintOut(float t, float b, float c, float d)
    {
        t = t / d - 1f;
        return c * (t * t * t * t * t + 1f) + b;
    }

    public static float QuintInOut(float t, float b, float c, float d)
    {
        t /= d / 2f;
        if (t < 1f)
            return c / 2f * t * t * t * t * t + b;
        t -= 2f;
        return c / 2f * (t * t * t * t * t + 2f) + b;
    }

    public static float QuintOutIn(float t, float b, float c, float d) { return OutIn(s_QuintOut, s_QuintIn, t, b, c, d); }

    // ---- Elastic: amplitude a, period p --------------------------------------

    // The phase shift; an amplitude below the change is raised to it.
    static float ElasticShift(ref float a, float c, float p)
    {
        if (a < Math.Abs(c))
        {
            a = c;
            return p / 4f;
        }
        return p / TwoPi * (float)Math.Asin(c / a);
    }

    public static float ElasticIn(float t, float b, float c, float d, float a, float p)
    {
        return Elastic(false, t, b, c, d, a, p);
    }

    public static float ElasticOut(float t, float b, float c, float d, float a, float p)
    {
        return Elastic(true, t, b, c, d, a, p);
    }

    // The swing growing into the end (in) or dying out from the start (out).
    static float Elastic(bool isOut, float t, float b, float c, float d, float a, float p)
    {
        if (t == 0f || c == 0f)
            return b;
        t /= d;
        if (t == 1f)
            return b + c;
        float s = ElasticShift(ref a, c, p);
        if (isOut)
            return a * Pow2(-10f * t) * Sin((t * d - s) * TwoPi / p) + c + b;
        t -= 1f;
        return -(a * Pow2(10f * t) * Sin((t * d - s) * TwoPi / p)) + b;
    }

    public static float ElasticInOut(float t, float b, float c, float d, float a, float p)
    {
        if (t == 0f || c == 0f)
            return b;
        t /= d / 2f;
        if (t == 2f)
            return b + c;
        float s = ElasticShift(ref a, c, p);
        t -= 1f;
        if (t < 0f)
            return -0.5f * (a * Pow2(10f * t) * Sin((t * d - s) * TwoPi / p)) + b;
        return a * Pow2(-10f * t) * Sin((t * d - s) * TwoPi / p) * 0.5f + c + b;
    }

    public static float ElasticOutIn(float t, float b, float c, float d, float a, float p)
    {
        if (t < d / 2f)
            return ElasticOut(t * 2f, b, c / 2f, d, a, p);
        return ElasticIn(t * 2f - d, b + c / 2f, c / 2f, d, a, p);
    }

    public static float ElasticIn(float t, float b, float c, float d) { return ElasticIn(t, b, c, d, 0f, ElasticPeriod * d); }
    public static float ElasticOut(float t, float b, float c, float d) { return ElasticOut(t, b, c, d, 0f, ElasticPeriod * d); }
    public static float ElasticInOut(float t, float b, float c, float d) { return ElasticInOut(t, b, c, d, 0f, ElasticPeriod * d * 1.5f); }
    public static float ElasticOutIn(float t, float b, float c, float d) { return ElasticOutIn(t, b, c, d, 0f, ElasticPeriod * d); }

    // ---- Exponential: no special case at the ends ----------------------------

    public static float ExpoIn(float t, float b, float c, float d)
    {
        return c * Pow2(10f * (t / d - 1f)) + b;
    }

    public static float ExpoOut(float t, float b, float c, float d)
    {
        return c * (1f - Pow2(-10f * t / d)) + b;
    }

    public static float ExpoInOut(float t, float b, float c, float d)
    {
        t /= d / 2f;
        if (t < 1f)
            return c / 2f * Pow2(10f * (t - 1f)) + b;
        t -= 1f;
        return c / 2f * (2f - Pow2(-10f * t)) + b;
    }

    public static float ExpoOutIn(float t, float b, float c, float d) { return OutIn(s_ExpoOut, s_ExpoIn, t, b, c, d); }

    // ---- Sine -----------------------------------------------------------------

    public static float SineIn(float t, float b, float c, float d)
    {
        return -c * (float)Math.Cos(t / d * HalfPi) + c + b;
    }

    public static float SineOut(float t, float b, float c, float d)
    {
        return c * Sin(t / d * HalfPi) + b;
    }

    public static float SineInOut(float t, float b, float c, float d)
    {
        return -c / 2f * ((float)Math.Cos(Pi * t / d) - 1f) + b;
    }

    public static float SineOutIn(float t, float b, float c, float d) { return OutIn(s_SineOut, s_SineIn, t, b, c, d); }

    // Overshoots and settles.
    public static float Spring(float t, float b, float c, float d)
    {
        float v = Math.Max(0f, Math.Min(1f, t / d));
        float rest = 1f - v;
        v = (Sin(v * Pi * (0.2f + 2.5f * v * v * v)) * (float)Math.Pow(rest, 2.2) + v) * (1f + 1.2f * rest);
        return b + c * v;
    }

    // The crash kinds' offset at progress value (0 to 1) of a run: 0 at both
    // ends, a decaying swing between.
    public static float Punch(float amplitude, float value)
    {
        if (value == 0f || value == 1f)
            return 0f;
        const float shift = 0f;
        return amplitude * Pow2(-10f * value) * Sin((value - shift) * TwoPi / ElasticPeriod);
    }

    // The halves of the out-in compositions, bound once.
    static readonly EasingFunction s_BounceOut = BounceOut, s_BounceIn = BounceIn;
    static readonly EasingFunction s_CircOut = CircOut, s_CircIn = CircIn;
    static readonly EasingFunction s_CubicOut = CubicOut, s_CubicIn = CubicIn;
    static readonly EasingFunction s_QuadOut = QuadOut, s_QuadIn = QuadIn;
    static readonly EasingFunction s_QuartOut = QuartOut, s_QuartIn = QuartIn;
    static readonly EasingFunction s_QuintOut = QuintOut, s_QuintIn = QuintIn;
    static readonly EasingFunction s_ExpoOut = ExpoOut, s_ExpoIn = ExpoIn;
    static readonly EasingFunction s_SineOut = SineOut, s_SineIn = SineIn;
}
