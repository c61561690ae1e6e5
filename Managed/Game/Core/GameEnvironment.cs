using System;
using System.Globalization;
using KestromEngine;

// Plain code's one reach into the engine: logging, the game and real clocks,
// random ranges and the local date. Components and plain types that log,
// read a clock or draw a random number go through it, so that the same code
// runs under NUnit without the engine (the tests install fakes) and in the
// player (the defaults below).
public static class GameEnvironment
{
    public static Action<object> Log;
    public static Action<object> LogWarning;
    public static Action<object> LogError;
    // Seconds of game time (stops while the time scale is 0).
    public static Func<float> GameTime;
    // Seconds of real time since start-up, unaffected by the time scale.
    public static Func<float> RealTime;
    // (min, max) -> an integer in min..max - 1, as Random.Range(int, int).
    public static Func<int, int, int> RandomInt;
    // (min, max) -> a float between the two, as Random.Range(float, float).
    public static Func<float, float, float> RandomFloat;
    // The local date and time.
    public static Func<DateTime> Now;
    // The engine's frames since start-up.
    public static Func<int> FrameCount;

    // A scripted play pins the local date and time the game reads here
    // ("YYYY-MM-DDThh:mm:ss"); the player sets it before the game starts.
    public const string PinnedDateVariable = "KESTROM_PINNED_DATE";

    static GameEnvironment()
    {
        UseEngine();
    }

    public static void UseEngine()
    {
        Log = Debug.Log;
        LogWarning = Debug.LogWarning;
        LogError = Debug.LogError;
        GameTime = () => Time.time;
        RealTime = () => Time.realtimeSinceStartup;
        RandomInt = KestromEngine.Random.Range;
        RandomFloat = KestromEngine.Random.Range;
        Now = DateClock(Environment.GetEnvironmentVariable(PinnedDateVariable));
        FrameCount = () => Time.frameCount;
    }

    // The wall clock without a pinned date; with one, that date standing still.
    public static Func<DateTime> DateClock(string pinned)
    {
        if (string.IsNullOrEmpty(pinned))
            return () => DateTime.Now;
        DateTime date;
        if (!DateTime.TryParseExact(pinned, "yyyy-MM-dd'T'HH:mm:ss", CultureInfo.InvariantCulture,
                                    DateTimeStyles.AssumeLocal, out date))
        {
            LogWarning("The pinned date '" + pinned + "' is not YYYY-MM-DDThh:mm:ss; the wall clock stands in");
            return () => DateTime.Now;
        }
        return () => date;
    }
}
