using KestromEngine;

// What the tween library falls back to when a table lacks a key, and the
// fixed settings of its utilities. Set once, never changed.
public static class TweenDefaults
{
    public static float duration = 1f;
    public static float delay = 0f;
    public static Tween.ColorProperty colorProperty = Tween.ColorProperty._Color;
    public static Tween.EasingCurve easing = Tween.EasingCurve.EaseOutExpo;
    public static bool isLocal = false;
    public static Space space = Space.Self;
    public static Color lineColor = Color.white;
    public static float updateTime = 0.05f;
    public static float updateTimeScaled = 1f * updateTime;
    public static int screenFadeDepth = 999999;
    public static float lookAhead = 0.05f;
    public static bool useRealTime = false;
    public static Vector3 up = new Vector3(0f, 1f, 0f);
}
