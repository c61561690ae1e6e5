using System;
using KestromEngine;

// The kits' one table of engine reach for code that must also run without
// the engine: logging, real time, play mode and random numbers. Everything
// of the kits that logs, reads the real-time clock, asks whether the game
// plays or draws a random number goes through it. The NUnit tests install
// fakes; the embedded tests keep the engine's entries and switch play mode
// through the engine itself.
internal static class KitServices
{
    public static Action<object> LogError;
    public static Action<object> LogWarning;
    // Seconds of real time since start-up, unaffected by the time scale.
    public static Func<float> RealTime;
    public static Func<bool> IsPlaying;
    // (min, max) -> a float between the two, as Random.Range(float, float).
    public static Func<float, float, float> RandomRange;

    static KitServices()
    {
        UseEngine();
    }

    public static void UseEngine()
    {
        LogError = Debug.LogError;
        LogWarning = Debug.LogWarning;
        RealTime = () => Time.realtimeSinceStartup;
        IsPlaying = () => Application.isPlaying;
        RandomRange = KestromEngine.Random.Range;
    }
}
