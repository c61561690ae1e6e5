using System.Runtime.InteropServices;
using KestromEngine;

// The analytics service's events and its video offers from scripts. Event
// parameters are one array laid out name, value, name, value; the plug-in
// splits the joined texts at "," again, so neither may contain one. The
// video answers go to the object "FlurryClipsButton".
public class Flurry : MonoBehaviour
{
    const string Program = "__Internal";

    [DllImport(Program)] static extern void LogFlurryUserID(string userId);
    [DllImport(Program)] static extern void LogFlurryEvent(string eventName, int when, string paramNames,
                                                           string paramValues);
    [DllImport(Program)] static extern void VerifyVideoAvailability();
    [DllImport(Program)] static extern void LaunchFlurryClips(string hookName, string orientation,
                                                              string rewardMessage);

    const int PlainEvent = -1;
    const int TimedEventStart = 0;
    const int TimedEventEnd = 1;

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
    }

    // Every other element from start: names from 0, values from 1. An
    // unpaired last element is dropped; no element gives null.
    public static string joinParameters(string[] parameters, int start)
    {
        if (parameters.Length == 0)
            return null;
        string joined = "";
        for (int i = 0; i < parameters.Length - 1; i += 2)
        {
            if (i != 0)
                joined += ",";
            joined += parameters[i + start];
        }
        return joined;
    }

    public static void logEvent(string eventName, string[] parameters)
    {
        Log(eventName, PlainEvent, parameters);
    }

    public static void logTimedEvent(string eventName, string[] parameters)
    {
        Log(eventName, TimedEventStart, parameters);
    }

    public static void endTimedEvent(string eventName, string[] parameters)
    {
        Log(eventName, TimedEventEnd, parameters);
    }

    static void Log(string eventName, int when, string[] parameters)
    {
        LogFlurryEvent(eventName, when, joinParameters(parameters, 0), joinParameters(parameters, 1));
    }

    // The answer comes later as "VideoAvailable" to "FlurryClipsButton".
    public static void verifyVideoAvailability()
    {
        VerifyVideoAvailability();
    }

    // The video offer in the screen's orientation, named as the video client names them.
    public static void launchClips(string hookName, string rewardMessage)
    {
        LaunchFlurryClips(hookName, VideoOrientation(), rewardMessage);
    }

    static string VideoOrientation()
    {
        if (Screen.width <= Screen.height)
            return "portrait";
        // A side that is no number is not greater than 0.
        return OrientationKeeper.Instance.GetLandscapeSign() > 0.0f ? "landscapeRight" : "landscapeLeft";
    }
}
