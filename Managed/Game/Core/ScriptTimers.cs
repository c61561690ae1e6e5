// A span of time from its creation: duration, start and end in seconds of
// the clock the deriving timer reads. A span of no length (or less) is over
// from its start: expired, progress 1, where (now - start) / 0 would give no
// number and a wait on it would never end.
public abstract class SpanTimer
{
    public float duration;
    public float startTime;
    public float endTime;

    protected SpanTimer(float duration)
    {
        this.duration = duration;
        startTime = Now();
        endTime = startTime + duration;
    }

    protected abstract float Now();

    public bool IsExpired { get { return duration <= 0.0f || endTime < Now(); } }

    public float Progress
    {
        get
        {
            if (duration <= 0.0f)
                return 1.0f;
            float progress = (Now() - startTime) / duration;
            return progress < 0.0f ? 0.0f : progress > 1.0f ? 1.0f : progress;
        }
    }
}

// A span of game time: it stands still while the time scale is 0.
public class RunTimer : SpanTimer
{
    public RunTimer(float duration) : base(duration) { }

    protected override float Now() { return GameEnvironment.GameTime(); }
}

// A span of real time: it runs on while the game is paused or slowed.
public class RealtimeTimer : SpanTimer
{
    public RealtimeTimer(float duration) : base(duration) { }

    protected override float Now() { return GameEnvironment.RealTime(); }
}

// A value that may be missing; Clear gives back the type's zero.
public class OptionalValue<T>
{
    public T value;
    public bool hasValue;

    public T Value { get { return value; } }
    public bool HasValue { get { return hasValue; } }

    public void Set(T newValue)
    {
        hasValue = true;
        value = newValue;
    }

    public void Clear()
    {
        hasValue = false;
        value = default(T);
    }
}
