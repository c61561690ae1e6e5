using KestromEngine;

// The one place where the game slows its clock for effect. A timed slow
// motion ends by itself after a span of real time, so the slowed game clock
// cannot stretch it; while the game is paused it neither ends nor is
// extended, but real time spent paused counts towards it.
//
// A slow motion belongs to the play screen: a screen change starts at
// normal speed (TransitionManager.Run) and keeps it while it runs, an
// effect of the leaving screen asking for less meanwhile (a slowed clock
// once outlived its screen, and every change and menu after it ran at a
// quarter of its speed).
public class SlowMotion : SingleInstanceBehaviour<SlowMotion>
{
    public bool timedActive;
    public float endRealtime;

    public void SetTimeScale(float scale)
    {
        Time.timeScale = ScaleAllowed(scale);
    }

    // A second call replaces the end time and the scale of the first.
    public void StartTimed(float duration, float scale)
    {
        timedActive = true;
        endRealtime = GameEnvironment.RealTime() + duration;
        Time.timeScale = ScaleAllowed(scale);
    }

    public void End()
    {
        timedActive = false;
        Time.timeScale = 1.0f;
    }

    static float ScaleAllowed(float scale)
    {
        return TransitionManager.IsChanging() ? 1.0f : scale;
    }

    void Update()
    {
        if (!timedActive || GamePause.Instance.IsPaused())
            return;
        if (GameEnvironment.RealTime() > endRealtime)
            End();
    }
}
