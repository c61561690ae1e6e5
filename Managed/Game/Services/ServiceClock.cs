using System;
using KestromEngine;

// Real time for the services' waits, which give up on an answer that never
// comes: seconds since start-up, also while the game is paused. Tests put
// their own clock in.
public static class ServiceClock
{
    public static Func<float> now = RealTime;

    static float RealTime()
    {
        return Time.realtimeSinceStartup;
    }

    // The time at which a wait of these seconds, starting now, gives up.
    public static float Deadline(float seconds)
    {
        return now() + seconds;
    }

    public static bool IsPast(float deadline)
    {
        return now() >= deadline;
    }
}
